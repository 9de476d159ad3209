#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// A cursor over one JSON object that reads members by expected kind. A member of another
/// kind is reported as a "wrong-type" warning instead of failing the read, and every member
/// consumed is remembered, so that a writer can put back the ones this build did not use.
struct ObjectReader {
    const JsonValue* object = nullptr;  ///< not owned
    std::string pointer;                ///< JSON pointer of the object; empty for the document
    Diagnostics* sink = nullptr;        ///< not owned; may be null
    std::vector<std::string> readNames;

    /// Starts reading the object, with no member read yet.
    ObjectReader(const JsonValue* object, std::string pointer, Diagnostics* sink);

    /// Returns the member when it has the expected kind and marks it read; a member of another
    /// kind gives null and a warning naming `typeName` ("a number", "an object", ...).
    const JsonValue* member(std::string_view key, JsonKind kind, std::string_view typeName);
    /// Returns a copy of a String member's text.
    std::optional<std::string> string(std::string_view key);
    /// Returns a Number member's value.
    std::optional<double> number(std::string_view key);
    /// Returns an Array member.
    const JsonValue* array(std::string_view key) { return member(key, JsonKind::Array, "an array"); }
    /// Returns the first member with the key, whatever its kind, without marking it read.
    const JsonValue* find(std::string_view key) const;
    /// Records the key as read.
    void markRead(std::string_view key);
    /// Returns an Object holding copies of the members not read, in document order.
    JsonValue unreadMembers() const;
};

}  // namespace tavi::tm
