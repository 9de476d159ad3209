#include "documents/told/file_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "engine/factory/factory_sample_source.h"
#include "storage/json/json_writer.h"
#include "storage/sha256.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project_file_support.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

// A project whose sample, sound and voice keys are "@S", "@N" and "@V" (the voice beside them
// "@W"), each holding a value out of range, with a macro destination of that voice out of range
// and one naming no param of its sound.
constexpr const char* kDocument = R"({
  "kind": "instance", "spec": "1.0", "plugin": "tavimorra", "formatVersion": 1, "scope": "complete",
  "params": {"macro1": 0.25, "macro2": 0, "macro3": 0, "macro4": 0},
  "state": {
    "samples": {"@S": {"order": 0, "name": "Hat", "slices": [1.5], "source": "user"}},
    "sounds": {"@N": {"name": "Kick", "machine": "drum", "params": {"res_decay": 99}},
               "smp": {"name": "Hat", "machine": "sample", "params": {"slot": "@S"}}},
    "voices": {"@V": {"order": 0, "sound": "@N", "gain": 5}, "@W": {"order": 1, "sound": "smp"}},
    "macros": {"macro1": {"name": "Open", "dests": {
      "@V:res_decay": {"voice": "@V", "param": "res_decay", "target": 99},
      "@V:nope": {"voice": "@V", "param": "nope", "target": 1}}}}
  },
  "assets": {"@S": "factory:acoustic/none.wav"}
})";

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The member at a pointer of the file's text: each token unescaped, members by key, items by index.
const JsonValue* memberAt(const JsonValue& root, const std::string& pointer) {
    const JsonValue* at = &root;
    for (std::size_t from = 1; from <= pointer.size() && at != nullptr;) {
        const std::size_t end = std::min(pointer.find('/', from), pointer.size());
        std::string key = pointer.substr(from, end - from);
        replaceAll(key, "~1", "/");
        replaceAll(key, "~0", "~");
        const JsonValue* next = nullptr;
        for (const JsonMember& m : at->members)
            if (m.key == key) next = &m.value;
        if (at->kind == JsonKind::Array && !key.empty() && key.find_first_not_of("0123456789") == std::string::npos &&
            std::stoul(key) < at->items.size())
            next = &at->items[std::stoul(key)];
        at = next;
        from = end + 1;
    }
    return at;
}

// Each place whose keys are ids names a renamed one by the file's key; nothing else changes.
TEST(FileKeys, PointersThroughRenamedMembersTakeTheFilesKeys) {
    FileKeys keys;
    keys.voices = {{"v-fresh", "v-file/long~x"}, {"a:b", std::string("a:b\0", 4)}, {"a", "a-file"}, {"", "empty"}};
    keys.sounds = {{"snd", ""}};
    keys.samples = {{"smp", "smp file"}};
    const std::pair<std::string, std::string> cases[] = {
        {"/state/voices/v-fresh/gain", "/state/voices/v-file~1long~0x/gain"},
        {"/audition/voices/v-fresh", "/audition/voices/v-file~1long~0x"},
        {"/audition/ext/com.tavimorra.steps~11/voices/v-fresh/steps/3/velocity",
         "/audition/ext/com.tavimorra.steps~11/voices/v-file~1long~0x/steps/3/velocity"},
        {"/state/macros/macro2/dests/v-fresh/target", "/state/macros/macro2/dests/v-file~1long~0x/target"},
        {"/state/macros/macro2/dests/a:b:level/target", "/state/macros/macro2/dests/" + std::string("a:b\0", 4) + ":level/target"},
        // The longest id first; an empty id before a ":"; an id whole.
        {"/state/macros/macro2/dests/a:level/target", "/state/macros/macro2/dests/a-file:level/target"},
        {"/state/macros/macro2/dests/:cutoff", "/state/macros/macro2/dests/empty:cutoff"},
        {"/state/macros/macro2/dests/a", "/state/macros/macro2/dests/a-file"},
        {"/state/sounds/snd/params/res_decay", "/state/sounds//params/res_decay"},
        {"/state/samples/smp/slices/0", "/state/samples/smp file/slices/0"},
        {"/assets/smp", "/assets/smp file"},
        // Other sections, other places and ids no member took stay as they are.
        {"/state/samples/v-fresh", "/state/samples/v-fresh"},
        {"/state/voices/v-other/gain", "/state/voices/v-other/gain"},
        {"/state/macros/macro2/dests/v-freshly:level", "/state/macros/macro2/dests/v-freshly:level"},
        {"/audition/notes/0/voice", "/audition/notes/0/voice"},
        {"/meta/v-fresh", "/meta/v-fresh"},
        {"/state/voices", "/state/voices"},
        {"", ""},
    };
    for (const auto& [pointer, filePointer] : cases) {
        Diagnostic word;
        word.pointer = pointer;
        pointAtFileKeys(std::span(&word, 1), keys);
        EXPECT_EQ(word.pointer, filePointer) << pointer;
    }
}

