#include "documents/state/json_pointer.h"
#include "documents/told/opened_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "clip/notes_fingerprint.h"
#include "documents/project/kept_document.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"
#include "tests/documents/every_member_fixtures.h"
#include "tests/documents/opened_records.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(OpenedText, WhatIsNotUtf8TakesOneReplacementForEachBrokenPiece) {
    struct Case {
        std::string text;
        std::string valid;
    };
    const Case cases[] = {
        {"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + kFffd + "b"},
        {"cut \xE2\x82", "cut " + kFffd},                        // a character cut at the end
        {"\xE2\x82x", kFffd + "x"},                               // and in the middle
        {"\xC0\xAF", kFffd + kFffd},                              // an overlong slash
        {"\xED\xA0\xBD!", kFffd + "!"},                          // a lone surrogate escape, as read
        {"\xED\xA0\xBD\xED\xB8\x80", kFffd + kFffd},              // two halves escaped apart
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},      // past U+10FFFF
        {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},   // a NUL is UTF-8; ids deal with it
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(makeValidUtf8(text), c.text != c.valid) << c.text;
        EXPECT_EQ(text, c.valid) << c.text;
    }
}

bool said(const Diagnostics& diagnostics, const std::string& code, const std::string& pointer) {
    for (const Diagnostic& d : diagnostics)
        if (d.code == code && d.pointer == pointer) return true;
    return false;
}

std::string at(const JsonValue& document, std::initializer_list<std::string_view> path) {
    const JsonValue* value = &document;
    for (std::string_view key : path) {
        if (value->kind == JsonKind::Array) value = &value->items.at(std::stoul(std::string(key)));
        else value = findJsonMember(*value, key);
        if (value == nullptr) return "(absent)";
    }
    return writeJson(*value);
}

// Once fitted, a document is left as it is.
void expectLeftAsItIs(JsonValue& document) {
    const std::string fitted = writeJson(document);
    Diagnostics again;
    fitOpenedText(document, &again);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(writeJson(document), fitted);
}

// A sample, a sound and a voice each with an id no record holds, and every place that names them;
// beside them, the same texts where they name nothing: a drum knob that picks no sample, a macro
// target of a parameter that picks none, a choice.
constexpr const char* kNamedEverywhere = R"({
  "state": {
    "samples": {"smp-0123456789abcdefghi": {}, "smp-0123456789abcdefghijXYZ": {}, "\u0000x": {}},
    "sounds": {"s-a-sound-with-a-long-long-name": {"params": {"slot": "smp-0123456789abcdefghijXYZ"},
               "layers": {"zones": [{"sample": "\u0000x"}]}},
               "s-drum": {"params": {"exc1_aux1": "\u0000x", "exc2_aux1": "smp-0123456789abcdefghijXYZ",
                                     "res_aux1": "\u0000x", "exc1_aux2": "\u0000x"}}},
    "voices": {"v-a-voice-with-a-long-long-name": {"sound": "s-a-sound-with-a-long-long-name"}},
    "macros": {"macro1": {"dests": {"v-a-voice-with-a-long-long-name:level":
               {"voice": "v-a-voice-with-a-long-long-name", "param": "level"}}},
               "macro2": {"dests": {"v-a-voice-with-a-long-long-name:slot":
                                    {"voice": "v-a-voice-with-a-long-long-name", "param": "slot", "target": "\u0000x"},
                                    "v-a-voice-with-a-long-long-name:wave":
                                    {"voice": "v-a-voice-with-a-long-long-name", "param": "wave", "target": "\u0000x"}}}}
  },
  "assets": {"smp-0123456789abcdefghi": "factory:acoustic/a", "smp-0123456789abcdefghijXYZ": "factory:acoustic/b",
             "\u0000x": "factory:acoustic/c"},
  "audition": {
    "swing": [{"bar": 0, "voice": "v-a-voice-with-a-long-long-name", "amount": 0.6}, {"bar": 0, "amount": 0.55}],
    "lanes": [{"target": "level", "voice": "v-a-voice-with-a-long-long-name"}, {"target": "level"}],
    "voices": {"v-a-voice-with-a-long-long-name": "Kick"},
    "notes": [{"at": 0, "voice": "v-a-voice-with-a-long-long-name", "vel": 1,
               "set": {"slot": "\u0000x", "exc2_aux1": "smp-0123456789abcdefghijXYZ", "wave": "\u0000x"}}],
    "ext": {"com.tavimorra.steps/1": {"notes": "", "voices": {"v-a-voice-with-a-long-long-name": {
            "steps": {"0": {"locks": {"slot": "smp-0123456789abcdefghijXYZ", "res_aux1": "\u0000x"}}}}}}}
  }
})";

