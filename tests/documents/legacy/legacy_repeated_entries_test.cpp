// An older file may list one parameter twice in a list that the current format keys by parameter
// (a step's locks and randomisations, a track's randomisations, a sound's velocity routes) and one
// track and parameter twice among a macro's destinations. A save keeps the later of the two: the
// open tells each earlier one, once, where the file has it.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/project_state.h"
#include "engine/model/sample_table.h"
#include "engine/param_catalogue.h"
#include "tests/documents/project_file_support.h"

namespace tavi {
namespace repeated_entries {
namespace {

using tm::testing::Bytes;
using tm::testing::bytesOf;

constexpr const char* kNotKept = "; a save will not keep it";
const std::string kTrack = "/patterns/0/tracks/0";
const std::string kDests = "/patterns/0/kit/macros/0/dests/";

std::uint8_t drum(const char* id) { return static_cast<std::uint8_t>(tm::paramIndexById(tm::MachineKind::Drum, id)); }

// Two tracks in use, each playing a drum sound of its own; `kick` and `track` are members added to
// the first sound and the first track, `dests` the first macro's destinations.
std::string project(const std::string& kick, const std::string& track, const std::string& dests) {
    return R"({"patterns": [{"numTracks": 2, "kit": {"sounds": [{"id": "kick")" + kick +
           R"(}, {"id": "snare"}], "macros": [{"name": "M", "dests": [)" + dests +
           R"(]}]}, "tracks": [{"id": "a", "soundIndex": 0)" + track + R"(}, {"id": "b", "soundIndex": 1}]}]})";
}

std::string dest(int track, const char* param, const char* target) {
    return R"({"track": )" + std::to_string(track) + R"(, "param": ")" + param + R"(", "target": )" + target + "}";
}

struct Opened {
    std::unique_ptr<tm::Project> project = tm::makeProjectRecord();
    tm::SamplePool pool;
    tm::Diagnostics said;

    explicit Opened(const Bytes& bytes) {
        std::string error;
        EXPECT_TRUE(tm::loadProjectBytes(bytes, *project, pool, &error, &said)) << error;
    }
};

TEST(LegacyRepeatedEntries, EachEarlierEntryOfAKeyIsToldAndTheSaveHoldsTheLater) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> words;                     // every "not-kept" word: "pointer: message"
        std::function<void(const tm::Part&)> saved;         // the part as the save opens again
    };
    const std::string lock = "A second lock of this param";
    const std::string rand = "A second randomisation of this param";
    const std::string route = "A second velocity route of this param";
    const std::string second = "A second destination of this track and param";
    const std::string notInUse = "A destination on a track not in use plays nothing";
    const auto locks = [](const std::string& items) { return R"(, "steps": [{"i": 0, "locks": [)" + items + "]}]"; };
    std::string forty;
    for (int d = 0; d < 40; ++d) forty += (d > 0 ? ", " : "") + dest(0, "level", ("0.0" + std::to_string(d % 10)).c_str());

