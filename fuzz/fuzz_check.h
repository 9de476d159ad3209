#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavi::tm::fuzz {

/// Stops the run when a property does not hold, so that the fuzzer keeps the input that broke it
/// (and a replay of the corpus fails). `what` names the property; `detail` says how it failed.
inline void require(bool holds, const char* what, const std::string& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

}  // namespace tavi::tm::fuzz