JsonValue namedEverywhere(bool gridMatchesNotes) {
    JsonValue document = parsedJson(kNamedEverywhere);
    JsonValue& audition = *findJsonMember(document, "audition");
    JsonValue& steps = *findJsonMember(*findJsonMember(audition, "ext"), "com.tavimorra.steps/1");
    findJsonMember(steps, "notes")->text =
        gridMatchesNotes ? notesFingerprint(*findJsonMember(audition, "notes")) : "0000000000000000";
    return document;
}

TEST(OpenedText, IdsThatWouldBeCutTakeFreshOnesAndEveryReferenceFollows) {
    JsonValue document = namedEverywhere(true);
    Diagnostics said_;
    fitOpenedText(document, &said_);

    const std::string sample = "\"smp-0123456789abcdefg-2\"";  // the cut is taken; it fits with a number
    const std::string sound = "\"s-a-sound-with-a-long-l\"", voice = "\"v-a-voice-with-a-long-l\"";
    EXPECT_EQ(at(document, {"state", "samples"}), R"({"smp-0123456789abcdefghi":{},)" + sample + R"(:{},"sample":{}})");
    EXPECT_EQ(at(document, {"assets"}), R"({"smp-0123456789abcdefghi":"factory:acoustic/a",)" + sample +
                                            R"(:"factory:acoustic/b","sample":"factory:acoustic/c"})");
    EXPECT_EQ(at(document, {"state", "sounds"}),
              "{" + sound + R"(:{"params":{"slot":)" + sample + R"(},"layers":{"zones":[{"sample":"sample"}]}},)"
              R"("s-drum":{"params":{"exc1_aux1":"sample","exc2_aux1":)" + sample +
                  R"(,"res_aux1":"sample","exc1_aux2":"\u0000x"}}})");
    EXPECT_EQ(at(document, {"state", "voices"}), "{" + voice + ":{\"sound\":" + sound + "}}");
    EXPECT_EQ(at(document, {"state", "macros"}),
              R"({"macro1":{"dests":{"v-a-voice-with-a-long-l:level":{"voice":)" + voice + R"(,"param":"level"}}},)"
              R"("macro2":{"dests":{"v-a-voice-with-a-long-l:slot":{"voice":)" + voice +
                  R"(,"param":"slot","target":"sample"},)"
              R"("v-a-voice-with-a-long-l:wave":{"voice":)" + voice + R"(,"param":"wave","target":"\u0000x"}}}})");
    EXPECT_EQ(at(document, {"audition", "swing"}),
              R"([{"bar":0,"voice":)" + voice + R"(,"amount":0.6},{"bar":0,"amount":0.55}])");
    EXPECT_EQ(at(document, {"audition", "lanes"}), R"([{"target":"level","voice":)" + voice + R"(},{"target":"level"}])");
    EXPECT_EQ(at(document, {"audition", "voices"}), "{" + voice + ":\"Kick\"}");
    EXPECT_EQ(at(document, {"audition", "notes", "0"}),
              R"({"at":0,"voice":)" + voice + R"(,"vel":1,"set":{"slot":"sample","exc2_aux1":)" + sample +
                  R"(,"wave":"\u0000x"}})");
    const JsonValue& steps = *findJsonMember(*findJsonMember(*findJsonMember(document, "audition"), "ext"),
                                             "com.tavimorra.steps/1");
    EXPECT_EQ(at(steps, {"voices"}),
              "{" + voice + R"(:{"steps":{"0":{"locks":{"slot":)" + sample + R"(,"res_aux1":"sample"}}}}})");
    // The grid stood for the notes before the rename, so it still does.
    EXPECT_EQ(findJsonMember(steps, "notes")->text,
              notesFingerprint(*findJsonMember(*findJsonMember(document, "audition"), "notes")));

    ASSERT_EQ(said_.size(), 4u);
    // Each at the member as the file keys it.
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/samples/smp-0123456789abcdefghijXYZ"));
    EXPECT_TRUE(said(said_, "id-does-not-fit", std::string("/state/samples/\0x", 17)));
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/sounds/s-a-sound-with-a-long-long-name"));
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/voices/v-a-voice-with-a-long-long-name"));
    EXPECT_EQ(said_[1].message, "The id \"\\u0000x\" does not fit (23 bytes at most, no NUL); read and saved as \"sample\"");

    expectLeftAsItIs(document);
}

