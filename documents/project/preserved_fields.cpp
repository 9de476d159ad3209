#include "documents/project/preserved_fields.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include "storage/key_positions.h"

namespace tavi::tm {
namespace {

// A decimal array index, or false for anything that is not one.
bool parseIndex(const std::string& text, std::size_t& index) {
    if (text.empty()) return false;
    index = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::size_t digit = static_cast<std::size_t>(c - '0');
        if (index > (SIZE_MAX - digit) / 10) return false;
        index = index * 10 + digit;
    }
    return true;
}

// The members one object gains from preserved fields. Each goes in right after the member it
// followed, ahead of those put there before it, so the members form a tree read depth first: a
// member, then its followers, the latest first. The object's own members are one chain, after
// those put at the front. Nothing moves until apply().
class ObjectMerge {
public:
    ObjectMerge(JsonValue& object, std::size_t depth)
        : object_(&object), depth_(depth), own_(object.members.size()), follower_(own_, kNone), next_(own_) {
        first_.reserve(own_);
        for (std::size_t i = 0; i < own_; ++i) {
            first_.tryEmplace(object.members[i].key, i);
            next_[i] = i + 1 < own_ ? i + 1 : kNone;
        }
        front_ = own_ > 0 ? 0 : kNone;
        last_ = own_ > 0 ? own_ - 1 : kNone;
    }

    std::size_t depth() const { return depth_; }

    // The value of the first member with the key, the object's own or one put in.
    JsonValue* find(std::string_view key) {
        const std::size_t found = first_.find(key);
        return found != KeyPositions::npos ? &member(found).value : nullptr;
    }

    // After the first member called `previousKey`; at the front without one, at the end when no
    // member has it. Nothing when a member has the key already: what this build wrote wins.
    void add(const std::string& key, const std::string& previousKey, const JsonValue& value) {
        std::size_t after = last_;
        if (!previousKey.empty()) {
            if (const std::size_t found = first_.find(previousKey); found != KeyPositions::npos) after = found;
        }
        const std::size_t node = own_ + added_.size();
        // The table views the caller's key, which outlives the merge.
        if (!first_.tryEmplace(key, node).second) return;
        added_.push_back(JsonMember{key, value});
        if (previousKey.empty() || after == kNone) {
            next_.push_back(front_);
            front_ = node;
            if (last_ == kNone) last_ = node;
        } else {
            next_.push_back(follower_[after]);
            follower_[after] = node;
            if (after == last_) last_ = node;
        }
        follower_.push_back(kNone);
    }

    // Writes the members in their places, depth first without recursion: a chain of followers
    // may be as long as the object.
    void apply() {
        if (added_.empty()) return;
        std::vector<JsonMember> members;
        members.reserve(own_ + added_.size());
        std::vector<std::size_t> pending;
        if (front_ != kNone) pending.push_back(front_);
        while (!pending.empty()) {
            const std::size_t node = pending.back();
            pending.pop_back();
            members.push_back(std::move(member(node)));
            if (next_[node] != kNone) pending.push_back(next_[node]);
            if (follower_[node] != kNone) pending.push_back(follower_[node]);
        }
        object_->members = std::move(members);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    JsonMember& member(std::size_t node) { return node < own_ ? object_->members[node] : added_[node - own_]; }

    JsonValue* object_;
    std::size_t depth_;  // steps from the document's root
    std::size_t own_;    // the object's own members are nodes 0 to own_ - 1, those put in follow
    std::deque<JsonMember> added_;
    KeyPositions first_;  // the first member of each key
    std::vector<std::size_t> follower_;  // the latest member put in right after the node
    std::vector<std::size_t> next_;      // the node read after the node's followers
    std::size_t front_ = kNone;
    std::size_t last_ = kNone;
};

}  // namespace

void mergePreservedFields(JsonValue& document, const PreservedField& field) {
    const PreservedField* const one[] = {&field};
    mergePreservedFields(document, one);
}

void mergePreservedFields(JsonValue& document, std::span<const PreservedField* const> fields) {
    // Every object a path passes through is looked up by key once; the members each gains are
    // put in after all have found their places, deepest objects first, so that no object moves
    // while a merge still points into it.
    std::unordered_map<const JsonValue*, std::unique_ptr<ObjectMerge>> merges;
    std::vector<ObjectMerge*> order;
    const auto mergeOf = [&](JsonValue& object, std::size_t depth) -> ObjectMerge& {
        std::unique_ptr<ObjectMerge>& merge = merges[&object];
        if (!merge) {
            merge = std::make_unique<ObjectMerge>(object, depth);
            order.push_back(merge.get());
        }
        return *merge;
    };
    for (const PreservedField* field : fields) {
        const std::vector<std::string>& path = field->path;
        if (path.empty()) continue;
        JsonValue* at = &document;
        for (std::size_t i = 0; at != nullptr && i + 1 < path.size(); ++i) {
            std::size_t index = 0;
            if (at->kind == JsonKind::Object)
                at = mergeOf(*at, i).find(path[i]);
            else if (at->kind == JsonKind::Array && parseIndex(path[i], index) && index < at->items.size())
                at = &at->items[index];
            else
                at = nullptr;
        }
        if (at != nullptr && at->kind == JsonKind::Object)
            mergeOf(*at, path.size() - 1).add(path.back(), field->previousKey, field->value);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const ObjectMerge* a, const ObjectMerge* b) { return a->depth() > b->depth(); });
    for (ObjectMerge* merge : order) merge->apply();
}

}  // namespace tavi::tm
