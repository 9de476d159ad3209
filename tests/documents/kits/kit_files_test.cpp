#include "documents/state/json_pointer.h"
#include "documents/kits/kit_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "documents/kits/builtin_kits.h"
#include "documents/project/kept_document.h"
#include "documents/state/project_state.h"
#include "engine/model/copy_bounded.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"
#include "tests/documents/kit_test_support.h"
#include "tests/documents/project_file_support.h"
#include "tests/storage/strict_json.h"

namespace tavi {
namespace {

using kit_test::freshFolder;
using kit_test::parserMessage;
using kit_test::writeFile;

// Saves the kit at `path` and gives back the file's text.
std::string savedKitText(const tm::Part& kit, const std::filesystem::path& path) {
  EXPECT_TRUE(tm::saveKitFile(path.string(), kit, nullptr));
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Loads the kit file into `part` and gives back what the load said, one line a word: code,
// pointer and message.
std::vector<std::string> loadTelling(const std::filesystem::path& path, tm::Part& part) {
  std::string error;
  tm::Diagnostics said;
  EXPECT_TRUE(tm::loadKitFile(path.string(), &part, &error, &said)) << error;
  std::vector<std::string> told;
  for (const tm::Diagnostic& d : said) told.push_back(d.code + " " + d.pointer + " " + d.message);
  return told;
}

TEST(KitFiles, EveryBuiltinKitSurvivesASaveAndALoad) {
  const auto folder = freshFolder("round-trip");
  for (int k = 0; k < tm::factoryKitCount(); ++k) {
    const tm::Part kit = tm::buildFactoryKit(k);
    SCOPED_TRACE(kit.kitName);
    const std::string path = (folder / (std::to_string(k) + ".kit.tavi")).string();
    std::string error;
    ASSERT_TRUE(tm::saveKitFile(path, kit, &error)) << error;
    tm::Part loaded{};
    ASSERT_TRUE(tm::loadKitRef(path, &loaded, &error)) << error;
    kit_test::expectSameKit(loaded, kit_test::withoutGroove(kit));
  }
}

TEST(KitFiles, ASavedKitCarriesNoGroove) {
  const auto folder = freshFolder("no-groove");
  tm::Part part = tm::buildFactoryKit(1);
  part.tracks[7].steps[3].on = 1;  // beyond the tracks in use too
  part.tracks[0].steps[0].lockCount = 1;
  const std::string path = (folder / "groove.kit.tavi").string();
  ASSERT_TRUE(tm::saveKitFile(path, part, nullptr));

  tm::Part loaded = tm::buildFactoryKit(0);
  ASSERT_TRUE(tm::loadKitFile(path, &loaded, nullptr));
  for (const tm::Track& track : loaded.tracks) {
    for (const tm::Step& step : track.steps) {
      EXPECT_EQ(step.on, 0);
      EXPECT_EQ(step.lockCount, 0);
      EXPECT_EQ(step.velocity, 100);
    }
  }
}

TEST(KitFiles, BuiltinReferences) {
  struct Case {
    const char* ref;
    int kit;  // -1: the reference fails
  };
  const Case cases[] = {
      {"builtin:0", 0},  {"builtin:8", 8},  {"builtin:007", 7},         {"builtin:9", -1},
      {"builtin:", -1},  {"builtin:-1", -1}, {"builtin:1x", -1},        {"builtin:0000000001", -1},
      {"builtin: 1", -1}, {"builtin:99999999999999", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    tm::Part part{};
    part.bpm = 33.0f;
    std::string error;
    const bool ok = tm::loadKitRef(c.ref, &part, &error);
    EXPECT_EQ(ok, c.kit >= 0);
    if (c.kit >= 0) {
      EXPECT_STREQ(part.kitName, tm::buildFactoryKit(c.kit).kitName);
    } else {
      EXPECT_EQ(error, std::string("no such built-in kit: ") + c.ref);
      EXPECT_EQ(part.bpm, 33.0f);
    }
  }
}

// A minimal instance document of another shape, for the failure cases.
std::string instanceText(const std::string& pluginMember) {
  return R"({"kind": "instance", "spec": "1.0", )" + pluginMember + R"("formatVersion": 1, "state": {}})";
}

// A refusal says why: the reader's own text, or that the file is a project's package.
TEST(KitFiles, LoadFailuresGiveTheReadersText) {
  const auto folder = freshFolder("failures");
  const std::string legacyKit = R"({"patterns": [{"kit": {"sounds": [{"machine": "karplus"}]}}]})";
  struct Case {
    const char* file;
    std::string bytes;
    std::string error;
  };
  const std::string truncated = R"({"kind": "instance", "plugin": "tav)";
  const tm::testing::Bytes package =
      tm::testing::zipOf({{"instance.json", tm::testing::bytesOf(instanceText("")), true}});
  const Case cases[] = {
      {"project.kit.tavi", std::string(package.begin(), package.end()),
       "The file is a project package, not a kit: open it as a project"},
      {"text.kit.tavi", "not json at all", parserMessage("not json at all")},
      {"empty.kit.tavi", "", parserMessage("")},
      {"truncated.kit.tavi", truncated, parserMessage(truncated)},
      {"other.kit.tavi", instanceText(R"("plugin": "someone-else", )"),
       "This document is for \"someone-else\", not Tavimorra"},
      {"noplugin.kit.tavi", instanceText(""), "An instance names its plugin"},
      {"root.kit.tavi", "[1, 2]", "root is not an object"},
      {"legacy.kit.tavi", legacyKit,
       "pattern 0: sound 0 (\"\") uses unknown machine \"karplus\": Karplus is a Drum resonator: res_type = "
       "String. Note String is driven, so it needs an exciter and an opened bleed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = folder / c.file;
    writeFile(path, c.bytes);
    tm::Part part{};
    part.bpm = 33.0f;
    std::string error;
    EXPECT_FALSE(tm::loadKitFile(path.string(), &part, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(part.bpm, 33.0f);
  }

  std::string error;
  const std::string missing = (folder / "missing.kit.tavi").string();
  EXPECT_FALSE(tm::loadKitRef(missing, nullptr, &error));
  EXPECT_EQ(error, "cannot open " + missing);
}

TEST(KitFiles, ByteOrderMarkAndLegacyKits) {
  const auto folder = freshFolder("forms");
  const tm::Part kit = tm::buildFactoryKit(2);
  const std::string bytes = savedKitText(kit, folder / "plain.kit.tavi");
  const auto marked = folder / "marked.kit.tavi";
  writeFile(marked, "\xEF\xBB\xBF" + bytes);
  tm::Part part{};
  std::string error;
  ASSERT_TRUE(tm::loadKitFile(marked.string(), &part, &error)) << error;
  kit_test::expectSameKit(part, kit_test::withoutGroove(kit));

  // A legacy kit of 100,000 tracks: eight are read, and at most eight are in use.
  std::string tracks;
  for (int t = 0; t < 100000; ++t) tracks += R"({"soundIndex": 0, "steps": [{"i": 1}]},)";
  tracks.pop_back();
  const auto legacy = folder / "many.tvk";
  writeFile(legacy, R"({"patterns": [{"numTracks": 100000, "kit": {"name": "Many", "sounds": [{}]}, "tracks": [)" +
                        tracks + "]}]}");
  ASSERT_TRUE(tm::loadKitFile(legacy.string(), &part, &error)) << error;
  EXPECT_STREQ(part.kitName, "Many");
  EXPECT_EQ(part.numTracks, 8);
  EXPECT_EQ(part.tracks[7].steps[1].on, 1);

  // Values an older kit gives outside their range are told as its file spells them, as an older
  // project's are.
  const auto outside = folder / "outside.tvk";
  writeFile(outside, R"({"patterns": [{"numTracks": 1, "kit": {"sounds": [{}]},)"
                     R"( "tracks": [{"soundIndex": 0, "gain": -Infinity, "pan": 1e39}]}]})");
  const std::vector<std::string> told = loadTelling(outside, part);
  for (const char* line : {"out-of-range /patterns/0/tracks/0/gain Not a finite number (-Infinity); played and saved as 0",
                           "out-of-range /patterns/0/tracks/0/pan Out of range (1e39); played and saved as 1"})
    EXPECT_NE(std::find(told.begin(), told.end(), line), told.end()) << ::testing::PrintToString(told);
}

// A kit written by another program, with a name that is not UTF-8 and a voice id longer than a
// track holds: the load says so and takes a fitting id, and the kit saves as JSON.
TEST(KitFiles, TextThatIsNotUtf8AndIdsThatDoNotFitLoadAndSaveAsJson) {
  const auto folder = freshFolder("fitted");
  const tm::Part kit = tm::buildFactoryKit(0);
  const auto path = folder / "other.kit.tavi";
  std::string text = savedKitText(kit, path);
  const std::string name = "\"name\": \"" + std::string(kit.kitName) + "\"";
  ASSERT_NE(text.find(name), std::string::npos);
  text.replace(text.find(name), name.size(), "\"name\": \"Kit \xFF\"");
  // The voice's id wherever it is named: its key, the macros' destinations.
  const std::string id = std::string(kit.tracks[0].id), longId = "v-a-voice-with-a-long-long-name";
  for (const char* end : {"\"", ":"})
    for (std::size_t at = text.find("\"" + id + end); at != std::string::npos; at = text.find("\"" + id + end, at))
      text.replace(at + 1, id.size(), longId);
  // And its gain past its end, told at the voice as the file keys it.
  const std::size_t gain = text.find("\"gain\": ", text.find("\"" + longId + "\": {"));
  ASSERT_NE(gain, std::string::npos);
  text.replace(gain + 8, text.find_first_of(",\n}", gain + 8) - gain - 8, "5");
  writeFile(path, text);

  tm::Part part{};
  std::string error;
  tm::Diagnostics said;
  ASSERT_TRUE(tm::loadKitFile(path.string(), &part, &error, &said)) << error;
  EXPECT_STREQ(part.kitName, "Kit \xEF\xBF\xBD");
  EXPECT_STREQ(part.tracks[0].id, "v-a-voice-with-a-long-l");
  EXPECT_EQ(part.numTracks, kit.numTracks);
  std::vector<std::string> codes;
  for (const tm::Diagnostic& d : said) codes.push_back(d.code + " " + d.pointer);
  EXPECT_EQ(codes, (std::vector<std::string>{"not-utf8 /meta/name", "id-does-not-fit /state/voices/v-a-voice-with-a-long-long-name",
                                             "out-of-range /state/voices/v-a-voice-with-a-long-long-name/gain"}));

  EXPECT_EQ(tm::testing::StrictJson::check(savedKitText(part, folder / "saved.kit.tavi")), "");
}

// A kit is saved from the part it was loaded into, so its file keeps only what the part holds:
// the load names each member the next save of the kit will not keep.
TEST(KitFiles, TheLoadTellsWhatASaveOfTheKitWillNotKeep) {
  const auto folder = freshFolder("not-kept");
  const tm::Part kit = tm::buildFactoryKit(0);
  const auto path = folder / "edited.kit.tavi";
  tm::JsonValue document;
  {
    const std::string text = savedKitText(kit, path);
    tm::JsonParser parser(text);
    std::string message;
    ASSERT_TRUE(tm::parseJsonDocument(parser, document, message)) << message;
  }
  const std::string sound = kit.sounds[static_cast<std::size_t>(kit.tracks[0].soundIndex)].id;
  const std::string voice = kit.tracks[0].id;
  tm::JsonValue* sounds = tm::findJsonMember(*tm::findJsonMember(document, "state"), "sounds");
  tm::JsonValue* voices = tm::findJsonMember(*tm::findJsonMember(document, "state"), "voices");
  tm::JsonValue& kick = *tm::findJsonMember(*sounds, sound);
  tm::setJsonMember(document, "future", tm::makeJsonStringCopy("later"));
  tm::setJsonMember(kick, "wobble", tm::makeJsonNumber(1));
  tm::setJsonMember(kick, "name", tm::makeJsonStringCopy(std::string("Kick\0 F", 7)));
  tm::setJsonMember(*tm::findJsonMember(kick, "params"), "fm_fb", tm::makeJsonNumber(0.5));
  tm::setJsonMember(*tm::findJsonMember(*voices, voice), "lfos", tm::makeJsonStringCopy("slow"));
  // A version that rounds to the one a kit's save leaves unwritten.
  tm::JsonValue version = tm::makeJsonObject();
  tm::setJsonMember(version, "version", tm::makeJsonNumber(0.6));
  tm::setJsonMember(*tm::findJsonMember(document, "state"), "kit", std::move(version));
  writeFile(path, tm::toPrettyJson(document));

  tm::Part part{};
  const std::vector<std::string> told = loadTelling(path, part);
  const std::string soundAt = "/state/sounds/" + sound, voiceAt = "/state/voices/" + voice;
  // The name cut at its NUL is told once, by the words that say the save keeps "Kick".
  EXPECT_EQ(told, (std::vector<std::string>{
                      "text-does-not-fit " + soundAt + "/name " +
                          "The name \"Kick\\u0000 F\" does not fit (47 bytes at most, no NUL); read and saved as "
                          "\"Kick\"",
                      "unknown-param " + soundAt + "/params/fm_fb " +
                          "Unknown parameter, not applied; a save of the kit will not keep it",
                      "out-of-range /state/kit/version Not a whole number (0.6); played as 1; a save of the kit will "
                      "not keep it",
                      "kit-not-kept " + soundAt + "/wobble Not used by this build; a save of the kit will not keep it",
                      "kit-not-kept " + voiceAt + "/lfos Not used by this build; a save of the kit will not keep it",
                      "kit-not-kept /state/kit Read with its members as told; a save of the kit will not keep it",
                      "kit-not-kept /future Not used by this build; a save of the kit will not keep it",
                  }));

  // What the load named is gone from the save, and the saved kit loads without a word.
  const auto saved = folder / "saved.kit.tavi";
  const std::string text = savedKitText(part, saved);
  for (const char* gone : {"future", "wobble", "fm_fb", "slow", "\\u0000"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  EXPECT_EQ(loadTelling(saved, part), std::vector<std::string>{});
}

// What a load says the save writes is what the kit's save holds, or it says that the save will
// not keep it; and a member this build uses is never told as unused. A kit's samples name its
// slots but a kit's save keeps slot numbers only; a groove of plain notes takes the voices' swing
// over, but a kit's save keeps the voices and not the groove, so a voice the groove does not swing
// keeps its own.
TEST(KitFiles, TheLoadSaysWhatTheKitSaveHolds) {
  const auto folder = freshFolder("kit-save-holds");
  const std::string head =
      R"({"kind": "instance", "spec": "1.0", "plugin": "tavimorra", "formatVersion": 1, "meta": {"name": "K"}, )";
  const std::string bass =
      R"("state": {"sounds": {"s-bass": {"name": "Bass", "machine": "drum"}}, "voices": {"v-bass": {"order": 0, "sound": "s-bass", "swing": 60}}}, )";
  const std::string notesOnly = R"("audition": {"kind": "clip", "notes": []}})";
  const std::string swungByTheGroove =
      R"("audition": {"kind": "clip", "extensions": ["com.orvandell.voices/1"], "notes": [], "swing": [{"bar": 0, "grid": "1/16", "amount": 0.525, "voice": "v-bass"}]}})";
  const auto swung = [](const std::string& entry) {
    return R"("audition": {"kind": "clip", "extensions": ["com.orvandell.voices/1"], "notes": [], "swing": [{"bar": 0, "grid": "1/16", )" +
           entry + "}]}}";
  };
  const std::string spec = "spec-missing /audition/spec No spec version, read as 1.0";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> told;
    const char* pointer;  // a member of the kit's save
    const char* saved;    // its value there, as compact JSON
    float swing;          // track 0's swing once loaded
  };
  const Case cases[] = {
      {"samples",
       head + R"("state": {"sounds": {"s-a": {"name": "A", "machine": "sample", "params": {"slot": 0}}}, "voices": {"v-a": {"order": 0, "sound": "s-a"}}, "samples": {"smp-a": {"order": 0, "name": "a.wav"}}}})",
       {"missing-asset /assets/smp-a The sample has no audio in the document; it plays silent",
        "number-for-name /state/sounds/s-a/params/slot A number where a name is written (0); played as \"smp-a\"; a "
        "save of the kit writes 0",
        "kit-not-kept /state/samples Used when the kit loads; a save of the kit will not keep it"},
       "/state/sounds/s-a/params/slot", "0", -1.0f},
      {"a groove of no notes", head + bass + notesOnly, {spec}, "/state/voices/v-bass/swing", "60", 60.0f},
      {"declared and of no notes", head + R"("extensions": ["com.orvandell.audition/1"], )" + bass + notesOnly,
       {spec, "kit-not-kept /extensions Used when the kit loads; a save of the kit will not keep it"},
       "/state/voices/v-bass/swing", "60", 60.0f},
      {"a groove that swings the voice", head + bass + swungByTheGroove,
       {spec,
        "voice-swing-replaced /state/voices/v-bass/swing Replaced by the swing the audition gives the voice (60); "
        "played and saved as 55"},
       "/state/voices/v-bass/swing", "55", 55.0f},
      // A swing past the range is told at the entry that gives it; a kit keeps no groove.
      {"a groove that swings the voice too far", head + bass + swung(R"("voice": "v-bass", "amount": 0.7)"),
       {spec, "out-of-range /audition/swing/0/amount Out of range (0.7); played as 0.65; a save of the kit will not keep it",
        "voice-swing-replaced /state/voices/v-bass/swing Replaced by the swing the audition gives the voice (60); "
        "played and saved as 80"},
       "/state/voices/v-bass/swing", "80", 80.0f},
      // The members decide what a destination moves; the kit's save writes it under their key.
      {"a destination keyed by another voice",
       head + R"("state": {"sounds": {"s-bass": {"name": "Bass", "machine": "drum"}}, "voices": {"v-bass": {"order": 0, "sound": "s-bass", "swing": 60}}, "macros": {"macro1": {"name": "M", "dests": {"v-snare:res_tune": {"voice": "v-bass", "param": "res_tune", "target": 60}}}}}})",
       {"macro-dest-key /state/macros/macro1/dests/v-snare:res_tune The key names another voice or param than the "
        "destination's members; played as they say; a save writes the key \"v-bass:res_tune\""},
       "/state/macros/macro1/dests/v-bass:res_tune/target", "60", 60.0f},
      {"a groove that swings the whole kit too far", head + bass + swung(R"("amount": 0.7)"),
       {spec, "out-of-range /audition/swing/0/amount Out of range (0.7); played as 0.65; a save of the kit will not keep it"},
       "/state/voices/v-bass/swing", "60", 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = folder / "kit.kit.tavi";
    writeFile(path, c.text);
    tm::Part part{};
    EXPECT_EQ(loadTelling(path, part), c.told);
    EXPECT_EQ(part.tracks[0].swing, c.swing);

    const std::string text = savedKitText(part, folder / "saved.kit.tavi");
    tm::JsonParser parser(text);
    tm::JsonValue saved;
    std::string message;
    ASSERT_TRUE(tm::parseJsonDocument(parser, saved, message)) << message;
    const tm::JsonValue* at = tm::valueAtPointer(saved, c.pointer);
    ASSERT_NE(at, nullptr) << text;
    EXPECT_EQ(tm::writeJson(*at), c.saved);
    EXPECT_EQ(tm::findJsonMember(*tm::findJsonMember(saved, "state"), "samples"), nullptr);
  }
}

TEST(KitFiles, SaveFailuresLeaveNoHalfWrittenKit) {
  const auto folder = freshFolder("save-failures");
  const tm::Part kit = tm::buildFactoryKit(0);
  std::string error;

  const std::string inMissingFolder = (folder / "nowhere" / "a.kit.tavi").string();
  EXPECT_FALSE(tm::saveKitFile(inMissingFolder, kit, &error));
  EXPECT_EQ(error, "cannot open " + inMissingFolder + " for writing");

  const auto directory = folder / "x.kit.tavi";
  std::filesystem::create_directories(directory / "inside");
  EXPECT_FALSE(tm::saveKitFile(directory.string(), kit, &error));
  EXPECT_EQ(error, "cannot open " + directory.string() + " for writing");
  EXPECT_TRUE(std::filesystem::is_directory(directory / "inside"));

  // Saving over a kit replaces it whole; no temporary file stays behind.
  const auto path = folder / "over.kit.tavi";
  writeFile(path, std::string(200000, ' '));
  ASSERT_TRUE(tm::saveKitFile(path.string(), kit, &error)) << error;
  tm::Part loaded{};
  ASSERT_TRUE(tm::loadKitFile(path.string(), &loaded, &error)) << error;
  EXPECT_STREQ(loaded.kitName, "Crushed Techno");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);

  // A kit reached through a link is saved where the link points; the link stays.
  const auto link = folder / "linked.kit.tavi";
  std::filesystem::create_symlink(path.filename(), link);
  ASSERT_TRUE(tm::saveKitFile(link.string(), tm::buildFactoryKit(2), &error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ASSERT_TRUE(tm::loadKitFile(path.string(), &loaded, &error)) << error;
  EXPECT_STREQ(loaded.kitName, "Lo-fi Hip-hop");
}

TEST(KitFiles, Delete) {
  const auto folder = freshFolder("delete");
  const auto path = folder / "gone.kit.tavi";
  writeFile(path, "{}");
  std::string error;
  EXPECT_TRUE(tm::deleteKitFile(path.string(), &error));
  EXPECT_FALSE(std::filesystem::exists(path));

  EXPECT_FALSE(tm::deleteKitFile(path.string(), &error));
  EXPECT_EQ(error, "cannot delete " + path.string());

  std::filesystem::create_directories(folder / "full" / "inner");
  EXPECT_FALSE(tm::deleteKitFile((folder / "full").string(), &error));
  EXPECT_TRUE(error.starts_with("cannot delete " + (folder / "full").string() + ": ")) << error;
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

void setParam(tm::Sound& sound, const char* id, float value) {
  const int index = tm::paramIndexById(sound.machine, id);
  ASSERT_GE(index, 0) << id;
  sound.params[static_cast<std::size_t>(index)] = value;
}

TEST(KitFiles, TheSlotsEachSoundOfTheTracksInUsePlays) {
  tm::Part part{};
  part.numTracks = 6;
  const auto sound = [&](int i, tm::MachineKind kind, const char* name) -> tm::Sound& {
    tm::Sound& s = part.sounds[static_cast<std::size_t>(i)];
    tm::resetSound(s, kind);
    tm::copyBounded(s.name, name, sizeof s.name);
    return s;
  };
  setParam(sound(0, tm::MachineKind::Sample, "Snare"), "slot", 38.0f);
  tm::Sound& layered = sound(1, tm::MachineKind::Granular, "Pad");
  layered.layers.zoneCount = 3;
  layered.layers.slot = {41, 40, 41};
  tm::Sound& drum = sound(2, tm::MachineKind::Drum, "");  // nameless
  setParam(drum, "exc1_type", 4.0f);  // a recorded hit
  setParam(drum, "exc1_aux1", 45.0f / 63.0f);
  setParam(drum, "res_type", 4.0f);   // and a recorded body
  setParam(drum, "res_aux1", 46.0f / 63.0f);
  sound(3, tm::MachineKind::Va, "Lead");             // plays no slot
  setParam(sound(4, tm::MachineKind::Drum, "Kick"), "exc1_type", 1.0f);  // synthesised: none
  setParam(sound(5, tm::MachineKind::Sample, "Unused"), "slot", 50.0f);  // on a track past those in use
  const int plays[] = {0, 1, 2, 3, 4, 0, 5};  // the snare on two tracks
  for (std::size_t t = 0; t < std::size(plays); ++t) part.tracks[t].soundIndex = static_cast<std::int8_t>(plays[t]);

  std::vector<std::pair<std::string, std::vector<int>>> seen;
  for (const tm::KitSoundSlots& s : tm::kitSoundSlots(part)) seen.emplace_back(s.name, s.slots);
  const std::vector<std::pair<std::string, std::vector<int>>> expected = {
      {"Snare", {38}}, {"Pad", {40, 41}}, {"Track 3", {45, 46}}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tavi
