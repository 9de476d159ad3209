/*
 * Overlays kept members on a freshly written value, then restores number spellings.
 */
#include "clip/kept_members.h"

#include "storage/json/json_member_index.h"
#include "storage/json/json_number_text.h"

namespace tavi::tm {

void mergeKeptMembers(JsonValue& written, const JsonValue& kept, const JsonValue& previous) {
    if (kept.kind == JsonKind::Object && !kept.members.empty()) {
        written.kind = JsonKind::Object;
        setMembersIn(written.members, kept.members);
    }
    // Runs after the merge, so it works on the members in their final places.
    adoptPreviousNumberText(written, previous);
}

}  // namespace tavi::tm
