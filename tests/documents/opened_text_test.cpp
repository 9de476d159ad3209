/*
 * Checks the repair a parsed document gets in place when it is opened: text that is not UTF-8 is
 * mended, and ids that are empty, too long, hold a NUL or collide once mended take fresh ones.
 * Each document test parses JSON, passes it through fitOpenedText, then reads parts of the result
 * back as compact JSON text and compares them with what is expected. The diagnostics are matched
 * by code and by a pointer that uses the keys as they stand after the repair. Several tests then
 * fit the same document a second time, since a repaired document must give no further changes or
 * diagnostics.
 */
#include "documents/opened_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "clip/notes_fingerprint.h"
#include "storage/json_writer.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

// U+FFFD in UTF-8. It takes three bytes where a broken byte took one, so a repair can lengthen a
// string.
const std::string kFffd = "\xEF\xBF\xBD";

// A piece is not always one byte: a character cut short (E2 82) or a whole surrogate (ED A0 BD)
// gives one replacement, while C0 AF gives two and F4 90 80 80 gives four, one for each byte.
TEST(OpenedText, WhatIsNotUtf8TakesOneReplacementForEachBrokenPiece) {
    struct Case {
        std::string text;
        std::string valid;
    };
    // A hex escape takes in every hex digit after it, so "a\xFF" "b" is split to keep the b out of
    // the escape. The NUL case passes its length because a string built from a plain literal would
    // end at the NUL.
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
        // A copy, because makeValidUtf8 edits its argument and the untouched text is still needed
        // to tell whether a change was due.
        std::string text = c.text;
        // The return value says whether anything was changed, so it must be false for the valid
        // texts, the one with a NUL included.
        EXPECT_EQ(makeValidUtf8(text), c.text != c.valid) << c.text;
        EXPECT_EQ(text, c.valid) << c.text;
    }
}

// Code and pointer must match on the same diagnostic. The message is not looked at, so tests that
// care about the wording compare it themselves.
bool said(const Diagnostics& diagnostics, const std::string& code, const std::string& pointer) {
    for (const Diagnostic& d : diagnostics)
        if (d.code == code && d.pointer == pointer) return true;
    return false;
}

// Follows the path from the root and returns the value there as JSON text, so an expected string
// carries its own quotes: a voice reads as "\"v-x\"", not "v-x".
std::string at(const JsonValue& document, std::initializer_list<std::string_view> path) {
    const JsonValue* value = &document;
    for (std::string_view key : path) {
        // Under an array the step is a decimal index, as "0" in audition, notes, 0, voice; a step
        // that is not a number makes std::stoul throw.
        if (value->kind == JsonKind::Array) value = &value->items.at(std::stoul(std::string(key)));
        else value = findJsonMember(*value, key);
        // Tested at each step, before the next one dereferences the pointer. The text returned is
        // not valid JSON, so it cannot be mistaken for a value that was found.
        if (value == nullptr) return "(absent)";
    }
    return writeJson(*value);
}

// Once fitted, a document is left as it is.
void expectLeftAsItIs(JsonValue& document) {
    // Taken before the second pass, as fitOpenedText changes the document it is given. The
    // comparison also covers member order and catches a change that no diagnostic tells of.
    const std::string fitted = writeJson(document);
    Diagnostics again;
    fitOpenedText(document, &again);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(writeJson(document), fitted);
}

// A sample, a sound and a voice each with an id no record holds, and every place that names them.
constexpr const char* kNamedEverywhere = R"({
  "state": {
    "samples": {"smp-0123456789abcdefghi": {}, "smp-0123456789abcdefghijXYZ": {}, "\u0000x": {}},
    "sounds": {"s-a-sound-with-a-long-long-name": {"params": {"slot": "smp-0123456789abcdefghijXYZ"},
               "layers": {"zones": [{"sample": "\u0000x"}]}}},
    "voices": {"v-a-voice-with-a-long-long-name": {"sound": "s-a-sound-with-a-long-long-name"}},
    "macros": {"macro1": {"dests": {"v-a-voice-with-a-long-long-name:level":
               {"voice": "v-a-voice-with-a-long-long-name", "param": "level"}}}}
  },
  "assets": {"smp-0123456789abcdefghi": "factory:acoustic/a", "smp-0123456789abcdefghijXYZ": "factory:acoustic/b",
             "\u0000x": "factory:acoustic/c"},
  "audition": {
    "voices": {"v-a-voice-with-a-long-long-name": "Kick"},
    "notes": [{"at": 0, "voice": "v-a-voice-with-a-long-long-name", "vel": 1}],
    "ext": {"com.tavimorra.steps/1": {"notes": "", "voices": {"v-a-voice-with-a-long-long-name": {
            "steps": {"0": {"locks": {"slot": "smp-0123456789abcdefghijXYZ"}}}}}}}
  }
})";

