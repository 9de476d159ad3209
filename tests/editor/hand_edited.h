#pragma once

// Files edited by hand, as users edit JSON: a saved project or kit given
// something this build cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/json/json_value.h"
#include "storage/json/json_writer.h"
#include "tests/documents/project_file_support.h"

namespace tavi::testing {

/// Gives the first sound of a plain-JSON project or kit file a parameter no
/// machine has, which an open reports and cannot apply.
inline void addUnknownSoundParam(const std::filesystem::path& file) {
  tm::JsonValue document = tm::testing::parseBytes(tm::testing::readFileBytes(file.string()));
  tm::JsonValue* state = tm::findJsonMember(document, "state");
  tm::JsonValue* sounds = state != nullptr ? tm::findJsonMember(*state, "sounds") : nullptr;
  ASSERT_TRUE(sounds != nullptr && !sounds->members.empty()) << file;
  tm::JsonValue* params = tm::findJsonMember(sounds->members.front().value, "params");
  ASSERT_NE(params, nullptr) << file;
  tm::setJsonMember(*params, "no_such_param", tm::makeJsonNumber(1));
  tm::testing::writeFileBytes(file.string(), tm::testing::bytesOf(tm::toPrettyJson(document)));
}

}  // namespace tavi::testing
