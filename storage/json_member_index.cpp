#include "storage/json_member_index.h"

namespace tavi::tm {
namespace {

// Up to this many members a list is read in turn: hashing the keys would cost more than
// comparing them.
constexpr std::size_t kShortMemberList = 16;

}  // namespace

JsonMemberIndex::JsonMemberIndex(const std::vector<JsonMember>& members) : members_(&members) {
    if (members.size() <= kShortMemberList) return;
    first_.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) first_.try_emplace(members[i].key, i);
}

std::size_t JsonMemberIndex::position(std::string_view key) const {
    if (members_->size() > kShortMemberList) {
        const auto found = first_.find(key);
        return found != first_.end() ? found->second : npos;
    }
    for (std::size_t i = 0; i < members_->size(); ++i)
        if ((*members_)[i].key == key) return i;
    return npos;
}

const JsonValue* JsonMemberIndex::find(std::string_view key) const {
    const std::size_t at = position(key);
    return at != npos ? &(*members_)[at].value : nullptr;
}

}  // namespace tavi::tm