// Every word the open says of a member names one the file has, with the file's own keys, and a
// word about a value it moved quotes what the file holds there, whatever fresh ids the open gave
// the sample, sound and voice that held them.
TEST(FileKeys, WordsAfterAnIdRepairNameTheMembersAsTheFileKeysThem) {
    useEmbeddedFactorySamples();
    struct Case {
        const char* what;
        std::string sample, sound, voice, other;  // the keys as the file has them
        std::vector<std::string> repairs;          // the words of the repairs, first
    };
    const std::string tooLong = "v-a-voice-id-far-too-long-to-hold";
    const std::string fits = " does not fit (23 bytes at most, no NUL); read and saved as ";
    const Case cases[] = {
        {"ids too long",
         "smp-a-sample-id-far-too-long", "s-a-sound-id-far-too-long", tooLong, "v2",
         {"id-does-not-fit /state/samples/smp-a-sample-id-far-too-long The id \"smp-a-sample-id-far-too-long\"" + fits +
              "\"smp-a-sample-id-far-too\"",
          "id-does-not-fit /state/sounds/s-a-sound-id-far-too-long The id \"s-a-sound-id-far-too-long\"" + fits +
              "\"s-a-sound-id-far-too-lo\"",
          "id-does-not-fit /state/voices/" + tooLong + " The id \"" + tooLong + "\"" + fits + "\"v-a-voice-id-far-too-lo\""}},
        {"ids empty", "", "", "", "v2",
         {"id-empty /state/samples/ An empty id; read and saved as \"sample\"",
          "id-empty /state/sounds/ An empty id; read and saved as \"sound\"",
          "id-empty /state/voices/ An empty id; read and saved as \"voice\""}},
        {"ids holding a NUL", std::string("hat\0x", 5), std::string("kick\0x", 6), std::string("v1\0x", 4), "v2",
         {"id-does-not-fit /state/samples/" + std::string("hat\0x", 5) + " The id \"hat\\u0000x\"" + fits + "\"hat\"",
          "id-does-not-fit /state/sounds/" + std::string("kick\0x", 6) + " The id \"kick\\u0000x\"" + fits + "\"kick\"",
          "id-does-not-fit /state/voices/" + std::string("v1\0x", 4) + " The id \"v1\\u0000x\"" + fits + "\"v1\""}},
        // The cut is the other voice's id, and so is the first number after it.
        {"a voice id that, cut, is another's", "hat", "kick", tooLong, "v-a-voice-id-far-too-lo",
         {"id-does-not-fit /state/voices/" + tooLong + " The id \"" + tooLong + "\"" + fits + "\"v-a-voice-id-far-too--2\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = kDocument;
        // Keys before texts: "@V:" starts a destination's key.
        for (const auto& [mark, id] : {std::pair{"@S", c.sample}, std::pair{"@N", c.sound}, std::pair{"@V", c.voice},
                                       std::pair{"@W", c.other}}) {
            const std::string quoted = writeJsonString(id);
            replaceAll(text, "\"" + std::string(mark) + ":", quoted.substr(0, quoted.size() - 1) + ":");
            replaceAll(text, "\"" + std::string(mark) + "\"", quoted);
        }
        testing::OpenedRecords opened;
        opened.ok = loadProjectBytes(std::vector<std::uint8_t>(text.begin(), text.end()), *opened.project, opened.pool,
                                     &opened.error, &opened.diagnostics);
        ASSERT_TRUE(opened.ok) << opened.error;

        const std::string sample = escapeJsonPointer(c.sample), sound = escapeJsonPointer(c.sound),
                          voice = escapeJsonPointer(c.voice);
        std::vector<std::string> expected = c.repairs;
        const std::vector<std::string> moved = {
            "out-of-range /state/samples/" + sample + "/slices/0 Out of range (1.5); played and saved as 1",
            "unknown-macro-dest /state/macros/macro1/dests/" + voice +
                ":nope No such voice and param in this kit; kept but not applied",
            "missing-factory-sample /assets/" + c.sample +
                " This build has no bundled sample \"acoustic/none.wav\"; the sample plays silent",
            "out-of-range /state/sounds/" + sound + "/params/res_decay Out of range (99); played and saved as 4",
            "out-of-range /state/voices/" + voice + "/gain Out of range (5); played and saved as 2",
            "out-of-range /state/macros/macro1/dests/" + voice + ":res_decay/target Out of range (99); played and saved as 4",
        };
        expected.insert(expected.end(), moved.begin(), moved.end());
        std::vector<std::string> told;
        for (const Diagnostic& d : opened.diagnostics) told.push_back(d.code + " " + d.pointer + " " + d.message);
        EXPECT_EQ(told, expected);

        const JsonValue file = parsedJson(text);
        for (const Diagnostic& d : opened.diagnostics) {
            const JsonValue* there = memberAt(file, d.pointer);
            EXPECT_NE(there, nullptr) << d.pointer << ": " << d.message;
            const std::size_t quote = d.message.find(" (");
            if (there != nullptr && d.code == "out-of-range") {
                EXPECT_EQ(d.message.substr(quote + 2, d.message.find(')') - quote - 2), writeJson(*there)) << d.pointer;
            }
        }
    }
}

// A refused open names the members as the file keys them too.
TEST(FileKeys, ARefusalNamesTheMembersAsTheFileKeysThem) {
    const std::string text = R"({"kind": "instance", "plugin": "tavimorra", "formatVersion": 1, "spec": "1.0",
      "state": {"voices": {"v-a-voice-id-far-too-long-to-hold": {"sound": "s-none"}}}})";
    testing::OpenedRecords opened;
    EXPECT_FALSE(loadProjectBytes(std::vector<std::uint8_t>(text.begin(), text.end()), *opened.project, opened.pool,
                                  &opened.error, &opened.diagnostics));
    EXPECT_EQ(opened.error,
              "The id \"v-a-voice-id-far-too-long-to-hold\" does not fit (23 bytes at most, no NUL); read and saved as "
              "\"v-a-voice-id-far-too-lo\" (/state/voices/v-a-voice-id-far-too-long-to-hold); The voice's sound is not "
              "in this document or did not load; the voice is kept but not loaded "
              "(/state/voices/v-a-voice-id-far-too-long-to-hold/sound); The document has no voice this build can load "
              "(/state/voices)");
}

