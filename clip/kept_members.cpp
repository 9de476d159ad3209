#include "clip/kept_members.h"

#include "storage/json_number_text.h"

namespace tavi::tm {

void mergeKeptMembers(JsonValue& written, const JsonValue& kept, const JsonValue& previous) {
    if (kept.kind == JsonKind::Object) {
        for (const JsonMember& m : kept.members) setJsonMember(written, m.key, JsonValue(m.value));
    }
    adoptPreviousNumberText(written, previous);
}

}  // namespace tavi::tm