// Builds the fixture with the grid's notes text either equal to the fingerprint of the notes
// beside it or not. The fingerprint is taken while the notes still hold the long voice id, so it
// describes them before any rename.
JsonValue namedEverywhere(bool gridMatchesNotes) {
    JsonValue document = parsedJson(kNamedEverywhere);
    JsonValue& audition = *findJsonMember(document, "audition");
    JsonValue& steps = *findJsonMember(*findJsonMember(audition, "ext"), "com.tavimorra.steps/1");
    // The fixture already holds a string here, so setting its text is enough and its kind stays
    // right.
    findJsonMember(steps, "notes")->text =
        gridMatchesNotes ? notesFingerprint(*findJsonMember(audition, "notes")) : "0000000000000000";
    return document;
}

TEST(OpenedText, IdsThatWouldBeCutTakeFreshOnesAndEveryReferenceFollows) {
    JsonValue document = namedEverywhere(true);
    Diagnostics said_;
    fitOpenedText(document, &said_);

    // The id has 27 bytes. Its first 23 are exactly the id of the first sample, so it is cut to 21
    // bytes and "-2" brings it back to 23.
    const std::string sample = "\"smp-0123456789abcdefg-2\"";  // the cut is taken; it fits with a number
    // These cuts at 23 bytes meet no other id in their sections, so they need no number.
    const std::string sound = "\"s-a-sound-with-a-long-l\"", voice = "\"v-a-voice-with-a-long-l\"";
    // Renamed members keep their places. The id with a NUL is not cut but replaced by the plain
    // word "sample".
    EXPECT_EQ(at(document, {"state", "samples"}), R"({"smp-0123456789abcdefghi":{},)" + sample + R"(:{},"sample":{}})");
    EXPECT_EQ(at(document, {"assets"}), R"({"smp-0123456789abcdefghi":"factory:acoustic/a",)" + sample +
                                            R"(:"factory:acoustic/b","sample":"factory:acoustic/c"})");
    EXPECT_EQ(at(document, {"state", "sounds"}),
              "{" + sound + R"(:{"params":{"slot":)" + sample + R"(},"layers":{"zones":[{"sample":"sample"}]}}})");
    EXPECT_EQ(at(document, {"state", "voices"}), "{" + voice + ":{\"sound\":" + sound + "}}");
    // The destination's key is a voice id, a colon and a parameter: the voice part is renamed,
    // ":level" stays, and the voice member inside must agree with it.
    EXPECT_EQ(at(document, {"state", "macros", "macro1", "dests"}),
              R"({"v-a-voice-with-a-long-l:level":{"voice":)" + voice + R"(,"param":"level"}})");
    EXPECT_EQ(at(document, {"audition", "voices"}), "{" + voice + ":\"Kick\"}");
    EXPECT_EQ(at(document, {"audition", "notes", "0", "voice"}), voice);
    const JsonValue& steps = *findJsonMember(*findJsonMember(*findJsonMember(document, "audition"), "ext"),
                                             "com.tavimorra.steps/1");
    // The grid names a voice by key and, deeper down, a sample by its slot lock; both must follow.
    EXPECT_EQ(at(steps, {"voices"}), "{" + voice + R"(:{"steps":{"0":{"locks":{"slot":)" + sample + "}}}}}");
    // The grid stood for the notes before the rename, so it still does.
    EXPECT_EQ(findJsonMember(steps, "notes")->text,
              notesFingerprint(*findJsonMember(*findJsonMember(document, "audition"), "notes")));

    // One diagnostic for each renamed id: two samples, a sound and a voice. References that follow
    // add none. The assertion stops the test here on another count, since an element is indexed
    // below.
    ASSERT_EQ(said_.size(), 4u);
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/samples/smp-0123456789abcdefg-2"));
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/samples/sample"));
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/sounds/s-a-sound-with-a-long-l"));
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/voices/v-a-voice-with-a-long-l"));
    // Samples are told in document order, so the second diagnostic is the NUL id's. The NUL
    // appears escaped in the message.
    EXPECT_EQ(said_[1].message, "The id \"\\u0000x\" does not fit (23 bytes at most, no NUL); read and saved as \"sample\"");

    expectLeftAsItIs(document);
}