// A fresh id is no key of its section and no text that names an id there: a suffix remembered
// from an earlier rename is checked again, and an id a reference still names while no member has
// it is not given out (the reference, its audio or its steps, would pass to the renamed member).
TEST(OpenedText, AFreshIdIsNoOtherKeyAndNoIdAReferenceNames) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<std::string, std::string>> expected;  // pointer, and the value there
    };
    const Case cases[] = {
        {"suffixes taken before the renames and between them",
         R"({"state": {"samples": {"s": {}, "s-2": {}, "s\u0000a": {"order": 1}, "s-4\u0000b": {"order": 2},
                                   "s\u0000c": {"order": 3}}}})",
         {{"/state/samples", R"({"s":{},"s-2":{},"s-3":{"order":1},"s-4":{"order":2},"s-5":{"order":3}})"}}},
        {"cut ids whose cut and first suffix are taken",
         R"({"state": {"voices": {"abcdefghijklmnopqrstuvw": {}, "abcdefghijklmnopqrstu-2": {},
                                  "abcdefghijklmnopqrstuvwxyz": {}}}})",
         {{"/state/voices", R"({"abcdefghijklmnopqrstuvw":{},"abcdefghijklmnopqrstu-2":{},"abcdefghijklmnopqrstu-3":{}})"}}},
        {"an asset no sample has",
         R"({"state": {"samples": {"smp-a\u0000x": {}}},
             "assets": {"smp-a": "factory:acoustic/orphan", "smp-a\u0000x": "factory:acoustic/b"}})",
         {{"/state/samples", R"({"smp-a-2":{}})"},
          {"/assets", R"({"smp-a":"factory:acoustic/orphan","smp-a-2":"factory:acoustic/b"})"}}},
        {"a voice that macros, swing and steps still name, though no voice has it",
         R"({"state": {"voices": {"v-kick\u0000grains": {}},
                       "macros": {"macro1": {"dests": {"v-kick:level": {"voice": "v-kick", "param": "level"}}}}},
             "audition": {"swing": [{"bar": 0, "voice": "v-kick", "amount": 0.6}],
                          "ext": {"com.tavimorra.steps/1": {"voices": {"v-kick": {"length": 8},
                                                                        "v-kick\u0000grains": {"length": 16}}}}}})",
         {{"/state/voices", R"({"v-kick-2":{}})"},
          {"/state/macros/macro1/dests", R"({"v-kick:level":{"voice":"v-kick","param":"level"}})"},
          {"/audition/swing/0/voice", R"("v-kick")"},
          {"/audition/ext/com.tavimorra.steps~11/voices", R"({"v-kick":{"length":8},"v-kick-2":{"length":16}})"}}},
        {"a sound a voice names, though no sound has it",
         R"({"state": {"sounds": {"s-x\u0000": {}}, "voices": {"v": {"sound": "s-x"}}}})",
         {{"/state/sounds", R"({"s-x-2":{}})"}, {"/state/voices/v/sound", R"("s-x")"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue document = parsedJson(c.text);
        fitOpenedText(document, nullptr);
        for (const auto& [pointer, value] : c.expected) {
            const JsonValue* there = valueAtPointer(document, pointer);
            EXPECT_EQ(there != nullptr ? writeJson(*there) : "(absent)", value) << pointer;
        }
        expectLeftAsItIs(document);
    }
}

// An empty id takes a fresh one too, and exactly the places that name an id follow it, an empty
// text there naming the empty id: a slot, a zone, a voice's sound, a macro destination and its
// key, a macro's target for a slot. An empty text anywhere else names nothing (a name, an unknown
// member, a choice, an LFO's dest, a whole-clip swing or lane, a note of no voice) and stays.
TEST(OpenedText, EmptyIdsTakeFreshOnesAndExactlyTheirReferencesFollow) {
    JsonValue document = parsedJson(R"({
      "state": {
        "samples": {"": {"name": ""}, "sample": {}},
        "sounds": {"": {"name": "", "comment": "", "params": {"slot": "", "wave": ""},
                        "layers": {"zones": [{"sample": ""}, {"sample": "sample"}]}}},
        "voices": {"": {"sound": "", "comment": "", "lfos": {"lfo1": {"dest": ""}}}},
        "macros": {"macro1": {"name": "", "dests": {":level": {"voice": "", "param": "level", "target": ""},
                                                            ":slot": {"voice": "", "param": "slot", "target": ""}}}}
      },
      "assets": {"": "factory:acoustic/a"},
      "audition": {"voices": {"": "Kick"}, "swing": [{"bar": 0, "voice": "", "amount": 0.5}],
                   "lanes": [{"target": "level", "voice": ""}],
                   "notes": [{"at": 0, "voice": "", "vel": 1}, {"at": 1, "vel": 1, "sound": ""}]}
    })");
    Diagnostics said_;
    fitOpenedText(document, &said_);

    EXPECT_EQ(at(document, {"state", "samples"}), R"({"sample-2":{"name":""},"sample":{}})");
    EXPECT_EQ(at(document, {"assets"}), R"({"sample-2":"factory:acoustic/a"})");
    EXPECT_EQ(at(document, {"state", "sounds"}),
              R"({"sound":{"name":"","comment":"","params":{"slot":"sample-2","wave":""},)"
              R"("layers":{"zones":[{"sample":"sample-2"},{"sample":"sample"}]}}})");
    EXPECT_EQ(at(document, {"state", "voices"}),
              R"({"voice":{"sound":"sound","comment":"","lfos":{"lfo1":{"dest":""}}}})");
    EXPECT_EQ(at(document, {"state", "macros"}),
              R"({"macro1":{"name":"","dests":{"voice:level":{"voice":"voice","param":"level","target":""},)"
              R"("voice:slot":{"voice":"voice","param":"slot","target":"sample-2"}}}})");
    EXPECT_EQ(at(document, {"audition"}), R"({"voices":{"voice":"Kick"},"swing":[{"bar":0,"voice":"","amount":0.5}],)"
                                          R"("lanes":[{"target":"level","voice":""}],)"
                                          R"("notes":[{"at":0,"voice":"","vel":1},{"at":1,"vel":1,"sound":""}]})");
    std::vector<std::string> told;
    for (const Diagnostic& d : said_) told.push_back(d.code + " " + d.pointer + " " + d.message);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "id-empty /state/samples/ An empty id; read and saved as \"sample-2\"",
                        "id-empty /state/sounds/ An empty id; read and saved as \"sound\"",
                        "id-empty /state/voices/ An empty id; read and saved as \"voice\"",
                    }));
    expectLeftAsItIs(document);
}

