#include "storage/json/json_value.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "storage/key_hash.h"

namespace tavi::tm {

JsonValue makeJsonArray() {
    JsonValue v;
    v.kind = JsonKind::Array;
    return v;
}

JsonValue makeJsonObject() {
    JsonValue v;
    v.kind = JsonKind::Object;
    return v;
}

JsonValue makeJsonBool(bool value) {
    JsonValue v;
    v.kind = JsonKind::Bool;
    v.boolean = value;
    return v;
}

JsonValue makeJsonNumber(double value) {
    JsonValue v;
    v.kind = JsonKind::Number;
    v.number = value;
    return v;
}

JsonValue makeJsonFloat(float value) {
    JsonValue v = makeJsonNumber(static_cast<double>(value));
    if (std::isfinite(value)) {
        // The float's own shortest spelling, so 0.1f is written 0.1 rather than the
        // seventeen digits of its widened double; to_chars keeps the sign of -0.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        v.numberText.assign(buffer, result.ptr);
    }
    return v;
}

JsonValue makeJsonString(std::string&& text) {
    JsonValue v;
    v.kind = JsonKind::String;
    v.text = std::move(text);
    return v;
}

JsonValue makeJsonStringCopy(std::string_view text) {
    JsonValue v;
    v.kind = JsonKind::String;
    v.text.assign(text);
    return v;
}

const JsonValue* findMemberIn(const std::vector<JsonMember>& members, std::string_view key) {
    // The bytes compared are counted as a keyed table's are, and each member passed as one more: a
    // walk along a long list for each of its members is work that grows with the list's square,
    // whether its keys are of one length or not.
    std::size_t compared = 0;
    const JsonValue* found = nullptr;
    for (const JsonMember& m : members) {
        ++compared;
        if (m.key.size() != key.size()) continue;
        compared += key.size();
        if (m.key == key) {
            found = &m.value;
            break;
        }
    }
    countKeyBytes(compared);
    return found;
}

JsonValue* findMemberIn(std::vector<JsonMember>& members, std::string_view key) {
    return const_cast<JsonValue*>(findMemberIn(std::as_const(members), key));
}

const JsonValue* findJsonMember(const JsonValue& value, std::string_view key) {
    if (value.kind != JsonKind::Object) return nullptr;
    return findMemberIn(value.members, key);
}

JsonValue* findJsonMember(JsonValue& value, std::string_view key) {
    return const_cast<JsonValue*>(findJsonMember(std::as_const(value), key));
}

std::string jsonStringOr(const JsonValue& value, std::string_view key, std::string_view fallback) {
    const JsonValue* m = findJsonMember(value, key);
    if (m != nullptr && m->kind == JsonKind::String) return m->text;
    return std::string(fallback);
}

double jsonNumberOr(const JsonValue& value, std::string_view key, double fallback) {
    const JsonValue* m = findJsonMember(value, key);
    return (m != nullptr && m->kind == JsonKind::Number) ? m->number : fallback;
}

bool jsonBoolOr(const JsonValue& value, std::string_view key, bool fallback) {
    const JsonValue* m = findJsonMember(value, key);
    return (m != nullptr && m->kind == JsonKind::Bool) ? m->boolean : fallback;
}

JsonValue& setMemberIn(std::vector<JsonMember>& members, std::string_view key, JsonValue&& value) {
    if (JsonValue* existing = findMemberIn(members, key)) {
        *existing = std::move(value);
        return *existing;
    }
    members.push_back(JsonMember{std::string(key), std::move(value)});
    return members.back().value;
}

JsonValue& setJsonMember(JsonValue& target, std::string_view key, JsonValue&& value) {
    target.kind = JsonKind::Object;
    return setMemberIn(target.members, key, std::move(value));
}

}  // namespace tavi::tm
