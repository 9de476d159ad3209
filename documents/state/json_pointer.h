#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "storage/json/json_member_index.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// The keys of a JSON pointer, each unescaped ("~1" is "/", "~0" is "~"); none for a pointer
/// that does not start with "/".
std::vector<std::string> pointerKeys(std::string_view pointer);

/// The value at the first `count` keys: members by key (the first of that key), array items by
/// decimal index; null when there is none.
const JsonValue* valueAtKeys(const JsonValue& root, const std::vector<std::string>& keys, std::size_t count);
JsonValue* valueAtKeys(JsonValue& root, const std::vector<std::string>& keys, std::size_t count);
inline const JsonValue* valueAtKeys(const JsonValue& root, const std::vector<std::string>& keys) {
    return valueAtKeys(root, keys, keys.size());
}
inline JsonValue* valueAtKeys(JsonValue& root, const std::vector<std::string>& keys) {
    return valueAtKeys(root, keys, keys.size());
}

/// The value at a JSON pointer ("~1" for "/", "~0" for "~"): members by key (the first of that
/// key), array items by decimal index; null when there is none.
const JsonValue* valueAtPointer(const JsonValue& root, std::string_view pointer);
JsonValue* valueAtPointer(JsonValue& root, std::string_view pointer);

/// Finds many values of one document, as valueAtPointer does, each object's keys indexed the
/// first time a look-up passes through it. The document must not change while it is in use.
class ValueFinder {
public:
    explicit ValueFinder(const JsonValue& root) : root_(&root) {}
    /// The value at the first `count` keys of the path.
    const JsonValue* at(const std::vector<std::string>& keys, std::size_t count) const;
    const JsonValue* at(const std::vector<std::string>& keys) const { return at(keys, keys.size()); }
    const JsonValue* atPointer(std::string_view pointer) const;

private:
    const JsonValue* root_;
    mutable std::unordered_map<const JsonValue*, JsonMemberIndex> indexes_;
};

}  // namespace tavi::tm
