#pragma once

#include <gtest/gtest.h>

#include <string>

#include "storage/json/json_parser.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Parses a fixture text that must be valid; a failure is reported against the calling test.
inline JsonValue parsedJson(const std::string& text) {
    JsonParser parser(text);
    JsonValue value;
    std::string message;
    EXPECT_TRUE(parseJsonDocument(parser, value, message)) << text << ": " << message;
    return value;
}

}  // namespace tavi::tm
