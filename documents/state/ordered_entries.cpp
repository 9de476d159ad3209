#include "documents/state/ordered_entries.h"

#include <algorithm>
#include <cmath>

namespace tavi::tm {
namespace {

// A NaN would break the strict weak ordering the sort relies on, and an infinity is no place
// a writer ever gives; both sort like an entry without an order.
double entryOrder(const JsonValue& value) {
    const JsonValue* order = findJsonMember(value, "order");
    if (order == nullptr || order->kind != JsonKind::Number || !std::isfinite(order->number))
        return kUnorderedPlace;
    return order->number;
}

}  // namespace

std::vector<OrderedEntry> orderedEntries(const JsonValue* section) {
    std::vector<OrderedEntry> entries;
    if (section == nullptr || section->kind != JsonKind::Object) return entries;
    entries.reserve(section->members.size());
    for (const JsonMember& member : section->members)
        entries.push_back({member.key, &member.value, entryOrder(member.value)});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const OrderedEntry& a, const OrderedEntry& b) { return a.order < b.order; });
    return entries;
}

}  // namespace tavi::tm