// An empty id takes a fresh one too. Keys follow it; an empty text names it only as a voice's
// sound, since elsewhere (a name, a whole-clip swing, a note of no voice) it names nothing.
TEST(OpenedText, EmptyIdsTakeFreshOnesAndOnlyTheKeysAndSoundsThatNameThemFollow) {
    JsonValue document = parsedJson(R"({
      "state": {
        "samples": {"": {"name": ""}, "sample": {}},
        "sounds": {"": {"name": "", "params": {"slot": ""}}},
        "voices": {"": {"sound": ""}},
        "macros": {"macro1": {"dests": {":level": {"voice": "", "param": "level"}}}}
      },
      "assets": {"": "factory:acoustic/a"},
      "audition": {"voices": {"": "Kick"}, "swing": [{"bar": 0, "voice": "", "amount": 0.5}],
                   "notes": [{"at": 0, "voice": "", "vel": 1}]}
    })");
    Diagnostics said_;
    fitOpenedText(document, &said_);

    // "sample" belongs to a record further on in the section, so the empty id must take
    // "sample-2": ids are checked against the whole section, not just the members before them.
    EXPECT_EQ(at(document, {"state", "samples"}), R"({"sample-2":{"name":""},"sample":{}})");
    EXPECT_EQ(at(document, {"assets"}), R"({"sample-2":"factory:acoustic/a"})");
    EXPECT_EQ(at(document, {"state", "sounds"}), R"({"sound":{"name":"","params":{"slot":""}}})");
    EXPECT_EQ(at(document, {"state", "voices"}), R"({"voice":{"sound":"sound"}})");
    // Here the destination keeps ":level" and its empty voice, although the voice record itself
    // was renamed.
    EXPECT_EQ(at(document, {"state", "macros"}), R"({"macro1":{"dests":{":level":{"voice":"","param":"level"}}}})");
    // The audition's voices are keyed by id, so that key becomes "voice"; the swing and the note
    // keep their empty voice.
    EXPECT_EQ(at(document, {"audition"}), R"({"voices":{"voice":"Kick"},"swing":[{"bar":0,"voice":"","amount":0.5}],)"
                                          R"("notes":[{"at":0,"voice":"","vel":1}]})");
    std::vector<std::string> told;
    for (const Diagnostic& d : said_) told.push_back(d.code + " " + d.pointer + " " + d.message);
    // Comparing the whole list fixes the order (samples, sounds, voices) and shows that the empty
    // texts left alone are not reported.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "id-empty /state/samples/sample-2 An empty id; read and saved as \"sample-2\"",
                        "id-empty /state/sounds/sound An empty id; read and saved as \"sound\"",
                        "id-empty /state/voices/voice An empty id; read and saved as \"voice\"",
                    }));
    expectLeftAsItIs(document);
}

// The counterpart of the matching grid above: a rename changes the notes, yet a fingerprint that
// did not match them before must stay as it was, or an outdated grid would pass for a current one.
TEST(OpenedText, AGridThatNoLongerMatchedItsNotesIsNotMadeToMatch) {
    JsonValue document = namedEverywhere(false);
    // The diagnostics are optional; a null pointer just means nobody is told.
    fitOpenedText(document, nullptr);
    const JsonValue& audition = *findJsonMember(document, "audition");
    EXPECT_EQ(at(audition, {"ext", "com.tavimorra.steps/1", "notes"}), "\"0000000000000000\"");
}