// A voice whose id is empty keeps its steps under the grid's key "", and the notes written from
// them name no voice. While the grid stands for the notes, the key and those notes take the
// voice's fresh id together (a note of no voice with a pitch is one of its own and stays so);
// once the notes were edited they are the groove, and a note of no voice names none.
TEST(OpenedText, TheGridOfAnEmptyVoiceIdTakesItsNotesAlongWhileItStandsForThem) {
    constexpr const char* kText = R"({
      "state": {"voices": {"": {}, "v-b": {}}},
      "audition": {"notes": [{"at": 0, "voice": "", "vel": 1}, {"at": 0.25, "vel": 1}, {"at": 0.5, "voice": "v-b"},
                             {"at": 1, "pitch": 60}, {"at": 2, "voice": "", "pitch": 62}],
                   "ext": {"com.tavimorra.steps/1": {"notes": "", "voices": {"": {"steps": {"0": {}}}, "v-b": {}}}}}
    })";
    for (const bool matching : {true, false}) {
        JsonValue document = parsedJson(kText);
        JsonValue& audition = *findJsonMember(document, "audition");
        JsonValue& recorded = *findJsonMember(*findJsonMember(*findJsonMember(audition, "ext"), "com.tavimorra.steps/1"), "notes");
        recorded.text = matching ? notesFingerprint(*findJsonMember(audition, "notes")) : "0000000000000000";
        fitOpenedText(document, nullptr);
        EXPECT_EQ(at(document, {"audition", "notes"}),
                  matching ? R"([{"at":0,"voice":"voice","vel":1},{"at":0.25,"vel":1,"voice":"voice"},{"at":0.5,"voice":"v-b"},)"
                             R"({"at":1,"pitch":60},{"at":2,"voice":"","pitch":62}])"
                           : R"([{"at":0,"voice":"","vel":1},{"at":0.25,"vel":1},{"at":0.5,"voice":"v-b"},)"
                             R"({"at":1,"pitch":60},{"at":2,"voice":"","pitch":62}])")
            << matching;
        EXPECT_EQ(at(audition, {"ext", "com.tavimorra.steps/1", "voices"}), R"({"voice":{"steps":{"0":{}}},"v-b":{}})");
        EXPECT_EQ(recorded.text == notesFingerprint(*findJsonMember(audition, "notes")), matching);
    }
}