// The word about a slot whose audio cannot be read names the file's key, and the slot's record
// points where that word does, so the editor tells it once, slot by slot.
TEST(FileKeys, AnUnreadableSampleOfARepairedIdPointsWhereItsWordDoes) {
    const std::string key = "smp-a-sample-id-far-too-long";
    const testing::Bytes wav = testing::testWav(3);
    const std::string asset = "assets/" + sha256Hex(wav.data(), wav.size());
    const std::string document = R"({"kind": "instance", "spec": "1.0", "plugin": "tavimorra", "formatVersion": 1,
      "state": {"samples": {")" + key + R"(": {"order": 0, "name": "Hat", "source": "user"}},
                "sounds": {"smp": {"name": "Hat", "machine": "sample", "params": {"slot": ")" + key + R"("}}},
                "voices": {"v1": {"order": 0, "sound": "smp"}}},
      "assets": {")" + key + R"(": "asset:)" + asset.substr(7) + R"("}})";
    testing::Bytes zip = testing::zipOf({{"instance.json", testing::Bytes(document.begin(), document.end())}, {asset, wav}});
    testing::flipChecksum(zip, asset);
    testing::OpenedRecords opened;
    opened.ok = loadProjectBytes(zip, *opened.project, opened.pool, &opened.error, &opened.diagnostics);
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_EQ(opened.pool.unreadableSamples.size(), 1u);
    EXPECT_EQ(opened.pool.unreadableSamples[0].toldAt, "/assets/" + key);
    int words = 0;
    for (const Diagnostic& d : opened.diagnostics) words += d.pointer == "/assets/" + key;
    EXPECT_EQ(words, 1);
}

}  // namespace
}  // namespace tavi::tm