    const Case cases[] = {
        {"one lock twice", project("", locks(R"({"param": "res_tune", "value": 60}, {"param": "res_tune", "value": 70})"), ""),
         {kTrack + "/steps/0/locks/0: " + lock + kNotKept},
         [](const tm::Part& p) {
             const tm::Step& s = p.tracks[0].steps[0];
             ASSERT_EQ(s.lockCount, 1);
             EXPECT_EQ(s.locks[0].param, drum("res_tune"));
             EXPECT_EQ(s.locks[0].value, 70.0f);
         }},
        // A foreign id between the two is no lock; another param's lock is kept beside them.
        {"one lock three times around others",
         project("", locks(R"({"param": "res_tune", "value": 50}, {"param": "nope"}, {"param": "bleed", "value": 0.5},
                              {"param": "res_tune", "value": 60}, {"param": "res_tune", "value": 70})"), ""),
         {kTrack + "/steps/0/locks/0: " + lock + kNotKept, kTrack + "/steps/0/locks/3: " + lock + kNotKept},
         [](const tm::Part& p) {
             const tm::Step& s = p.tracks[0].steps[0];
             ASSERT_EQ(s.lockCount, 2);
             EXPECT_EQ(s.locks[0].param, drum("res_tune"));
             EXPECT_EQ(s.locks[0].value, 70.0f);
             EXPECT_EQ(s.locks[1].param, drum("bleed"));
             EXPECT_EQ(s.locks[1].value, 0.5f);
         }},
        // The second element of a step is read over the first: its lock goes after the first's.
        {"a step listed again locks the param again",
         project("", R"(, "steps": [{"i": 3, "locks": [{"param": "res_tune", "value": 60}]},
                                   {"i": 3, "locks": [{"param": "res_tune", "value": 70}]}])", ""),
         {kTrack + "/steps/1: A step listed again at index 3 is read over the one before it; a save writes the two as one step",
          kTrack + "/steps/0/locks/0: " + lock + kNotKept},
         [](const tm::Part& p) {
             const tm::Step& s = p.tracks[0].steps[3];
             ASSERT_EQ(s.lockCount, 1);
             EXPECT_EQ(s.locks[0].value, 70.0f);
         }},
        {"a step's randomisation twice",
         project("", R"(, "steps": [{"i": 0, "rands": [{"param": "bleed", "depth": 0.1}, {"param": "bleed", "depth": 0.3}]}])", ""),
         {kTrack + "/steps/0/rands/0: " + rand + kNotKept},
         [](const tm::Part& p) {
             const tm::Step& s = p.tracks[0].steps[0];
             ASSERT_EQ(s.randCount, 1);
             EXPECT_EQ(s.rands[0].depth, 0.3f);
         }},
        {"a track's randomisation twice",
         project("", R"(, "trackRands": [{"param": "bleed", "depth": 0.1}, {"param": "bleed", "depth": 0.3}])", ""),
         {kTrack + "/trackRands/0: " + rand + kNotKept},
         [](const tm::Part& p) {
             ASSERT_EQ(p.tracks[0].trackRandCount, 1);
             EXPECT_EQ(p.tracks[0].trackRands[0].depth, 0.3f);
         }},
        {"a velocity route twice",
         project(R"(, "velDests": [{"param": "level", "depth": 0.25}, {"param": "level", "depth": 0.5}])", "", ""),
         {"/patterns/0/kit/sounds/0/velDests/0: " + route + kNotKept},
         [](const tm::Part& p) {
             const tm::Sound& kick = p.sounds[static_cast<std::size_t>(p.tracks[0].soundIndex)];
             ASSERT_EQ(kick.velDestCount, 1);
             EXPECT_EQ(kick.velDests[0].param, drum("level"));
             EXPECT_EQ(kick.velDests[0].depth, 0.5f);
         }},
        {"a destination three times",
         project("", "", dest(0, "level", "0.8") + ", " + dest(0, "level", "0.2") + ", " + dest(0, "level", "0.5")),
         {kDests + "0: " + second + kNotKept, kDests + "1: " + second + kNotKept},
         [](const tm::Part& p) {
             ASSERT_EQ(p.macros[0].destCount, 1);
             EXPECT_EQ(p.macros[0].dests[0].track, 0);
             EXPECT_EQ(p.macros[0].dests[0].param, drum("level"));
             EXPECT_EQ(p.macros[0].dests[0].target, 0.5f);
         }},
        // A macro reads eight destinations; those past them are not read, and the save keeps the
        // eighth.
        {"forty of one param",
         project("", "", forty),
         {kDests + "0: " + second + kNotKept, kDests + "1: " + second + kNotKept, kDests + "2: " + second + kNotKept,
          kDests + "3: " + second + kNotKept, kDests + "4: " + second + kNotKept, kDests + "5: " + second + kNotKept,
          kDests + "6: " + second + kNotKept},
         [](const tm::Part& p) {
             ASSERT_EQ(p.macros[0].destCount, 1);
             EXPECT_EQ(p.macros[0].dests[0].target, 0.07f);
         }},
        // One param on two tracks, and two params on one track, are three keys.
        {"other tracks and params are other destinations",
         project("", "", dest(0, "level", "0.8") + ", " + dest(1, "level", "0.2") + ", " + dest(0, "bleed", "0.5")),
         {},
         [](const tm::Part& p) { EXPECT_EQ(p.macros[0].destCount, 3); }},
        // A destination no save keeps is told so, not also as a second one.
        {"a destination twice on a track not in use",
         project("", "", dest(5, "level", "0.8") + ", " + dest(5, "level", "0.2")),
         {kDests + "0: " + notInUse + kNotKept, kDests + "1: " + notInUse + kNotKept},
         [](const tm::Part& p) { EXPECT_EQ(p.macros[0].destCount, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened opened(bytesOf(c.text));
        std::vector<std::string> words;
        for (const tm::Diagnostic& d : opened.said) {
            if (d.code != "not-kept") continue;
            EXPECT_EQ(d.severity, tm::Severity::Warning) << d.message;
            words.push_back(d.pointer + ": " + d.message);
        }
        EXPECT_EQ(words, c.words) << c.text;

        Opened reopened(tm::serialiseProjectPackage(*opened.project, opened.pool));
        EXPECT_TRUE(reopened.said.empty()) << tm::joinDiagnosticMessages(reopened.said);
        c.saved(reopened.project->part);
    }
}

}  // namespace
}  // namespace repeated_entries
}  // namespace tavi
