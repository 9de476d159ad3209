#pragma once

// The peak of resident memory while a benchmark's work runs, for the benchmarks of reads and
// opens, which weigh what a file costs to hold as well as to read.

#include <malloc.h>

#include <fstream>
#include <string>

namespace tavi::tm::bench {

/// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 where there is none.
inline double statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1));
    return 0.0;
}

/// Resident memory at the peak of `work` beyond what was resident before it, in MiB. Memory freed
/// before it is first given back, so that what it allocates shows as it is touched; writing 5 to
/// clear_refs starts the kernel's high-water mark again from the present.
template <typename Work>
double peakResidentMiBDuring(Work&& work) {
    malloc_trim(0);
    const double before = statusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    return (statusKb("VmHWM") - before) / 1024.0;
}

}  // namespace tavi::tm::bench
