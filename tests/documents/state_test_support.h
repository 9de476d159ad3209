#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/param_catalogue.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"
#include "storage/json/json_writer.h"
#include "tests/clip/clip_test_support.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm::testing {

/// A small valid project document: a sample slot, a drum and a sample sound, two voices and a
/// macro. Tests change one member of it at a time.
inline const char* const kBaseDocument = R"({
  "kind": "instance", "spec": "1.0", "plugin": "tavimorra", "formatVersion": 1,
  "scope": "complete",
  "meta": {"name": "Kit"},
  "params": {"macro1": 0.25, "macro2": 0, "macro3": 0, "macro4": 0},
  "state": {
    "sounds": {
      "kick": {"name": "Kick", "machine": "drum", "params": {"res_decay": 0.5},
               "velocity": {"level": 0.5},
               "layers": {"mode": "round-robin", "zones": [{"sample": "hat", "velMax": 90}]}},
      "smp": {"name": "Hat", "machine": "sample", "params": {"slot": "hat"}}
    },
    "voices": {
      "v1": {"order": 0, "sound": "kick", "gain": 0.5,
             "lfos": {"lfo1": {"dest": "res_tune", "rate": 2}},
             "modEnvs": {"env1": {"dest": "level"}},
             "breathe": {"res_decay": 0.25}},
      "v2": {"order": 1, "sound": "smp", "choke": 2}
    },
    "macros": {"macro1": {"name": "Open", "dests": {
      "v1:res_decay": {"voice": "v1", "param": "res_decay", "target": 1.5}}}},
    "samples": {"hat": {"order": 0, "name": "Hat", "tags": ["metal"], "slices": [0.5],
                        "source": "user"}}
  },
  "assets": {"hat": "factory:acoustic/hat.wav"}
})";

/// The base document, parsed.
inline JsonValue baseDocument() { return parsedJson(kBaseDocument); }

/// Stores the value at the path of keys, making each step an object as needed.
inline void setAt(JsonValue& document, std::initializer_list<std::string> path, JsonValue value) {
    JsonValue* at = &document;
    std::vector<std::string> keys(path);
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        JsonValue* next = findJsonMember(*at, keys[i]);
        at = next != nullptr && next->kind == JsonKind::Object ? next
                                                                : &setJsonMember(*at, keys[i], makeJsonObject());
    }
    setJsonMember(*at, keys.back(), std::move(value));
}

/// Removes the member at the path of keys, when it is there.
inline void removeAt(JsonValue& document, std::initializer_list<std::string> path) {
    JsonValue* at = &document;
    std::vector<std::string> keys(path);
    for (std::size_t i = 0; i + 1 < keys.size() && at != nullptr; ++i) at = findJsonMember(*at, keys[i]);
    if (at == nullptr || at->kind != JsonKind::Object) return;
    std::erase_if(at->members, [&](const JsonMember& m) { return m.key == keys.back(); });
}

/// The outcome of one state read.
struct StateRead {
    bool ok = false;
    std::unique_ptr<Project> project = makeProjectRecord();
    std::vector<std::string> refs;
    Diagnostics diagnostics;
};

/// Reads the document into a fresh project.
inline StateRead readState(const JsonValue& document) {
    StateRead read;
    read.ok = readInstanceDocument(document, *read.project, read.refs, &read.diagnostics);
    return read;
}

/// The first diagnostic with the code, or null.
inline const Diagnostic* findCode(const Diagnostics& list, std::string_view code) {
    for (const Diagnostic& d : list)
        if (d.code == code) return &d;
    return nullptr;
}

}  // namespace tavi::tm::testing
