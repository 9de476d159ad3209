#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavi::tm {

// Where factory samples come from when a project names one: given a file stem
// ("ac_kick_p"), the file's bytes, or nothing when the source does not know it.
using SampleSource = std::function<std::vector<std::uint8_t>(const std::string& stem)>;

/// The process-wide source; empty until one is installed.
SampleSource& sampleSourceHook();

/// Installs the source that serves the samples embedded in the program.
void useEmbeddedFactorySamples();

/// Replaces the installed source.
void setSampleSource(SampleSource source);

/// The bytes of a factory sample by stem; empty when no source is installed or it does not know the name.
std::vector<std::uint8_t> fetchFactorySample(const std::string& stem);

}  // namespace tavi::tm