TEST(OpenedText, AGridThatNoLongerMatchedItsNotesIsNotMadeToMatch) {
    JsonValue document = namedEverywhere(false);
    fitOpenedText(document, nullptr);
    const JsonValue& audition = *findJsonMember(document, "audition");
    EXPECT_EQ(at(audition, {"ext", "com.tavimorra.steps/1", "notes"}), "\"0000000000000000\"");
}

TEST(OpenedText, KeysAndStringsThatAreNotUtf8AreToldWhereTheyNowAre) {
    JsonValue document = parsedJson("{\"meta\": {\"name\": \"Kit \\ud83d\"}, \"a\xFF\": [\"ok\", \"b\xFF\"]}");
    Diagnostics said_;
    fitOpenedText(document, &said_);
    EXPECT_EQ(writeJson(document), "{\"meta\":{\"name\":\"Kit " + kFffd + "\"},\"a" + kFffd + "\":[\"ok\",\"b" + kFffd + "\"]}");
    ASSERT_EQ(said_.size(), 3u);
    EXPECT_TRUE(said(said_, "not-utf8", "/meta/name"));
    EXPECT_TRUE(said(said_, "not-utf8", "/a" + kFffd));
    EXPECT_TRUE(said(said_, "not-utf8", "/a" + kFffd + "/1"));
}


// Ids that differ only in bytes that are not UTF-8, or a broken id beside one spelled with U+FFFD,
// in every section and at the top: no two members become one, and each reference keeps naming
// the member it named.
constexpr const char* kReadTheSameOnceRepaired = R"({
  "state": {
    "samples": {"smp@ff": {}, "smp\ufffd": {}},
    "sounds": {"s-@ffk": {"params": {"slot": "smp@ff"}}, "s-@fek": {"params": {"slot": "smp\ufffd"}}},
    "voices": {"v-@ff": {"sound": "s-@ffk"}, "v-@fe": {"sound": "s-@fek"}},
    "macros": {"m": {"dests": {"v-@fe:level": {"voice": "v-@fe", "param": "level"}}}}
  },
  "assets": {"smp@ff": "factory:acoustic/a", "smp\ufffd": "factory:acoustic/b"},
  "audition": {"voices": {"v-@ff": "Kick", "v-@fe": "Snare"},
               "notes": [{"at": 0, "voice": "v-@ff"}, {"at": 1, "voice": "v-@fe"}]},
  "k@ff": 1,
  "k@fe": {"x@ff": true, "x@fe": false}
})";

// The text with each "@ff" and "@fe" made the raw byte it names.
std::string withRawBytes(std::string text) {
    for (const auto& [marker, byte] : {std::pair{"@ff", '\xFF'}, std::pair{"@fe", '\xFE'}})
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
            text.replace(at, 3, 1, byte);
    return text;
}

TEST(OpenedText, KeysThatReadTheSameOnceRepairedStayApartAndReferencesFollow) {
    JsonValue document = parsedJson(withRawBytes(kReadTheSameOnceRepaired));
    Diagnostics said_;
    fitOpenedText(document, &said_);

    const std::string r = kFffd;
    EXPECT_EQ(at(document, {"state", "samples"}), "{\"smp" + r + "-2\":{},\"smp" + r + "\":{}}");
    EXPECT_EQ(at(document, {"assets"}),
              "{\"smp" + r + "-2\":\"factory:acoustic/a\",\"smp" + r + "\":\"factory:acoustic/b\"}");
    EXPECT_EQ(at(document, {"state", "sounds"}), "{\"s-" + r + "k\":{\"params\":{\"slot\":\"smp" + r +
                                                     "-2\"}},\"s-" + r + "k-2\":{\"params\":{\"slot\":\"smp" + r + "\"}}}");
    EXPECT_EQ(at(document, {"state", "voices"}),
              "{\"v-" + r + "\":{\"sound\":\"s-" + r + "k\"},\"v-" + r + "-2\":{\"sound\":\"s-" + r + "k-2\"}}");
    EXPECT_EQ(at(document, {"state", "macros", "m", "dests"}),
              "{\"v-" + r + "-2:level\":{\"voice\":\"v-" + r + "-2\",\"param\":\"level\"}}");
    EXPECT_EQ(at(document, {"audition", "voices"}), "{\"v-" + r + "\":\"Kick\",\"v-" + r + "-2\":\"Snare\"}");
    EXPECT_EQ(at(document, {"audition", "notes", "1", "voice"}), "\"v-" + r + "-2\"");
    EXPECT_EQ(at(document, {"k" + r}), "1");
    EXPECT_EQ(at(document, {"k" + r + "-2"}), "{\"x" + r + "\":true,\"x" + r + "-2\":false}");

    const std::pair<std::string, std::string> separated[] = {
        {"/state/samples/smp" + r + "-2", "smp" + r + "-2"}, {"/state/sounds/s-" + r + "k-2", "s-" + r + "k-2"},
        {"/state/voices/v-" + r + "-2", "v-" + r + "-2"},      {"/k" + r + "-2", "k" + r + "-2"},
        {"/k" + r + "-2/x" + r + "-2", "x" + r + "-2"},
    };
    for (const auto& [pointer, fresh] : separated) {
        const auto found = std::find_if(said_.begin(), said_.end(), [&](const Diagnostic& d) {
            return d.code == "id-repeated" && d.pointer == pointer;
        });
        ASSERT_NE(found, said_.end()) << pointer;
        EXPECT_EQ(found->message, "Two keys read the same once repaired; read and saved as \"" + fresh + "\"");
    }
    EXPECT_EQ(std::count_if(said_.begin(), said_.end(), [](const Diagnostic& d) { return d.code == "id-repeated"; }),
              5);

    expectLeftAsItIs(document);
}

