#include "storage/json/json_member_index.h"

namespace tavi::tm {
namespace {

// Up to this many members a list is read in turn: hashing the keys would cost more than
// comparing them.
constexpr std::size_t kShortMemberList = 16;

}  // namespace

JsonMemberIndex::JsonMemberIndex(const std::vector<JsonMember>& members, KeyHashFunction hash)
    : members_(&members), first_(hash) {
    if (members.size() <= kShortMemberList) return;
    first_.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) first_.tryEmplace(members[i].key, i);
}

std::size_t JsonMemberIndex::position(std::string_view key) const {
    if (members_->size() > kShortMemberList) return first_.find(key);
    for (std::size_t i = 0; i < members_->size(); ++i)
        if ((*members_)[i].key == key) return i;
    return npos;
}

const JsonValue* JsonMemberIndex::find(std::string_view key) const {
    const std::size_t at = position(key);
    return at != npos ? &(*members_)[at].value : nullptr;
}

void setMembersIn(std::vector<JsonMember>& members, const std::vector<JsonMember>& from) {
    if (from.empty()) return;
    // Room for every member first, so that the keys the index views do not move.
    members.reserve(members.size() + from.size());
    KeyPositions first;
    first.reserve(members.size() + from.size());
    for (std::size_t i = 0; i < members.size(); ++i) first.tryEmplace(members[i].key, i);
    for (const JsonMember& m : from) {
        const auto [at, fresh] = first.tryEmplace(m.key, members.size());
        if (fresh)
            members.push_back(m);
        else
            members[at].value = m.value;
    }
}

}  // namespace tavi::tm
