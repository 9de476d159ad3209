/*
 * Splits JSON pointers into unescaped keys and walks those keys down a document to the value they
 * name. The free look-ups and ValueFinder share one walk, valueAt, and differ only in how a member
 * is found: by a findJsonMember call, or through a key index the finder keeps for an object once
 * it has passed through it. The walk yields null as soon as a key leads nowhere, so callers test
 * only the final result.
 */
#include "documents/state/json_pointer.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tavi::tm {
namespace {

// At most nine digits are taken, so the largest index, 999999999, fits and std::stoul cannot
// throw. "-" and "+1" are no index, while "007" is 7.
std::optional<std::size_t> arrayIndex(const std::string& key) {
    if (key.empty() || key.size() > 9 || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::size_t>(std::stoul(key));
}

// The value at the keys: members by key (the first of that key, found by `member`), items by
// decimal index.
template <typename Member>
const JsonValue* valueAt(const JsonValue& root, const std::vector<std::string>& keys, std::size_t count,
                         Member&& member) {
    const JsonValue* at = &root;
    // The caller keeps count within keys.size(); keys[i] is not checked.
    for (std::size_t i = 0; i < count && at != nullptr; ++i) {
        if (at->kind == JsonKind::Object) {
            at = member(*at, keys[i]);
        } else if (at->kind == JsonKind::Array) {
            const std::optional<std::size_t> index = arrayIndex(keys[i]);
            at = index && *index < at->items.size() ? &at->items[*index] : nullptr;
        } else {
            return nullptr;
        }
    }
    return at;
}

}  // namespace

std::vector<std::string> pointerKeys(std::string_view pointer) {
    std::vector<std::string> keys;
    if (pointer.empty() || pointer.front() != '/') return keys;
    std::string key;
    for (std::size_t i = 1; i <= pointer.size(); ++i) {
        // Running one step past the end pushes the last key too: "/a/" gives "a" and an empty key,
        // "/" one empty key.
        if (i == pointer.size() || pointer[i] == '/') {
            keys.push_back(std::move(key));
            key.clear();
        } else if (pointer[i] == '~' && i + 1 < pointer.size() && (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
            // Stepping over the digit keeps it from being read again: "~01" becomes "~1", not "/".
            key += pointer[++i] == '0' ? '~' : '/';
        } else {
            key += pointer[i];
        }
    }
    return keys;
}

const JsonValue* valueAtKeys(const JsonValue& root, const std::vector<std::string>& keys, std::size_t count) {
    return valueAt(root, keys, count, [](const JsonValue& object, const std::string& key) {
        return findJsonMember(object, key);
    });
}

JsonValue* valueAtKeys(JsonValue& root, const std::vector<std::string>& keys, std::size_t count) {
    return const_cast<JsonValue*>(valueAtKeys(std::as_const(root), keys, count));
}

const JsonValue* valueAtPointer(const JsonValue& root, std::string_view pointer) {
    if (pointer.empty()) return &root;
    const std::vector<std::string> keys = pointerKeys(pointer);
    return keys.empty() ? nullptr : valueAtKeys(root, keys);
}

JsonValue* valueAtPointer(JsonValue& root, std::string_view pointer) {
    return const_cast<JsonValue*>(valueAtPointer(std::as_const(root), pointer));
}

const JsonValue* ValueFinder::at(const std::vector<std::string>& keys, std::size_t count) const {
    return valueAt(*root_, keys, count, [this](const JsonValue& object, const std::string& key) {
        // The index is built from the members only when the object's address is new to the map.
        return indexes_.try_emplace(&object, object.members).first->second.find(key);
    });
}

const JsonValue* ValueFinder::atPointer(std::string_view pointer) const {
    if (pointer.empty()) return root_;
    const std::vector<std::string> keys = pointerKeys(pointer);
    return keys.empty() ? nullptr : at(keys);
}

}  // namespace tavi::tm