TEST(OpenedText, KeysAndStringsThatAreNotUtf8AreToldWhereTheyNowAre) {
    // The name ends in the JSON escape of half a surrogate pair, which is broken only once parsed;
    // the key and the second list item hold a raw FF byte.
    JsonValue document = parsedJson("{\"meta\": {\"name\": \"Kit \\ud83d\"}, \"a\xFF\": [\"ok\", \"b\xFF\"]}");
    Diagnostics said_;
    fitOpenedText(document, &said_);
    EXPECT_EQ(writeJson(document), "{\"meta\":{\"name\":\"Kit " + kFffd + "\"},\"a" + kFffd + "\":[\"ok\",\"b" + kFffd + "\"]}");
    ASSERT_EQ(said_.size(), 3u);
    // Each broken string is told once. The list item's pointer runs through the repaired key, so
    // it can be followed in the document as it now stands.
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
    // Three characters become one byte, and the search resumes at that byte, which cannot begin
    // another marker. The markers are needed because a raw string literal leaves \xFF as four
    // characters.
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
    // The broken id comes first but still takes the number: the other sample is spelled with a
    // real U+FFFD, and an id that was valid from the start keeps its spelling.
    EXPECT_EQ(at(document, {"state", "samples"}), "{\"smp" + r + "-2\":{},\"smp" + r + "\":{}}");
    EXPECT_EQ(at(document, {"assets"}),
              "{\"smp" + r + "-2\":\"factory:acoustic/a\",\"smp" + r + "\":\"factory:acoustic/b\"}");
    // Both sound ids are broken, so the first in order gets the plain repaired id and the second
    // "-2". Their slots must still name different samples.
    EXPECT_EQ(at(document, {"state", "sounds"}), "{\"s-" + r + "k\":{\"params\":{\"slot\":\"smp" + r +
                                                     "-2\"}},\"s-" + r + "k-2\":{\"params\":{\"slot\":\"smp" + r + "\"}}}");
    EXPECT_EQ(at(document, {"state", "voices"}),
              "{\"v-" + r + "\":{\"sound\":\"s-" + r + "k\"},\"v-" + r + "-2\":{\"sound\":\"s-" + r + "k-2\"}}");
    EXPECT_EQ(at(document, {"state", "macros", "m", "dests"}),
              "{\"v-" + r + "-2:level\":{\"voice\":\"v-" + r + "-2\",\"param\":\"level\"}}");
    EXPECT_EQ(at(document, {"audition", "voices"}), "{\"v-" + r + "\":\"Kick\",\"v-" + r + "-2\":\"Snare\"}");
    EXPECT_EQ(at(document, {"audition", "notes", "1", "voice"}), "\"v-" + r + "-2\"");
    EXPECT_EQ(at(document, {"k" + r}), "1");
    // Keys outside the id sections are kept apart too, at the top and inside a nested object, so
    // neither value is lost.
    EXPECT_EQ(at(document, {"k" + r + "-2"}), "{\"x" + r + "\":true,\"x" + r + "-2\":false}");

    // Just the members that took a number are told as repeated. In the last pair the pointer
    // passes through a parent that was itself renamed.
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
    // An exact count, so the keys in assets and audition that follow a renamed record must not be
    // reported again.
    EXPECT_EQ(std::count_if(said_.begin(), said_.end(), [](const Diagnostic& d) { return d.code == "id-repeated"; }),
              5);

    expectLeftAsItIs(document);
}

// A voice whose id is another's followed by ":x": each key and reference is renamed as the id
// it names whole, never as the shorter id it starts with.
TEST(OpenedText, AnIdThatStartsWithAnotherIsRenamedAsItself) {
    // In "v-kick-…:x:level" the text before the first colon is itself a voice id, so a search that
    // stopped there would rename the key after the wrong voice.
    JsonValue document = parsedJson(R"({"state": {
        "voices": {"v-kick-aaaaaaaaaaaaaaaaaaaa": {}, "v-kick-aaaaaaaaaaaaaaaaaaaa:x": {}},
        "macros": {"m": {"dests": {"v-kick-aaaaaaaaaaaaaaaaaaaa:x:level": {"voice": "v-kick-aaaaaaaaaaaaaaaaaaaa:x"},
                                   "v-kick-aaaaaaaaaaaaaaaaaaaa:level": {"voice": "v-kick-aaaaaaaaaaaaaaaaaaaa"}}}}},
      "audition": {"notes": [{"at": 0, "voice": "v-kick-aaaaaaaaaaaaaaaaaaaa:x"}]}})");
    Diagnostics said_;
    fitOpenedText(document, &said_);
    // Both ids are the same in their first 23 bytes. The first takes that cut, and the second is
    // cut to 21 bytes and given "-2", losing its ":x".
    const std::string first = "v-kick-aaaaaaaaaaaaaaaa", second = "v-kick-aaaaaaaaaaaaaa-2";
    EXPECT_EQ(at(document, {"state", "voices"}), "{\"" + first + "\":{},\"" + second + "\":{}}");
    // The longer id's destination stands first, so a mix-up of the two voices would show in both
    // the key and the voice inside it.
    EXPECT_EQ(at(document, {"state", "macros", "m", "dests"}),
              "{\"" + second + ":level\":{\"voice\":\"" + second + "\"},\"" + first + ":level\":{\"voice\":\"" + first +
                  "\"}}");
    EXPECT_EQ(at(document, {"audition", "notes", "0", "voice"}), "\"" + second + "\"");
    EXPECT_TRUE(said(said_, "id-does-not-fit", "/state/voices/" + second));
}

}  // namespace
}  // namespace tavi::tm