// A voice whose id is another's followed by ":x": each key and reference is renamed as the id
// it names whole, never as the shorter id it starts with.
TEST(OpenedText, AnIdThatStartsWithAnotherIsRenamedAsItself) {
    JsonValue document = parsedJson(R"({"state": {
        "voices": {"v-kick-aaaaaaaaaaaaaaaaaaaa": {}, "v-kick-aaaaaaaaaaaaaaaaaaaa:x": {}},
        "macros": {"m": {"dests": {"v-kick-aaaaaaaaaaaaaaaaaaaa:x:level": {"voice": "v-kick-aaaaaaaaaaaaaaaaaaaa:x"},
                                   "v-kick-aaaaaaaaaaaaaaaaaaaa:level": {"voice": "v-kick-aaaaaaaaaaaaaaaaaaaa"}}}}},
      "audition": {"notes": [{"at": 0, "voice": "v-kick-aaaaaaaaaaaaaaaaaaaa:x"}]}})");
    Diagnostics said_;
    fitOpenedText(document, &said_);
    const std::string first = "v-kick-aaaaaaaaaaaaaaaa", second = "v-kick-aaaaaaaaaaaaaa-2";
    EXPECT_EQ(at(document, {"state", "voices"}), "{\"" + first + "\":{},\"" + second + "\":{}}");
    EXPECT_EQ(at(document, {"state", "macros", "m", "dests"}),
              "{\"" + second + ":level\":{\"voice\":\"" + second + "\"},\"" + first + ":level\":{\"voice\":\"" + first +
                  "\"}}");
    EXPECT_EQ(at(document, {"audition", "notes", "0", "voice"}), "\"" + second + "\"");
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/voices/v-kick-aaaaaaaaaaaaaaaaaaaa:x"));
}

// ---------------------------------------------------------------------------------------------
// Empty ids through a whole open, save and open again

using testing::Bytes;

// Every key and text that is `from`, and every key that starts with it and ":", made `to`, as a
// program that gave the id another text would write it.
void renameThroughout(JsonValue& value, const std::string& from, const std::string& to) {
    if (value.kind == JsonKind::String && value.text == from) value.text = to;
    for (JsonMember& m : value.members) {
        if (m.key == from) m.key = to;
        else if (m.key.starts_with(from + ":")) m.key = to + m.key.substr(from.size());
        renameThroughout(m.value, from, to);
    }
    for (JsonValue& item : value.items) renameThroughout(item, from, to);
}

// The rich project's package with its document edited; the grid still stands for the notes, or
// no longer does.
Bytes richPackageWith(const std::function<void(JsonValue&)>& edit, bool gridMatches = true) {
    SamplePool pool;
    const std::unique_ptr<Project> project = testing::richProject(pool);
    const Bytes written = serialiseProjectPackage(*project, pool);
    std::vector<ZipEntry> entries = readZip(written.data(), written.size(), nullptr, kProjectZipLimits).entries;
    for (ZipEntry& entry : entries) {
        if (entry.name != "instance.json") continue;
        JsonValue document = testing::parseBytes(entry.data);
        edit(document);
        JsonValue& audition = *findJsonMember(document, "audition");
        valueAtPointer(audition, "/ext/com.tavimorra.steps~11/notes")->text =
            gridMatches ? notesFingerprint(*findJsonMember(audition, "notes")) : "0000000000000000";
        entry.data = testing::bytesOf(toPrettyJson(document));
    }
    return testing::zipOf(entries);
}

