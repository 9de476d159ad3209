/*
 * Checks which extension ids a clip needs, judged from the features it uses and not from what it
 * declares. Each case is a JSON fragment that is completed to a clip, read with readClip and
 * passed to clipFeatureExtensions; the ids are then compared as text.
 */
#include "clip/clip_feature_extensions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clip/clip_document.h"
#include "tests/clip/clip_test_support.h"

namespace tavi::tm {
namespace {

struct NeedCase {
    const char* members;  // of a clip document besides "kind" and "spec"
    std::vector<std::string> needed;
};

// A text that does not read as a clip gives an empty list, the same result as a clip that needs
// nothing.
std::vector<std::string> neededIds(const char* members) {
    const std::optional<Clip> clip = readClip(
        parsedJson(std::string(R"({"kind":"clip","spec":"1.0",)") + members + "}"), nullptr);
    std::vector<std::string> ids;
    if (clip) {
        for (const ExtensionId& id : clipFeatureExtensions(*clip)) ids.push_back(formatExtensionId(id));
    }
    return ids;
}

// Random velocity and nudge need no extension, but random pan or parameters do. `tune` and `sound`
// call for the voices id even on a note with a pitch and no voice.
TEST(ClipFeatureExtensions, WhatEachFeatureNeeds) {
    const std::string voices = "com.orvandell.voices/1";
    const std::string params = "com.orvandell.per-note-params/1";
    const std::string random = "com.orvandell.note-random/1";
    const std::string slide = "com.orvandell.slide/1";
    const std::vector<NeedCase> cases = {
        {R"("notes":[{"at":0,"pitch":60,"rand":{"vel":0.1,"nudge":0.1}}])", {}},
        {R"("voices":{"k":"Kick"})", {voices}},
        {R"("sounds":{"s":"Snare"})", {voices}},
        {R"("swing":[{"bar":0,"amount":0.6,"voice":"k"}])", {voices}},
        {R"("lanes":[{"target":"t","voice":"k"}])", {voices}},
        {R"("notes":[{"at":0,"voice":"k"}])", {voices}},
        {R"("notes":[{"at":0,"pitch":60,"tune":1}])", {voices}},
        {R"("notes":[{"at":0,"pitch":60,"sound":"s"}])", {voices}},
        {R"("notes":[{"at":0,"pitch":60,"set":{"a":1}}])", {params}},
        {R"("notes":[{"at":0,"pitch":60,"add":{"a":1}}])", {params}},
        {R"("notes":[{"at":0,"pitch":60,"rand":{"pan":0.1}}])", {random}},
        {R"("notes":[{"at":0,"pitch":60,"rand":{"params":{"a":1}}}])", {random}},
        {R"("notes":[{"at":0,"pitch":60,"slide":true}])", {slide}},
        // Whatever was kept raw counts for nothing.
        {R"("swing":[{"bar":0,"amount":0.6,"grid":"0/4","voice":"k"}],)"
         R"("lanes":[{"voice":"k"}],"notes":[{"voice":"k","slide":true,"set":{"a":1}}])",
         {}},
        // The order is fixed, whatever the order in the clip.
        {R"("notes":[{"at":0,"pitch":60,"slide":true},{"at":1,"pitch":60,"rand":{"pan":1}},)"
         R"({"at":2,"pitch":60,"add":{"a":1}},{"at":3,"voice":"k"}])",
         {voices, params, random, slide}},
    };
    // The lists must match exactly, so an extra id, a repeated one or another order fails the
    // case.
    for (const NeedCase& c : cases) EXPECT_EQ(neededIds(c.members), c.needed) << c.members;
}

}  // namespace
}  // namespace tavi::tm
