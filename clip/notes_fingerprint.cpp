#include "clip/notes_fingerprint.h"

#include "clip/hex64.h"
#include "engine/sequencer/step_timing.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {

std::string notesFingerprint(const JsonValue& notes) {
    // Writing and parsing again gives every number the value its text stands for; with the
    // texts then cleared, the second write spells each one the same way whoever wrote it.
    const std::string text = writeJson(notes);
    JsonParser parser(text);
    JsonValue parsed;
    std::string message;
    if (!parseJsonDocument(parser, parsed, message)) return std::string();
    clearNumberTexts(parsed);
    const std::string canonical = writeJson(parsed);
    return hex64(fnv1a(canonical.c_str(), canonical.size()));
}

void clearNumberTexts(JsonValue& value) {
    value.numberText.clear();
    for (JsonValue& item : value.items) clearNumberTexts(item);
    for (JsonMember& member : value.members) clearNumberTexts(member.value);
}

}  // namespace tavi::tm