testing::OpenedRecords opened(const Bytes& file) {
    testing::OpenedRecords o;
    o.ok = loadProjectBytes(file, *o.project, o.pool, &o.error, &o.diagnostics);
    return o;
}

JsonValue savedDocument(const Bytes& package) {
    const ZipReadResult archive = readZip(package.data(), package.size(), nullptr, kProjectZipLimits);
    for (const ZipEntry& entry : archive.entries)
        if (entry.name == "instance.json") return testing::parseBytes(entry.data);
    return JsonValue();
}

std::vector<std::string> toldLines(const Diagnostics& diagnostics) {
    std::vector<std::string> told;
    for (const Diagnostic& d : diagnostics) told.push_back(d.code + " " + d.pointer + " " + d.message);
    return told;
}

// Every sound that plays a sample from a slot finds audio there, by its slot and by its zones.
void expectEverySlotPlays(const testing::OpenedRecords& o) {
    const Part& part = o.project->part;
    const auto hasAudio = [&](std::size_t slot) {
        return slot < o.pool.samples.size() && o.pool.samples[slot] != nullptr && o.pool.samples[slot]->frames > 0;
    };
    for (int t = 0; t < part.numTracks; ++t) {
        const Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[static_cast<std::size_t>(t)].soundIndex)];
        if (sound.machine != MachineKind::Sample && sound.machine != MachineKind::Granular) continue;
        EXPECT_TRUE(hasAudio(static_cast<std::size_t>(sound.params[0]))) << sound.id;
        for (int z = 0; z < sound.layers.zoneCount; ++z)
            EXPECT_TRUE(hasAudio(sound.layers.slot[static_cast<std::size_t>(z)])) << sound.id << " zone " << z;
    }
}

std::size_t notesOf(const JsonValue& document, const std::string& voice) {
    const JsonValue* notes = valueAtPointer(document, "/audition/notes");
    return notes == nullptr ? 0
                            : static_cast<std::size_t>(std::count_if(notes->items.begin(), notes->items.end(),
                                                                     [&](const JsonValue& note) {
                                                                         return jsonStringOr(note, "voice", "") == voice;
                                                                     }));
}

