#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/model/copy_bounded.h"
#include "engine/model/part.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_value.h"

namespace tavi::tm::testing {

/// A part with `tracks` tracks in use, track t named "v-t" and playing drum sound t (named
/// "Drum t") with the drum machine's defaults.
inline Part partWithTracks(int tracks) {
    Part part{};
    part.numTracks = static_cast<std::uint8_t>(tracks);
    for (int t = 0; t < tracks; ++t) {
        const auto i = static_cast<std::size_t>(t);
        const std::string id = "v-" + std::to_string(t);
        const std::string name = "Drum " + std::to_string(t);
        copyBounded(part.tracks[i].id, id.c_str(), kShortTextBytes);
        part.tracks[i].soundIndex = static_cast<std::int8_t>(t);
        resetSound(part.sounds[i], MachineKind::Drum);
        copyBounded(part.sounds[i].name, name.c_str(), kNameTextBytes);
    }
    return part;
}

/// Switches a step on at the velocity and returns it.
inline Step& playStep(Part& part, int track, int step, std::uint8_t velocity = 100) {
    Step& s = part.tracks[static_cast<std::size_t>(track)].steps[static_cast<std::size_t>(step)];
    s.on = 1;
    s.velocity = velocity;
    return s;
}

/// The combined index of a drum parameter.
inline std::uint8_t drumParam(const char* id) {
    const int index = paramIndexById(MachineKind::Drum, id);
    EXPECT_GE(index, 0) << id;
    return static_cast<std::uint8_t>(index);
}

/// The member at a path of keys, failing the test when one is missing.
inline const JsonValue& at(const JsonValue& root, std::initializer_list<const char*> keys) {
    static const JsonValue missing;
    const JsonValue* v = &root;
    for (const char* key : keys) {
        v = findJsonMember(*v, key);
        if (v == nullptr) {
            ADD_FAILURE() << "no member " << key;
            return missing;
        }
    }
    return *v;
}

}  // namespace tavi::tm::testing
