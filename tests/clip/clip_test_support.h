#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/diagnostics.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm::testing {

/// Returns the bytes of a file under tests/data/clip.
inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TAVI_TEST_DATA_DIR) + "/clip/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// One line per diagnostic, "code pointer: message", with the severity when it is not a
/// warning, so that a failed comparison shows every finding at once.
inline std::vector<std::string> describe(const Diagnostics& list) {
    std::vector<std::string> lines;
    for (const Diagnostic& d : list) {
        std::string line;
        if (d.severity == Severity::Info) line += "info ";
        if (d.severity == Severity::Error) line += "error ";
        line += d.code + " " + d.pointer + ": " + d.message;
        if (!d.detail.empty() || d.index != -1) line += " (detail or index set)";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace tavi::tm::testing