// A sample, a voice and a sound whose ids are empty, each named from every place that can name
// it: the id takes a fresh one, each of its references follows, the texts that are no reference
// stay, the sound plays what it played, and the save opens again to the same project and save.
TEST(OpenedText, AnEmptyIdTakesItsReferencesThroughASaveAndAnotherOpen) {
    useEmbeddedFactorySamples();
    struct Case {
        const char* name;
        std::function<void(JsonValue&)> edit;
        std::vector<std::string> told;  // what the open says, beside the values the rich project holds out of range
        std::vector<std::pair<std::string, std::string>> saved;  // pointer and value in the save
        std::function<void(const testing::OpenedRecords&)> plays;
    };
    const Case cases[] = {
        {"a sample two slots and a zone name",
         [](JsonValue& d) { renameThroughout(d, "smp-my-hit", ""); },
         {"id-empty /state/samples/ An empty id; read and saved as \"sample\""},
         {{"/state/sounds/s-layered/params/slot", "\"sample\""},
          {"/state/sounds/s-grains/params/slot", "\"sample\""},
          {"/state/sounds/s-layered/layers/zones/1/sample", "\"sample\""},
          {"/state/samples/sample/name", "\"My hit.wav\""}},
         expectEverySlotPlays},
        {"a voice with notes, a grid and a macro destination",
         [](JsonValue& d) { renameThroughout(d, "v-layered", ""); },
         {"id-empty /state/voices/ An empty id; read and saved as \"voice\""},
         {{"/state/macros/macro1/dests/voice:flt_cutoff", R"({"voice":"voice","param":"flt_cutoff","target":20})"},
          {"/audition/ext/com.tavimorra.steps~11/voices/voice/steps/4/note", "62"}},
         [](const testing::OpenedRecords& o) {
             const Part& part = o.project->part;
             EXPECT_EQ(std::string(part.tracks[0].id), "voice");
             EXPECT_TRUE(part.tracks[0].steps[0].on && part.tracks[0].steps[4].on);
             EXPECT_EQ(part.macros[0].destCount, 2);
             EXPECT_EQ(part.macros[0].dests[0].track, 0);
         }},
        {"a sound beside empty texts that name nothing",
         [](JsonValue& d) {
             renameThroughout(d, "s-layered", "");
             JsonValue& voice = *valueAtPointer(d, "/state/voices/v-layered");
             setJsonMember(voice, "comment", makeJsonStringCopy(""));
             valueAtPointer(voice, "/lfos/lfo2/dest")->text = "";
         },
         {"id-empty /state/sounds/ An empty id; read and saved as \"sound\"",
          "unknown-param /state/voices/v-layered/lfos/lfo2/dest Not a param of this voice's sound; kept but not applied"},
         {{"/state/voices/v-layered/sound", "\"sound\""},
          {"/state/voices/v-layered/comment", "\"\""},
          {"/state/voices/v-layered/lfos/lfo2/dest", "\"\""}},
         [](const testing::OpenedRecords& o) {
             EXPECT_EQ(std::string(o.project->part.sounds[0].id), "sound");
             EXPECT_EQ(o.project->part.tracks[0].soundIndex, 0);
             expectEverySlotPlays(o);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::OpenedRecords first = opened(richPackageWith(c.edit));
        ASSERT_TRUE(first.ok) << first.error;
        std::vector<std::string> told = toldLines(first.diagnostics);
        std::erase_if(told, [](const std::string& line) { return line.find(" Out of range (") != std::string::npos; });
        EXPECT_EQ(told, c.told);
        c.plays(first);

        const Bytes save = serialiseProjectPackage(*first.project, first.pool);
        const JsonValue document = savedDocument(save);
        for (const auto& [pointer, value] : c.saved) {
            const JsonValue* there = valueAtPointer(document, pointer);
            EXPECT_EQ(there != nullptr ? writeJson(*there) : "(absent)", value) << pointer;
        }
        EXPECT_EQ(notesOf(document, ""), 0u);
        EXPECT_EQ(valueAtPointer(document, "/audition/notes")->items.size(), 6u);

        const testing::OpenedRecords again = opened(save);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_FALSE(std::any_of(again.diagnostics.begin(), again.diagnostics.end(),
                                 [](const Diagnostic& d) { return d.code.starts_with("id-"); }));
        c.plays(again);
        EXPECT_EQ(serialiseProjectPackage(*again.project, again.pool), save);
    }
}

// Once the notes were edited, the groove's swing entries say how each voice swings: an entry
// naming a voice whose id takes a fresh one swings that voice still, through a save and another
// open, rather than leaving it to its own record's swing.
TEST(OpenedText, ASwingEntryFollowsItsVoiceOnceTheNotesWereEdited) {
    useEmbeddedFactorySamples();
    const std::string unfit("v-bass\0x", 8);
    const auto edit = [&](JsonValue& d) {
        renameThroughout(d, "v-bass", unfit);
        for (JsonValue& entry : valueAtPointer(d, "/audition/swing")->items)
            if (jsonStringOr(entry, "voice", "") == unfit) *findJsonMember(entry, "amount") = makeJsonNumber(0.6);
    };
    const testing::OpenedRecords first = opened(richPackageWith(edit, false));
    ASSERT_TRUE(first.ok) << first.error;
    const Track& bass = first.project->part.tracks[1];
    EXPECT_EQ(std::string(bass.id), "v-bass");
    EXPECT_FLOAT_EQ(bass.swing, 70.0f);  // the entry's 0.6, not the record's own 60

    const testing::OpenedRecords again = opened(serialiseProjectPackage(*first.project, first.pool));
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_FLOAT_EQ(again.project->part.tracks[1].swing, 70.0f);
}

// Once the notes were edited they are the groove: notes of no voice name none, are kept and not
// played, and the save holds each of them once, beside the renamed voice's.
TEST(OpenedText, NotesOfNoVoiceStayNotesOfNoVoiceOnceEdited) {
    useEmbeddedFactorySamples();
    const testing::OpenedRecords first =
        opened(richPackageWith([](JsonValue& d) { renameThroughout(d, "v-layered", ""); }, false));
    ASSERT_TRUE(first.ok) << first.error;
    const Bytes save = serialiseProjectPackage(*first.project, first.pool);
    const JsonValue saved = savedDocument(save);
    EXPECT_EQ(notesOf(saved, ""), 4u);
    EXPECT_EQ(notesOf(saved, "voice"), 0u);
    EXPECT_EQ(valueAtPointer(saved, "/audition/notes")->items.size(), 6u);
    const testing::OpenedRecords again = opened(save);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(serialiseProjectPackage(*again.project, again.pool), save);
}

}  // namespace
}  // namespace tavi::tm
