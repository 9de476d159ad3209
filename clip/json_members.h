#pragma once

#include <string_view>

#include "storage/json/json_value.h"
#include "storage/json/object_reader.h"

namespace tavi::tm {

// Small steps shared by the clip's readers and writers.

/// Reads an Object member through the reader, with the type name the messages use.
inline const JsonValue* readObjectMember(ObjectReader& reader, std::string_view key) {
    return reader.member(key, JsonKind::Object, "an object");
}

/// Stores a number without a source spelling; the writer's final merge restores old ones.
inline void putNumber(JsonValue& object, std::string_view key, double value) {
    setJsonMember(object, key, makeJsonNumber(value));
}

/// Stores a copy of the text as a String.
inline void putString(JsonValue& object, std::string_view key, std::string_view text) {
    setJsonMember(object, key, makeJsonStringCopy(text));
}

}  // namespace tavi::tm
