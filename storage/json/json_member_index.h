#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "storage/json/json_value.h"
#include "storage/key_positions.h"

namespace tavi::tm {

/// The first member of each key of a member list, for looking many keys up in a long list in
/// time that does not grow with it. It holds views of the keys: the list must not change while
/// the index is in use.
class JsonMemberIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    /// An index of the list whose keys are hashed with `hash` (a test's, to make keys collide).
    explicit JsonMemberIndex(const std::vector<JsonMember>& members, KeyHashFunction hash = keyHash);
    /// The place in the list of the first member with the key, or npos.
    std::size_t position(std::string_view key) const;
    /// The value of the first member with the key, or null.
    const JsonValue* find(std::string_view key) const;

private:
    const std::vector<JsonMember>* members_;
    KeyPositions first_;  // left empty for a short list, read in turn
};

/// Stores each member of `from` in the list, in turn, as setMemberIn does: a key the list has is
/// replaced where it stands, a new one appended.
void setMembersIn(std::vector<JsonMember>& members, const std::vector<JsonMember>& from);

}  // namespace tavi::tm
