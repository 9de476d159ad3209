#pragma once

// storage/json: the JSON value, its reader (parser, object reader, member
// index) and its writer (number text), the document header and extension ids
// every document of ours opens with, and the members a document keeps for its
// next save. It uses the top of storage/ (keys, diagnostics, hex digits) and
// nothing else of it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavi::tm {

/// Which of the six JSON kinds a value is; stored as a 32-bit tag.
enum class JsonKind : std::int32_t {
    Null = 0,
    Bool = 1,
    Number = 2,
    String = 3,
    Array = 4,
    Object = 5,
};

struct JsonMember;

/// One JSON value of any kind. A number keeps the text it was read from, so that a document
/// read and written again spells every unchanged number as before; an object keeps its
/// members in document order. Only the fields of the value's kind carry meaning.
struct JsonValue {
    JsonKind kind = JsonKind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string numberText;  ///< source spelling of a Number; empty when it has none
    std::string text;        ///< decoded bytes of a String
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;
};

/// One object member: the decoded key and its value.
struct JsonMember {
    std::string key;
    JsonValue value;
};

/// Returns an empty Array.
JsonValue makeJsonArray();
/// Returns an empty Object.
JsonValue makeJsonObject();
/// Returns a Bool.
JsonValue makeJsonBool(bool value);
/// Returns a Number without source text.
JsonValue makeJsonNumber(double value);
/// Returns a Number holding the float widened to double, spelled as the float's shortest text.
JsonValue makeJsonFloat(float value);
/// Returns a String that takes over the text.
JsonValue makeJsonString(std::string&& text);
/// Returns a String holding a copy of the text.
JsonValue makeJsonStringCopy(std::string_view text);

/// Returns the value of the first member with the key; null when absent or not an Object.
const JsonValue* findJsonMember(const JsonValue& value, std::string_view key);
/// Mutable variant of findJsonMember.
JsonValue* findJsonMember(JsonValue& value, std::string_view key);
/// Returns the value of the first member of the list with the key, or null. The key bytes it
/// compares count towards keyBytesWorked.
const JsonValue* findMemberIn(const std::vector<JsonMember>& members, std::string_view key);
/// Mutable variant of findMemberIn.
JsonValue* findMemberIn(std::vector<JsonMember>& members, std::string_view key);

/// Returns the member's text when it is a String, else the fallback.
std::string jsonStringOr(const JsonValue& value, std::string_view key, std::string_view fallback);
/// Returns the member's number when it is a Number, else the fallback.
double jsonNumberOr(const JsonValue& value, std::string_view key, double fallback);
/// Returns the member's flag when it is a Bool, else the fallback.
bool jsonBoolOr(const JsonValue& value, std::string_view key, bool fallback);

/// Makes the target an Object and stores the value under the key: an existing key is replaced
/// where it stands, a new one is appended. Returns the stored value.
JsonValue& setJsonMember(JsonValue& target, std::string_view key, JsonValue&& value);
/// Stores the value under the key in a bare member list, as setJsonMember does.
JsonValue& setMemberIn(std::vector<JsonMember>& members, std::string_view key, JsonValue&& value);

}  // namespace tavi::tm
