#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/project_state.h"
#include "engine/factory/demo_project.h"
#include "storage/json/json_writer.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project_file_support.h"

namespace tavi::tm::testing {

// Hand-edited copies of the demo's own plain-JSON save, opened as the editor opens a file.

/// The demo saved as the program saves it, as a JSON tree to edit.
inline JsonValue savedDemoDocument() {
    const auto demo = std::make_unique<Project>(buildDemoProject());
    demo->seed = 42;
    return parseBytes(bytesOf(toPrettyJson(writeProjectState(*demo, {}, StateKind::Project, kPluginVersion, ""))));
}

/// The member at the path (an array's items by their decimal index), which must exist.
inline JsonValue& memberAt(JsonValue& document, const std::vector<std::string>& path) {
    JsonValue* at = &document;
    for (const std::string& key : path) {
        JsonValue* next = nullptr;
        if (at->kind == JsonKind::Array) {
            const std::size_t i = std::stoul(key);
            next = i < at->items.size() ? &at->items[i] : nullptr;
        } else {
            next = findJsonMember(*at, key);
        }
        if (next == nullptr) {
            ADD_FAILURE() << "no member " << key;
            return document;
        }
        at = next;
    }
    return *at;
}

/// The key of member `index` of an object: the demo's sounds and voices are in track order.
inline std::string keyAt(JsonValue& document, const std::vector<std::string>& path, std::size_t index = 0) {
    const JsonValue& object = memberAt(document, path);
    return index < object.members.size() ? object.members[index].key : std::string();
}

/// A number as a file spells it (the parser's own spelling of a non-finite number included).
inline void setNumber(JsonValue& value, double number) {
    value = makeJsonNumber(number);
}

/// The document's text with the one number marked by `marker` spelled as `spelling` (for
/// spellings such as -nan that no JSON value writes).
inline std::string spelledWith(const JsonValue& document, double marker, const std::string& spelling) {
    std::string text = toPrettyJson(document);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, marker).ptr;
    const std::string markerText(buffer, end);
    const std::size_t at = text.find(markerText);
    EXPECT_NE(at, std::string::npos) << markerText;
    if (at != std::string::npos) text.replace(at, markerText.size(), spelling);
    return text;
}

// The demo's save with a few members that the rows below edit: an LFO and an envelope on the
// kick's voice and a velocity route on its sound.
struct Demo {
    JsonValue document = savedDemoDocument();
    std::string kick = keyAt(document, {"state", "sounds"});
    std::string kickVoice = keyAt(document, {"state", "voices"});
    std::string hatVoice = keyAt(document, {"state", "voices"}, 2);

    Demo() {
        const JsonValue modulation = parseBytes(bytesOf(
            R"({"lfos": {"lfo1": {"dest": "res_tune", "rate": 1, "depth": 0.5}},)"
            R"( "modEnvs": {"env1": {"dest": "res_tune", "decay": 0.5, "depth": 0.5}},)"
            R"( "velocity": {"level": 0.5}})"));
        JsonValue& voice = memberAt(document, {"state", "voices", kickVoice});
        setJsonMember(voice, "lfos", JsonValue(modulation.members[0].value));
        setJsonMember(voice, "modEnvs", JsonValue(modulation.members[1].value));
        JsonValue& sound = memberAt(document, {"state", "sounds", kick});
        setJsonMember(sound, "velocity", JsonValue(modulation.members[2].value));
    }
};

using OpenedFile = OpenedRecords;

inline OpenedFile openText(const std::string& text) {
    OpenedFile o;
    o.ok = loadProjectBytes(bytesOf(text), *o.project, o.pool, &o.error, &o.diagnostics);
    return o;
}

inline OpenedFile openDocument(const JsonValue& document) { return openText(toPrettyJson(document)); }

/// The "out-of-range" warnings of an open.
inline std::vector<Diagnostic> rangeWarnings(const Diagnostics& diagnostics) {
    std::vector<Diagnostic> found;
    for (const Diagnostic& d : diagnostics)
        if (d.code == "out-of-range") found.push_back(d);
    return found;
}

}  // namespace tavi::tm::testing
