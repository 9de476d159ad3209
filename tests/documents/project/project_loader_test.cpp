#include "documents/project/kept_document.h"
#include "documents/project/kept_document.h"
#include "documents/project/project_loader.h"
#include "documents/state/json_pointer.h"
#include "documents/state/project_state.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "clip/audition_reader.h"
#include "clip/notes_fingerprint.h"
#include "documents/project/package.h"
#include "documents/project/project_writer.h"
#include "documents/project/slot_audio.h"
#include "documents/project/unreadable_samples.h"
#include "documents/state/fnv1a_bytes.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/demo_project.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/samples/sample_loading.h"
#include "storage/deflate/deflate.h"
#include "storage/file_io.h"
#include "storage/json/json_writer.h"
#include "storage/sha256.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_reader.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project_compare.h"
#include "tests/documents/project_file_support.h"
#include "tests/documents/project_generator.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::parseBytes;
using testing::TempFolder;
using testing::testWav;
using testing::textOf;
using testing::writeFileBytes;
using testing::zipOf;

std::string assetHash(const Bytes& b) { return sha256Hex(b.data(), b.size()); }

// A project open into fresh records, as the editor does it.
using Opened = testing::OpenedRecords;

Opened openBytes(const Bytes& bytes, std::uint64_t currentSeed = 0) {
    Opened o;
    o.project->seed = currentSeed;
    o.ok = loadProjectBytes(bytes, *o.project, o.pool, &o.error, &o.diagnostics);
    return o;
}

// The last diagnostic with the code: the document reader may have used it before.
const Diagnostic* findDiagnostic(const Diagnostics& list, const std::string& code) {
    for (auto d = list.rbegin(); d != list.rend(); ++d)
        if (d->code == code) return &*d;
    return nullptr;
}

std::vector<ZipEntry> archiveEntries(const Bytes& archive) {
    ZipReadResult result = readZip(archive.data(), archive.size(), nullptr, kProjectZipLimits);
    EXPECT_TRUE(result.ok);
    return result.entries;
}

// The bytes of a saved package's first entry, its instance document; a failure, not a crash,
// when the package reads back without entries.
Bytes firstEntryOf(const Bytes& archive) {
    std::vector<ZipEntry> entries = archiveEntries(archive);
    if (entries.empty()) {
        ADD_FAILURE() << "the package reads back without entries";
        return {};
    }
    return std::move(entries[0].data);
}

// The demo groove and one user sample "Hat" of test audio; no factory samples.
struct HatProject {
    std::unique_ptr<Project> project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    Bytes wav = testWav(3);
    HatProject() {
        project->seed = 42;
        project->slotCount = 1;
        copyToField(project->slots[0].name, "Hat");
        EXPECT_TRUE(loadSlotFromWavBytes(pool, 0, wav));
    }
    Bytes save() const { return serialiseProjectPackage(*project, pool); }
    // The saved instance document, for tests that change it.
    JsonValue document() const { return parseBytes(firstEntryOf(save())); }
};

Bytes packageOf(const JsonValue& document, std::vector<ZipEntry> more = {}) {
    const std::string text = writeJson(document);
    more.insert(more.begin(), ZipEntry{"instance.json", bytesOf(text), true});
    return zipOf(more);
}

Bytes jsonBytes(const JsonValue& document) { return bytesOf(toPrettyJson(document)); }

// Sets the declared unpacked size of an entry in its local header and central record.
void declareSize(Bytes& zip, const std::string& name, std::uint32_t size) {
    for (std::size_t p = 0; p + 46 <= zip.size(); ++p) {
        const std::uint32_t signature = readU32LE(zip.data(), p);
        const bool central = signature == zip_signature::CentralRecord;
        if (!central && signature != zip_signature::LocalHeader) continue;
        const std::size_t nameAt = p + (central ? 46 : 30);
        const std::uint16_t nameLength = readU16LE(zip.data(), p + (central ? 28 : 26));
        if (nameLength != name.size() || std::memcmp(zip.data() + nameAt, name.data(), name.size()) != 0) continue;
        const std::size_t at = p + (central ? 24 : 22);
        for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    }
}

// A package whose first `slots` sample slots all name one asset holding `wav`. The project is
// saved with a small stand-in, whose hash is then swapped for the asset's.
Bytes sharedAssetPackage(const Bytes& wav, std::size_t slots) {
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    const Bytes standIn = testWav(5);
    for (std::size_t i = 0; i < slots; ++i) {
        project->slots[i] = SampleSlot{};
        copyToField(project->slots[i].name, "Shared " + std::to_string(i));
        EXPECT_TRUE(loadSlotFromWavBytes(pool, static_cast<std::int32_t>(i), standIn));
    }
    project->slotCount = static_cast<std::uint8_t>(slots);
    project->seed = 1;
    std::string document = textOf(firstEntryOf(serialiseProjectPackage(*project, pool)));
    const std::string from = assetHash(standIn), to = assetHash(wav);
    for (std::size_t at = document.find(from); at != std::string::npos; at = document.find(from, at))
        document.replace(at, from.size(), to);
    return zipOf({{"instance.json", bytesOf(document), true}, {"assets/" + to, wav, false}});
}

class ProjectLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useEmbeddedFactorySamples(); }
};

TEST_F(ProjectLoad, DemoWithFactorySamplesRoundTripsAsPlainJson) {
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    loadFactorySamples(*project, pool);
    const Bytes first = serialiseProjectPackage(*project, pool);
    ASSERT_EQ(first[0], '{');

    Opened o = openBytes(first);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_TRUE(o.diagnostics.empty()) << testing::textOf(bytesOf(joinDiagnosticMessages(o.diagnostics)));
    ASSERT_EQ(o.project->slotCount, project->slotCount);
    for (std::size_t i = 0; i < o.project->slotCount; ++i) {
        ASSERT_TRUE(o.pool.samples[i]);
        EXPECT_GT(o.pool.samples[i]->frames, 0) << i;
        EXPECT_EQ(o.pool.samples[i]->fileBytes, pool.samples[i]->fileBytes) << i;
    }
    EXPECT_EQ(serialiseProjectPackage(*o.project, o.pool), first);
}

TEST_F(ProjectLoad, RandomProjectsWithUserAudioRoundTrip) {
    const std::vector<Bytes> audio = {testWav(1), testWav(2, 100, true), testWav(3), testWav(4, 50, true)};
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testing::ProjectGenerator generator(seed);
        std::vector<std::string> unusedRefs;
        std::unique_ptr<Project> project = generator.make(unusedRefs);
        SamplePool pool;
        std::set<std::string> distinct;
        for (std::size_t s = 0; s < project->slotCount; s += 2) {
            project->slots[s].factoryKey[0] = '\0';
            const Bytes& wav = audio[(s / 2 + seed) % audio.size()];
            ASSERT_TRUE(loadSlotFromWavBytes(pool, static_cast<std::int32_t>(s), wav));
            distinct.insert(assetHash(wav));
        }

        const Bytes first = serialiseProjectPackage(*project, pool);
        ASSERT_FALSE(first.empty());
        if (distinct.empty()) {
            EXPECT_EQ(first[0], '{');
        } else {
            const std::vector<ZipEntry> entries = archiveEntries(first);
            ASSERT_EQ(entries.size(), 1 + distinct.size());
            for (std::size_t i = 1; i < entries.size(); ++i)
                EXPECT_TRUE(distinct.count(entries[i].name.substr(7))) << entries[i].name;
        }

        Opened o = openBytes(first);
        ASSERT_TRUE(o.ok) << o.error;
        if (project->seed == 0) project->seed = o.project->seed;
        EXPECT_NE(o.project->seed, 0u);
        testing::expectSameProject(*o.project, *project);
        for (std::size_t s = 0; s < project->slotCount; ++s) {
            ASSERT_LT(s, o.pool.samples.size());
            const Bytes expected = s % 2 == 0 ? pool.samples[s]->fileBytes : Bytes();
            EXPECT_EQ(o.pool.samples[s]->fileBytes, expected) << "slot " << s;
        }
        EXPECT_EQ(serialiseProjectPackage(*o.project, o.pool), first);
    }
}

TEST_F(ProjectLoad, OurPackagesPassUnzipAndAssetsAreTheirHash) {
    HatProject hat;
    hat.project->slotCount = 2;
    copyToField(hat.project->slots[1].name, "Ride");
    ASSERT_TRUE(loadSlotFromWavBytes(hat.pool, 1, testWav(9, 300, true)));
    TempFolder folder;
    const std::string path = folder.file("p.project.tavi");
    ASSERT_TRUE(writeProjectFile(path, *hat.project, hat.pool));
    ASSERT_EQ(testing::run("unzip -tqq '" + path + "' > /dev/null"), 0);
    ASSERT_EQ(testing::run("cd '" + folder.path().string() + "' && unzip -qq p.project.tavi -d out"), 0);

    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "out" / "assets")) {
        const std::string command = "sha256sum '" + entry.path().string() + "'";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char digest[65] = {};
        ASSERT_EQ(std::fread(digest, 1, 64, pipe), 64u);
        ::pclose(pipe);
        EXPECT_EQ(std::string(digest), entry.path().filename().string());
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST_F(ProjectLoad, PackageZippedFromAFolderOpensAndItsExtrasSurvive) {
    HatProject hat;
    TempFolder folder;
    const std::filesystem::path dir = folder.path() / "pkg";
    std::filesystem::create_directories(dir / "assets");
    writeFileBytes((dir / "instance.json").string(), jsonBytes(hat.document()));
    writeFileBytes((dir / "assets" / assetHash(hat.wav)).string(), hat.wav);
    const Bytes readme = bytesOf("Made by hand.\nMade by hand.\nMade by hand.\n");
    writeFileBytes((dir / "readme.txt").string(), readme);
    writeFileBytes((dir / "assets" / "notes.txt").string(), bytesOf("notes"));
    ASSERT_EQ(testing::run("cd '" + dir.string() + "' && zip -qr ../pkg.zip instance.json assets readme.txt"), 0);

    Opened o;
    o.ok = loadProjectFile(folder.file("pkg.zip"), *o.project, o.pool, &o.error, &o.diagnostics);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_TRUE(o.diagnostics.empty()) << joinDiagnosticMessages(o.diagnostics);
    EXPECT_EQ(o.pool.samples[0]->fileBytes, hat.wav);
    ASSERT_EQ(o.pool.keptEntries.size(), 2u);

    const std::vector<ZipEntry> saved = archiveEntries(serialiseProjectPackage(*o.project, o.pool));
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1].name, "assets/" + assetHash(hat.wav));
    std::map<std::string, Bytes> kept;
    for (std::size_t i = 2; i < saved.size(); ++i) kept[saved[i].name] = saved[i].data;
    EXPECT_EQ(kept["readme.txt"], readme);
    EXPECT_EQ(kept["assets/notes.txt"], bytesOf("notes"));
}

TEST_F(ProjectLoad, UnknownMembersAndNumberSpellingsComeBackInPlace) {
    HatProject hat;
    JsonValue document = hat.document();
    // Unknown members at the top (after "plugin"), first in "meta", inside a sound, and whole
    // members this build does not write.
    auto at = std::find_if(document.members.begin(), document.members.end(),
                           [](const JsonMember& m) { return m.key == "plugin"; });
    document.members.insert(at + 1, JsonMember{"futureTop", parsedJson(R"({"a": [1.50, "x"]})")});
    JsonValue* meta = findJsonMember(document, "meta");
    meta->members.insert(meta->members.begin(), JsonMember{"mood", makeJsonStringCopy("dark")});
    JsonValue& sound = findJsonMember(*findJsonMember(document, "state"), "sounds")->members[0].value;
    const std::string soundKey = findJsonMember(*findJsonMember(document, "state"), "sounds")->members[0].key;
    setJsonMember(sound, "texture", parsedJson("1.50"));
    setJsonMember(document, "hints", parsedJson(R"({"zoom": 2})"));
    findJsonMember(document, "formatVersion")->numberText = "1.0";
    // A value the engine holds as a float, spelled with a trailing zero.
    JsonValue& voice = findJsonMember(*findJsonMember(document, "state"), "voices")->members[0].value;
    setJsonMember(voice, "gain", parsedJson("1.50"));

    Opened o = openBytes(packageOf(document, {{"assets/" + assetHash(hat.wav), hat.wav, false}}));
    ASSERT_TRUE(o.ok) << o.error;
    std::vector<std::vector<std::string>> paths;
    for (const PreservedField& f : o.pool.preservedFields) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::vector<std::string>>{
                         {"futureTop"}, {"meta", "mood"}, {"state", "sounds", soundKey, "texture"}, {"hints"}}));

    const JsonValue saved = parseBytes(firstEntryOf(serialiseProjectPackage(*o.project, o.pool)));
    const std::string text = toPrettyJson(saved);
    EXPECT_EQ(text, toPrettyJson(document));
    EXPECT_NE(text.find("\"formatVersion\": 1.0,"), std::string::npos);
    EXPECT_NE(text.find("\"texture\": 1.50"), std::string::npos);
    EXPECT_NE(text.find("\"gain\": 1.50"), std::string::npos);
    EXPECT_EQ(o.project->part.tracks[0].gain, 1.5f);
}

TEST_F(ProjectLoad, SeedComesFromTheDocumentTheReplacedProjectOrTheFile) {
    HatProject hat;
    JsonValue withSeed = hat.document();
    setJsonMember(withSeed, "seed", makeJsonStringCopy("00000000000000AA"));
    JsonValue withoutSeed = hat.document();
    withoutSeed.members.erase(std::find_if(withoutSeed.members.begin(), withoutSeed.members.end(),
                                           [](const JsonMember& m) { return m.key == "seed"; }));
    const Bytes fileWithout = jsonBytes(withoutSeed);
    struct Case {
        const char* what;
        Bytes file;
        std::uint64_t current;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"document's own", jsonBytes(withSeed), 5, 0xaa},
        {"replaced project's", fileWithout, 5, 5},
        {"file's hash", fileWithout, 0, fnv1aBytes(fileWithout.data(), fileWithout.size())},
    };
    for (const Case& c : cases) {
        Opened o = openBytes(c.file, c.current);
        ASSERT_TRUE(o.ok) << c.what << ": " << o.error;
        EXPECT_EQ(o.project->seed, c.expected) << c.what;
    }
}

TEST_F(ProjectLoad, FactoryAudioStoredAsAnAssetIsNamedAgain) {
    const SampleSlot kick = factorySlotDefaults(0, kFactoryLayerWhole);
    const SampleSlot hit = factorySlotDefaults(33, kFactoryLayerHit);
    const Bytes kickWav = fetchFactorySample(kick.factoryKey);
    const Bytes hitWav = fetchFactorySample(hit.factoryKey);
    ASSERT_FALSE(kickWav.empty());
    ASSERT_FALSE(hitWav.empty());
    struct Case {
        const char* what;
        const char* name;
        std::uint8_t src;
        const char* presetKey;
        Bytes audio;
        const char* expectedKey;
    };
    const Case cases[] = {
        {"same name and audio", kick.name, kick.src, "", kickWav, kick.factoryKey},
        {"a hit layer", hit.name, hit.src, "", hitWav, hit.factoryKey},
        {"other audio", kick.name, kick.src, "", testWav(1), ""},
        {"the user's own", kick.name, 0, "", kickWav, ""},
        {"no audio bytes", kick.name, kick.src, "", {}, ""},
        {"a layered row has no whole sample", "Timpani Low", hit.src, "", hitWav, ""},
        {"already named", kick.name, kick.src, "other", kickWav, "other"},
    };
    for (const Case& c : cases) {
        std::array<SampleSlot, kSampleSlotCount> slots{};
        copyToField(slots[0].name, c.name);
        slots[0].src = c.src;
        copyToField(slots[0].factoryKey, c.presetKey);
        SamplePool pool;
        ensurePoolSlot(pool, 0);
        pool.samples[0]->fileBytes = c.audio;
        fillFactorySampleNames(slots, 1, pool);
        EXPECT_STREQ(slots[0].factoryKey, c.expectedKey) << c.what;
    }

    // Through a save and an open: stored as an asset once, named by reference after that.
    HatProject hat;
    SampleSlot& slot = hat.project->slots[0];
    copyToField(slot.name, kick.name);
    slot.src = kick.src;
    ASSERT_TRUE(loadSlotFromWavBytes(hat.pool, 0, kickWav));
    Opened o = openBytes(hat.save());
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_STREQ(o.project->slots[0].factoryKey, kick.factoryKey);
    const Bytes again = serialiseProjectPackage(*o.project, o.pool);
    ASSERT_EQ(again[0], '{');
    EXPECT_EQ(jsonStringOr(*findJsonMember(parseBytes(again), "assets"), o.project->slots[0].id, ""),
              "factory:acoustic/" + std::string(kick.factoryKey));
}

TEST_F(ProjectLoad, UnusableAudioLeavesTheSlotSilent) {
    HatProject hat;
    const std::string key = hat.project->slots[0].id[0] ? hat.project->slots[0].id : "smp-hat";
    const Bytes notAudio = bytesOf("not a wav file");
    struct Case {
        const char* what;
        std::string ref;
        std::vector<ZipEntry> assets;
        const char* code;
        std::string message;
    };
    const Case cases[] = {
        {"not a reference", "sample.wav", {}, "bad-asset-ref", "Not an asset reference; the sample plays silent"},
        {"unknown factory sample", "factory:acoustic/nope", {}, "missing-factory-sample",
         "This build has no bundled sample \"acoustic/nope\"; the sample plays silent"},
        {"another collection", "factory:other/ac_kick_p", {}, "missing-factory-sample",
         "This build has no bundled sample \"other/ac_kick_p\"; the sample plays silent"},
        {"missing asset", "asset:" + assetHash(hat.wav), {}, "missing-asset",
         "The archive has no such asset; the sample plays silent"},
        {"not audio", "asset:" + assetHash(notAudio), {{"assets/" + assetHash(notAudio), notAudio, false}},
         "asset-unreadable", "Not audio this build reads; the sample plays silent"},
    };
    for (const Case& c : cases) {
        JsonValue document = hat.document();
        setJsonMember(*findJsonMember(document, "assets"), "smp-hat", makeJsonStringCopy(c.ref));
        Opened o = openBytes(packageOf(document, c.assets));
        ASSERT_TRUE(o.ok) << c.what << ": " << o.error;
        const Diagnostic* d = findDiagnostic(o.diagnostics, c.code);
        ASSERT_NE(d, nullptr) << c.what << ": " << joinDiagnosticMessages(o.diagnostics);
        EXPECT_EQ(d->severity, Severity::Warning);
        EXPECT_EQ(d->pointer, "/assets/smp-hat") << c.what;
        EXPECT_EQ(d->message, c.message) << c.what;
        ASSERT_GE(o.pool.samples.size(), 1u);
        EXPECT_EQ(o.pool.samples[0]->frames, 0) << c.what;
        EXPECT_STREQ(o.project->slots[0].name, "Hat") << c.what;
    }
}

TEST_F(ProjectLoad, SlotsSharingOneAssetAllGetItsAudio) {
    const Bytes wav = testWav(6, 2000, true);
    Opened o = openBytes(sharedAssetPackage(wav, kSampleSlotCount));
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(findDiagnostic(o.diagnostics, "asset-unreadable"), nullptr);
    ASSERT_EQ(o.pool.samples.size(), kSampleSlotCount);
    const Sample& first = *o.pool.samples[0];
    EXPECT_EQ(first.frames, 2000);
    for (std::size_t i = 0; i < kSampleSlotCount; ++i) {
        SCOPED_TRACE(i);
        const Sample& s = *o.pool.samples[i];
        EXPECT_EQ(s.fileBytes, wav);
        EXPECT_EQ(s.left, first.left);
        EXPECT_EQ(s.right, first.right);
        EXPECT_EQ(s.peak, first.peak);
    }
}

// Three slots of the user's own audio; the middle one's asset is replaced and damaged as a case
// says.
struct ThreeSlots {
    std::unique_ptr<Project> project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    const Bytes first = testWav(1), middle = testWav(2, 300), last = testWav(3);
    ThreeSlots() {
        project->seed = 7;
        project->slotCount = 3;
        const char* names[] = {"a.wav", "bad.wav", "c.wav"};
        const Bytes* audio[] = {&first, &middle, &last};
        for (std::size_t i = 0; i < 3; ++i) {
            copyToField(project->slots[i].name, names[i]);
            EXPECT_TRUE(loadSlotFromWavBytes(pool, static_cast<std::int32_t>(i), *audio[i]));
        }
    }
    // The package with the middle slot naming `name` and that entry holding `data`; with `twice`,
    // the first slot names it too.
    Bytes package(const std::string& name, const Bytes& data, bool deflate, bool twice = false) const {
        std::string document = textOf(firstEntryOf(serialiseProjectPackage(*project, pool)));
        for (const Bytes* audio : {&middle, twice ? &first : nullptr}) {
            if (audio == nullptr) continue;
            const std::string from = assetHash(*audio);
            document.replace(document.find(from), from.size(), name);
        }
        return zipOf({{"instance.json", bytesOf(document), true},
                      {"assets/" + assetHash(first), first, false},
                      {"assets/" + name, data, deflate},
                      {"assets/" + assetHash(last), last, false}});
    }
};

void expectSameStoredEntry(const ZipStoredEntry& a, const ZipStoredEntry& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(a.size, b.size);
    EXPECT_TRUE(a.stored == b.stored) << a.stored.size() << " stored bytes against " << b.stored.size();
}

// What an open says of the assets and of the slots that name them, in order.
std::vector<std::string> toldOfAssets(const Diagnostics& diagnostics) {
    std::vector<std::string> told;
    for (const Diagnostic& d : diagnostics)
        if (d.pointer.starts_with("/assets/")) told.push_back(d.code + " " + d.pointer + " " + d.message);
    return told;
}

// Damages an entry where the archive's directory says it lies.
void damageLocalHeader(Bytes& zip, const std::string& entry) {
    zip[readU32LE(zip.data(), testing::centralRecordOf(zip, entry) + 42)] ^= 0xFF;
}
void damageData(Bytes& zip, const std::string& entry) {
    const std::size_t local = readU32LE(zip.data(), testing::centralRecordOf(zip, entry) + 42);
    zip[local + 30 + readU16LE(zip.data(), local + 26) + readU16LE(zip.data(), local + 28)] ^= 0x06;
}
void setSize(Bytes& zip, const std::string& entry, std::size_t field, std::uint32_t size) {
    const std::size_t at = testing::centralRecordOf(zip, entry) + field;
    for (std::size_t i = 0; i < 4; ++i) zip[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

// An asset that cannot be used leaves its slot silent and is said, slot by slot; the other slots
// load. Saves keep the entry exactly as the archive stored it, and the slot's reference to it,
// until the slot is cleared or given other audio: the file is never worse than it was opened, and
// opened again it says the same, whatever part of the entry was damaged.
TEST_F(ProjectLoad, UnusableAssetsAreReportedAndKeptAsTheyWereUntilTheSlotChanges) {
    ThreeSlots three;
    const Bytes silence = testing::eightBitWav(20000);
    const Bytes notAudio = bytesOf("RIFF but not a wave at all");
    constexpr std::size_t kStoredSize = 20, kSize = 24;  // of a central record
    struct Case {
        const char* what;
        std::string name;  // the hash the document names
        Bytes data;
        bool deflate;
        std::function<void(Bytes&, const std::string& entry)> damage;
        const char* code;
        const char* reason;
    };
    const auto none = [](Bytes&, const std::string&) {};
    const Case cases[] = {
        {"checksum flipped", assetHash(three.middle), three.middle, false, testing::flipChecksum, "asset-damaged",
         "damaged"},
        {"stream cut", assetHash(silence), silence, true,
         [](Bytes& zip, const std::string& entry) { testing::cutStoredBytes(zip, entry, 3); }, "asset-damaged",
         "damaged"},
        {"local header", assetHash(three.middle), three.middle, false, damageLocalHeader, "asset-damaged", "damaged"},
        {"compressed data", assetHash(silence), silence, true, damageData, "asset-damaged", "damaged"},
        // Stored data is read by either size that gives its checksum's bytes: both are wrong here.
        {"both sizes", assetHash(three.middle), three.middle, false,
         [&](Bytes& zip, const std::string& entry) {
             setSize(zip, entry, kSize, 17);
             setSize(zip, entry, kStoredSize, 17);
         },
         "asset-damaged", "damaged"},
        // Stored data: a deflated stream that ends within the file is read whatever size is stated.
        {"stored size past the archive", assetHash(three.middle), three.middle, false,
         [&](Bytes& zip, const std::string& entry) {
             setSize(zip, entry, kStoredSize, 0x7FFFFFF0);
             setSize(zip, entry, kSize, 0x7FFFFFF0);
         },
         "asset-damaged", "damaged"},
        {"not a WAV", assetHash(notAudio), notAudio, false, none, "asset-unreadable", "not a readable WAV file"},
        {"data not its name", assetHash(three.middle), testWav(9), false, none, "asset-corrupt",
         "changed since it was saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string entry = "assets/" + c.name;
        Bytes file = three.package(c.name, c.data, c.deflate);
        c.damage(file, entry);
        const ZipStoredEntry asRead = testing::storedEntryNamed(file, entry);
        ASSERT_FALSE(asRead.stored.empty());

        Opened o = openBytes(file);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_GT(o.pool.samples[0]->frames, 0);
        EXPECT_EQ(o.pool.samples[1]->frames, 0);
        EXPECT_GT(o.pool.samples[2]->frames, 0);
        const std::string id = o.project->slots[1].id;
        const Diagnostic* d = findDiagnostic(o.diagnostics, c.code);
        ASSERT_NE(d, nullptr) << joinDiagnosticMessages(o.diagnostics);
        EXPECT_EQ(d->pointer, "/assets/" + id);
        const std::string told = "1 sample could not be read: slot 1 'bad.wav', " + std::string(c.reason);
        EXPECT_EQ(unreadableSamplesText(*o.project, o.pool), told);
        // The save keeps the entry: nothing the open says may call it left out.
        for (const Diagnostic& said : o.diagnostics) EXPECT_EQ(said.message.find("left out"), std::string::npos) << said.message;

        // Saved: the entry as it was stored, the reference to it, and every other asset.
        const auto save = [&] { return serialiseProjectPackage(*o.project, o.pool); };
        const auto holds = [&](const Bytes& saved) {
            const ZipReadResult read = readZip(saved.data(), saved.size(), nullptr, kProjectZipLimits);
            return read.ok && findZipRecord(read.records, entry) != nullptr;
        };
        const auto reference = [&](const Bytes& saved) {
            return jsonStringOr(*findJsonMember(parseBytes(firstEntryOf(saved)), "assets"), id, "");
        };
        const Bytes saved = save();
        expectSameStoredEntry(testing::storedEntryNamed(saved, entry), asRead);
        EXPECT_EQ(reference(saved), "asset:" + c.name);
        const std::vector<ZipEntry> read = archiveEntries(saved);
        for (const Bytes* whole : {&three.first, &three.last})
            EXPECT_TRUE(std::any_of(read.begin(), read.end(), [&](const ZipEntry& e) {
                return e.name == "assets/" + assetHash(*whole) && e.data == *whole;
            }));
        // Opened again, the file says the same, and so does the file of two slots naming the entry.
        Opened again = openBytes(saved);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(unreadableSamplesText(*again.project, again.pool), told);
        EXPECT_EQ(toldOfAssets(again.diagnostics), toldOfAssets(o.diagnostics));
        Bytes twice = three.package(c.name, c.data, c.deflate, true);
        c.damage(twice, entry);
        Opened both = openBytes(twice);
        ASSERT_TRUE(both.ok) << both.error;
        Opened bothAgain = openBytes(serialiseProjectPackage(*both.project, both.pool));
        ASSERT_TRUE(bothAgain.ok) << bothAgain.error;
        EXPECT_EQ(toldOfAssets(bothAgain.diagnostics), toldOfAssets(both.diagnostics));
        EXPECT_EQ(unreadableSamplesText(*bothAgain.project, bothAgain.pool),
                  "2 samples could not be read: slot 0 'a.wav', " + std::string(c.reason) + "; slot 1 'bad.wav', " +
                      c.reason);

        // Cleared, the slot no longer holds it; put back as it was (an undo), it does again.
        const SampleSlot kept = o.project->slots[1];
        o.project->slots[1] = SampleSlot{};
        const Bytes cleared = save();
        EXPECT_FALSE(holds(cleared));
        EXPECT_EQ(textOf(cleared).find(c.name), std::string::npos);
        EXPECT_EQ(unreadableSamplesText(*o.project, o.pool), "");
        o.project->slots[1] = kept;
        EXPECT_TRUE(holds(save()));

        // Given other audio, the slot stores that.
        const Bytes other = testWav(5);
        ASSERT_TRUE(loadSlotFromWavBytes(o.pool, 1, other));
        const Bytes replaced = save();
        EXPECT_FALSE(holds(replaced));
        EXPECT_EQ(reference(replaced), "asset:" + assetHash(other));
    }
}

// Two slots naming one damaged asset keep one copy of it, and an intact asset of the same name
// (the same audio imported again) takes its place.
TEST_F(ProjectLoad, ADamagedAssetIsKeptOnceAndGivesWayToAWholeOne) {
    ThreeSlots three;
    const std::string name = assetHash(three.middle);
    Bytes file = three.package(name, three.middle, false);
    testing::flipChecksum(file, "assets/" + name);
    Opened o = openBytes(file);
    ASSERT_TRUE(o.ok) << o.error;
    // Slot 0 names the damaged asset too.
    o.project->slots[0] = o.project->slots[1];
    copyToField(o.project->slots[0].id, "twin");
    o.pool.unreadableSamples.push_back(o.pool.unreadableSamples[0]);
    o.pool.unreadableSamples.back().slot = 0;
    o.pool.unreadableSamples.back().slotId = "twin";
    o.pool.samples[0] = std::make_unique<Sample>();
    EXPECT_EQ(unreadableSamplesText(*o.project, o.pool),
              "2 samples could not be read: slot 0 'bad.wav', damaged; slot 1 'bad.wav', damaged");
    const auto count = [&](const Bytes& saved) {
        const ZipReadResult read = readZip(saved.data(), saved.size(), nullptr, kProjectZipLimits);
        return std::count_if(read.records.begin(), read.records.end(),
                             [&](const ZipRecord& r) { return r.name == "assets/" + name; });
    };
    EXPECT_EQ(count(serialiseProjectPackage(*o.project, o.pool)), 1);

    ASSERT_TRUE(loadSlotFromWavBytes(o.pool, 2, three.middle));
    const Bytes saved = serialiseProjectPackage(*o.project, o.pool);
    ASSERT_EQ(count(saved), 1);
    Opened again = openBytes(saved);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(unreadableSamplesText(*again.project, again.pool), "") << "the whole asset serves both slots";
    EXPECT_EQ(again.pool.samples[1]->fileBytes, three.middle);
}

// Some tools write a hash in upper-case hex. An asset entry named so is the asset its digits
// say: the slot plays it, the open says the name is read in lower case, and saves write it so.
// Where the archive also holds the name in lower case, that entry is the asset and the other is
// said to be kept, and is carried along as it was.
TEST_F(ProjectLoad, AnAssetNamedInUpperCaseHexPlaysAndIsSavedInLowerCase) {
    HatProject hat;
    const Bytes document = firstEntryOf(hat.save());
    const std::string lower = assetHash(hat.wav);
    std::string upper = lower;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string mixed = upper.substr(0, 32) + lower.substr(32);
    ASSERT_NE(upper, lower);
    const std::string readInLowerCase =
        "The asset's name gives its hash in upper-case digits; read in lower case, as saves write it";
    const std::string keptBesideLowerCase =
        "Another entry gives this asset's name in lower case and is the one read; this one is kept, not read";
    struct Case {
        const char* what;
        std::vector<std::string> names;          // of the asset entries, each holding the hat's audio
        bool damaged;                            // the first of them damaged
        std::vector<std::string> told;           // at the open, of the assets and the slot
        std::vector<std::string> saved;          // the names of the save's entries
        std::vector<std::string> toldOnReopen;
    };
    const std::string damagedWords = "zip-checksum /assets/" + lower + " Checksum mismatch; skipped";
    const Case cases[] = {
        {"upper case", {upper}, false,
         {"asset-name-case /assets/" + upper + " " + readInLowerCase},
         {"instance.json", "assets/" + lower}, {}},
        {"mixed case", {mixed}, false,
         {"asset-name-case /assets/" + mixed + " " + readInLowerCase},
         {"instance.json", "assets/" + lower}, {}},
        {"both cases", {upper, lower}, false,
         {"asset-name-case /assets/" + upper + " " + keptBesideLowerCase},
         {"instance.json", "assets/" + lower, "assets/" + upper},
         {"asset-name-case /assets/" + upper + " " + keptBesideLowerCase}},
        // The archive's word on a damaged entry points at the name read, which the save keeps it under.
        {"upper case, damaged", {upper}, true,
         {damagedWords, "asset-name-case /assets/" + upper + " " + readInLowerCase,
          "asset-damaged /assets/smp-hat The asset is damaged (Checksum mismatch); the sample plays silent"},
         {"instance.json", "assets/" + lower},
         {damagedWords, "asset-damaged /assets/smp-hat The asset is damaged (Checksum mismatch); the sample plays silent"}},
    };
    const auto entryNames = [](const Bytes& archive) {
        std::vector<std::string> names;
        for (const ZipRecord& record : readZip(archive.data(), archive.size(), nullptr, kProjectZipLimits).records)
            names.push_back(record.name);
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZipEntry> entries = {{"instance.json", document, true}};
        for (const std::string& name : c.names) entries.push_back({"assets/" + name, hat.wav, false});
        Bytes file = zipOf(entries);
        if (c.damaged) damageData(file, "assets/" + c.names[0]);

        Opened o = openBytes(file);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(toldOfAssets(o.diagnostics), c.told);
        ASSERT_GE(o.pool.samples.size(), 1u);
        EXPECT_EQ(o.pool.samples[0]->fileBytes, c.damaged ? Bytes{} : hat.wav);

        const Bytes saved = serialiseProjectPackage(*o.project, o.pool);
        EXPECT_EQ(entryNames(saved), c.saved);
        Opened again = openBytes(saved);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(toldOfAssets(again.diagnostics), c.toldOnReopen);
        EXPECT_EQ(again.pool.samples[0]->fileBytes, c.damaged ? Bytes{} : hat.wav);
        EXPECT_EQ(serialiseProjectPackage(*again.project, again.pool), saved);
    }
}

TEST_F(ProjectLoad, AssetPointerCarriesTheSlotIdUnescaped) {
    HatProject hat;
    JsonValue document = hat.document();
    // Rename the slot's key to one that a JSON pointer would escape.
    JsonValue& samples = *findJsonMember(*findJsonMember(document, "state"), "samples");
    samples.members[0].key = "h/a~t";
    findJsonMember(document, "assets")->members[0].key = "h/a~t";
    Opened o = openBytes(packageOf(document));
    ASSERT_TRUE(o.ok) << o.error;
    const Diagnostic* d = findDiagnostic(o.diagnostics, "missing-asset");
    ASSERT_NE(d, nullptr) << joinDiagnosticMessages(o.diagnostics);
    EXPECT_EQ(d->pointer, "/assets/h/a~t");
}

// The whole assets of a saved package by their hash names.
std::map<std::string, Bytes> savedAssets(const Bytes& saved) {
    std::map<std::string, Bytes> found;
    for (ZipEntry& entry : archiveEntries(saved))
        if (entry.name.starts_with("assets/") && entry.name.substr(7) == assetHash(entry.data))
            found[entry.name.substr(7)] = std::move(entry.data);
    return found;
}

// Every asset of an opened package is stored by every save, whatever names it: here a sample
// reference of a form this build does not read, a member it keeps, and nothing at all; an asset
// entry that cannot be read and that nothing names is kept as it was stored. Only the audio a
// slot plays goes when the slot is given other audio.
TEST_F(ProjectLoad, EveryAssetOfTheOpenedFileIsSavedAgain) {
    HatProject hat;
    const Bytes cover = testWav(7), spare = testWav(8);
    JsonValue document = hat.document();
    findJsonMember(document, "assets")->members[0].value = makeJsonStringCopy("sha256:" + assetHash(hat.wav));
    setJsonMember(document, "cover", makeJsonStringCopy("asset:" + assetHash(cover)));
    const std::map<std::string, Bytes> all = {
        {assetHash(hat.wav), hat.wav}, {assetHash(cover), cover}, {assetHash(spare), spare}};
    std::vector<ZipEntry> entries;
    for (const auto& [name, data] : all) entries.push_back({"assets/" + name, data, name == assetHash(cover)});
    const std::string notItsName = "assets/" + assetHash(testWav(9)), damaged = "assets/" + assetHash(testWav(10));
    entries.push_back({notItsName, testWav(11), false});
    entries.push_back({damaged, testWav(10), true});
    Bytes file = packageOf(document, entries);
    testing::flipChecksum(file, damaged);

    Opened o = openBytes(file);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.pool.samples[0]->frames, 0) << "the slot's reference is none this build reads";
    const Diagnostic* corrupt = findDiagnostic(o.diagnostics, "asset-corrupt");
    ASSERT_NE(corrupt, nullptr);
    EXPECT_EQ(corrupt->pointer, "/" + notItsName);
    EXPECT_EQ(corrupt->message, "The asset does not match its name; kept as stored, not read");
    EXPECT_TRUE(std::any_of(o.diagnostics.begin(), o.diagnostics.end(), [&](const Diagnostic& d) {
        return d.pointer == "/" + damaged && d.message.ends_with("; kept as stored, not read");
    })) << joinDiagnosticMessages(o.diagnostics);

    const Bytes saved = serialiseProjectPackage(*o.project, o.pool);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0], 'P') << "a file that held assets stays a package";
    EXPECT_EQ(savedAssets(saved), all);
    for (const std::string& entry : {notItsName, damaged}) {
        const ZipStoredEntry was = testing::storedEntryNamed(file, entry), is = testing::storedEntryNamed(saved, entry);
        EXPECT_EQ(is.stored, was.stored) << entry;
        EXPECT_EQ(is.crc, was.crc) << entry;
    }
    Opened again = openBytes(saved);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(serialiseProjectPackage(*again.project, again.pool), saved);
    // The instance road alone keeps them the same way.
    Opened direct;
    ASSERT_TRUE(loadInstanceProject(file, *direct.project, direct.pool, 0, &direct.diagnostics, direct.error))
        << direct.error;
    const Bytes savedDirect = serialiseProjectPackage(*direct.project, direct.pool);
    EXPECT_EQ(savedAssets(savedDirect), all);
    for (const std::string& entry : {notItsName, damaged})
        EXPECT_EQ(testing::storedEntryNamed(savedDirect, entry).stored, testing::storedEntryNamed(file, entry).stored);
    // The slot played none of them: cleared, it takes none with it.
    o.project->slots[0] = SampleSlot{};
    const Bytes cleared = serialiseProjectPackage(*o.project, o.pool);
    EXPECT_EQ(savedAssets(cleared), all);
    EXPECT_EQ(testing::storedEntryNamed(cleared, damaged).stored, testing::storedEntryNamed(file, damaged).stored);

    // A slot that plays its asset keeps it until it is given other audio.
    Opened playing = openBytes(packageOf(hat.document(), {{"assets/" + assetHash(hat.wav), hat.wav, false},
                                                          {"assets/" + assetHash(spare), spare, false}}));
    ASSERT_TRUE(playing.ok) << playing.error;
    EXPECT_EQ(playing.pool.samples[0]->fileBytes, hat.wav);
    EXPECT_EQ(savedAssets(serialiseProjectPackage(*playing.project, playing.pool)),
              (std::map<std::string, Bytes>{{assetHash(hat.wav), hat.wav}, {assetHash(spare), spare}}));
    ASSERT_TRUE(loadSlotFromWavBytes(playing.pool, 0, cover));
    EXPECT_EQ(savedAssets(serialiseProjectPackage(*playing.project, playing.pool)),
              (std::map<std::string, Bytes>{{assetHash(cover), cover}, {assetHash(spare), spare}}));
}

// Two entries side by side, `a` then `b`, after the document and an intact asset: unknown entries
// that nothing names, or the assets of slots 1 and 2.
struct SideBySide {
    const Bytes hat = testWav(3), a = testWav(21, 40), b = testWav(22, 50);
    std::string nameA = "x/a.bin", nameB = "x/b.bin";
    Bytes file;

    explicit SideBySide(bool named) {
        auto project = std::make_unique<Project>(buildDemoProject());
        SamplePool pool;
        project->seed = 9;
        project->slotCount = named ? 3 : 1;
        const char* slotNames[] = {"hat.wav", "a.wav", "b.wav"};
        const Bytes* audio[] = {&hat, &a, &b};
        for (std::size_t i = 0; i < project->slotCount; ++i) {
            copyToField(project->slots[i].name, slotNames[i]);
            EXPECT_TRUE(loadSlotFromWavBytes(pool, static_cast<std::int32_t>(i), *audio[i]));
        }
        if (named) nameA = "assets/" + assetHash(a), nameB = "assets/" + assetHash(b);
        file = zipOf({{"instance.json", firstEntryOf(serialiseProjectPackage(*project, pool)), true},
                      {"assets/" + assetHash(hat), hat, false},
                      {nameA, a, false},
                      {nameB, b, false}});
    }
    std::size_t local(const std::string& name) const {
        return readU32LE(file.data(), testing::centralRecordOf(file, name) + 42);
    }
    std::size_t directory() const { return readU32LE(file.data(), file.size() - 22 + 16); }
    // States sizes for `a`, compressed and unpacked alike, in its central record and, with
    // `inLocalHeader`, in its local header too.
    void stateSizesOfA(std::uint32_t size, bool inLocalHeader) {
        setSize(file, nameA, 20, size);
        setSize(file, nameA, 24, size);
        for (std::size_t field : {std::size_t(18), std::size_t(22)})
            for (std::size_t i = 0; inLocalHeader && i < 4; ++i)
                file[local(nameA) + field + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    Bytes bytesBetween(std::size_t from, std::size_t to) const {
        return Bytes(file.begin() + std::ptrdiff_t(from), file.begin() + std::ptrdiff_t(to));
    }
};

// An entry whose stated sizes claim more than its bytes keeps exactly its own bytes through every
// save, or, where its stated data lies within the entries and fails there, those bytes, and never
// reaches over the entry after it: whether that entry is damaged too (kept from its header on) or
// intact (read, and saved as it was). Each file is opened and saved three times in a
// row; every open after the first says the same of both entries, and no save loses a byte of either.
TEST_F(ProjectLoad, AnEntryClaimingMoreThanItsBytesCostsNoOtherThroughAnySave) {
    constexpr const char* kPast = "The entry runs past the archive";
    constexpr const char* kHeader = "The entry's header is damaged";
    constexpr const char* kChecksum = "Checksum mismatch";
    struct Case {
        const char* what;
        std::function<void(SideBySide&)> damage;
        const char* reasonA;
        const char* reasonB;  // null: `b` is read
        // Whether `a` keeps its stated data through to its end, and fails its checksum there at
        // every open.
        bool keepsStatedData = false;
    };
    const Case cases[] = {
        // Ten bytes past the archive's end.
        {"a stated size past the archive, then a damaged entry",
         [](SideBySide& f) {
             const std::size_t dataOfA = f.local(f.nameA) + 30 + f.nameA.size();
             f.stateSizesOfA(static_cast<std::uint32_t>(f.file.size() - dataOfA + 10), true);
             damageLocalHeader(f.file, f.nameB);
         },
         kPast, kHeader},
        // Past the damaged entry and into the directory, but not past the archive's end: the reach
        // that a save used to give the entry over the one kept after it.
        {"a stated size into the directory, then a damaged entry",
         [](SideBySide& f) {
             const std::size_t past = f.directory() - f.local(f.nameB) + 10;
             f.stateSizesOfA(static_cast<std::uint32_t>(f.a.size() + past), true);
             damageLocalHeader(f.file, f.nameB);
         },
         kPast, kHeader},
        {"a directory size reaching into the next entry",
         [](SideBySide& f) { f.stateSizesOfA(static_cast<std::uint32_t>(f.a.size() + 200), false); }, kChecksum,
         nullptr, true},
    };
    for (const Case& c : cases) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", slots naming both" : ", nothing naming them"));
            SideBySide f(named);
            c.damage(f);
            // What each entry keeps of the file as damaged: `a` from its header to that of `b` or
            // through its stated data, and a damaged `b` from its header to the directory.
            const std::size_t endOfA =
                c.keepsStatedData ? f.local(f.nameA) + 30 + f.nameA.size() + f.a.size() + 200 : f.local(f.nameB);
            const Bytes ownA = f.bytesBetween(f.local(f.nameA), endOfA);
            const Bytes ownB = f.bytesBetween(f.local(f.nameB), f.directory());

            Bytes file = f.file;
            std::vector<Bytes> saves;
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(round == 0 ? std::string("the damaged file") : "save " + std::to_string(round));
                // What an open must say of the two entries, the same at every open.
                const char* reasonA = c.reasonA;
                std::vector<std::string> expected;
                const auto told = [&](const std::string& name, const char* reason) {
                    const std::string code = reason == kChecksum ? "zip-checksum /" : "zip-damaged-entry /";
                    expected.push_back(code + name + " " + reason + (named ? "; skipped" : "; kept as stored, not read"));
                };
                told(f.nameA, reasonA);
                if (c.reasonB != nullptr) told(f.nameB, c.reasonB);
                if (named) {
                    expected.push_back("asset-damaged /assets/smp-a The asset is damaged (" + std::string(reasonA) +
                                       "); the sample plays silent");
                    if (c.reasonB != nullptr)
                        expected.push_back("asset-damaged /assets/smp-b The asset is damaged (" +
                                           std::string(c.reasonB) + "); the sample plays silent");
                }
                const std::string unreadable =
                    !named ? ""
                    : c.reasonB != nullptr
                        ? "2 samples could not be read: slot 1 'a.wav', damaged; slot 2 'b.wav', damaged"
                        : "1 sample could not be read: slot 1 'a.wav', damaged";

                Opened o = openBytes(file);
                ASSERT_TRUE(o.ok) << o.error;
                std::vector<std::string> toldHere;
                for (const Diagnostic& d : o.diagnostics)
                    toldHere.push_back(d.code + " " + d.pointer + " " + d.message);
                EXPECT_EQ(toldHere, expected);
                EXPECT_EQ(unreadableSamplesText(*o.project, o.pool), unreadable);
                EXPECT_EQ(o.pool.samples[0]->fileBytes, f.hat);
                // Each entry: its own bytes from its header on, or read whole.
                EXPECT_EQ(testing::storedEntryNamed(file, f.nameA).stored, ownA);
                if (c.reasonB != nullptr) {
                    EXPECT_EQ(testing::storedEntryNamed(file, f.nameB).stored, ownB);
                } else {
                    const std::vector<ZipEntry> entries = archiveEntries(file);
                    const auto found = std::find_if(entries.begin(), entries.end(),
                                                    [&](const ZipEntry& e) { return e.name == f.nameB; });
                    ASSERT_NE(found, entries.end());
                    EXPECT_EQ(found->data, f.b);
                    if (named) {
                        EXPECT_EQ(o.pool.samples[2]->fileBytes, f.b);
                    }
                }
                if (round == 3) break;
                file = serialiseProjectPackage(*o.project, o.pool);
                saves.push_back(file);
            }
            EXPECT_EQ(saves[1], saves[0]);
            EXPECT_EQ(saves[2], saves[1]);
        }
    }
}

// Where the `index`th central record of a zip begins.
std::size_t centralRecordAt(const Bytes& zip, std::size_t index) {
    std::size_t q = readU32LE(zip.data(), zip.size() - 22 + 16);
    for (std::size_t i = 0; i < index; ++i)
        q += 46 + readU16LE(zip.data(), q + 28) + readU16LE(zip.data(), q + 30) + readU16LE(zip.data(), q + 32);
    return q;
}

// The stored bytes of the entry of the central record at `q`, cut from the archive as its record
// and local header place them.
Bytes storedSpanOf(const Bytes& zip, std::size_t q) {
    const std::size_t local = readU32LE(zip.data(), q + 42);
    const std::size_t begin = local + 30 + readU16LE(zip.data(), local + 26) + readU16LE(zip.data(), local + 28);
    return Bytes(zip.begin() + std::ptrdiff_t(begin), zip.begin() + std::ptrdiff_t(begin + readU32LE(zip.data(), q + 20)));
}

// Gives every entry named `from` the name `to`, of the same length, in its local header and in the
// directory: a way to write two records of one name, which the archive writer refuses.
void renameEntries(Bytes& zip, const std::string& from, const std::string& to) {
    for (auto at = std::search(zip.begin(), zip.end(), from.begin(), from.end()); at != zip.end();
         at = std::search(at, zip.end(), from.begin(), from.end()))
        at = std::copy(to.begin(), to.end(), at);
}

// What an open says at the pointers of archive entries, sorted.
std::vector<std::string> toldAt(const Diagnostics& diagnostics, const std::set<std::string>& pointers) {
    std::vector<std::string> told;
    for (const Diagnostic& d : diagnostics)
        if (pointers.contains(d.pointer)) told.push_back(d.code + " " + d.pointer + " " + d.message);
    std::sort(told.begin(), told.end());
    return told;
}

// Opens the file and saves it three times over, each save opened again: every open must pass
// `check`, and the saves from the first on are one file.
void openAndSaveThreeTimes(Bytes file, const std::function<void(const Opened&, const Bytes& file, int round)>& check) {
    std::vector<Bytes> saves;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round == 0 ? std::string("as opened") : "save " + std::to_string(round));
        Opened o = openBytes(file);
        ASSERT_TRUE(o.ok) << o.error;
        check(o, file, round);
        if (round == 3) break;
        file = serialiseProjectPackage(*o.project, o.pool);
        saves.push_back(file);
    }
    EXPECT_EQ(saves[1], saves[0]);
    EXPECT_EQ(saves[2], saves[1]);
}

// Bytes that are no WAV, as a newer version's format of a sample would be: 1,004 of them.
Bytes notAWav() {
    Bytes bytes = bytesOf("TAVX");
    for (std::size_t i = bytes.size(); i < 1004; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    return bytes;
}

// A WAV of 4-bit ADPCM, an encoding this build does not decode.
Bytes adpcmWav() {
    Bytes wav = testing::eightBitWav(2000);
    wav[20] = 0x11, wav[21] = 0;  // the format tag
    wav[34] = 4, wav[35] = 0;     // bits per sample
    return wav;
}

// Two records of one asset's name, as a package updated by appending leaves them: the first not
// readable, not what its name says, or whole too, and the second whole. The asset decodes, or does
// not (bytes that are no WAV, a WAV of an encoding this build does not read: their first record cut
// short, of a wrong checksum, one byte changed or whole), and then a slot naming it keeps a record
// as stored. Of the two, the record whose bytes are what the name says is read, plays where it
// decodes, and is what every save keeps, as it lay in the file; the other is told as left out.
// Where both are whole, the first is read, the second left out, and neither is called damaged.
TEST_F(ProjectLoad, AWholeRecordAfterADamagedOneOfItsNameIsReadAndSaved) {
    HatProject hat;
    const std::string standIn = "assets/" + std::string(64, 'e');  // renamed to the asset once written
    const Bytes other = testWav(9), silence = testing::eightBitWav(20000);
    const auto setField = [](std::size_t width) {
        return [width](std::size_t at) {
            return [width, at](Bytes& zip, const std::string& name) {
                const std::size_t q = testing::centralRecordOf(zip, name) + at;
                if (width == 2) zip[q] = 12;  // a method this build does not read
                if (width == 4) setSize(zip, name, at, std::uint32_t(zip.size() + 100));
                if (width == 1) zip[q] |= 1;  // the encrypted flag
            };
        };
    };
    const auto same = [](const Bytes& asset) { return asset; };
    const auto changed = [](const Bytes& asset) {
        Bytes bytes = asset;
        bytes[bytes.size() / 2] ^= 0x20;
        return bytes;
    };
    struct Case {
        const char* what;
        std::function<Bytes(const Bytes& asset)> first;
        bool deflate;
        std::function<void(Bytes&, const std::string&)> damage;
        std::string told;  // of the first record; none where the first is read
        bool everyKind;    // tried with assets that do not decode too
    };
    const auto none = [](Bytes&, const std::string&) {};
    const Case cases[] = {
        {"cut short", [&](const Bytes&) { return silence; }, true,
         [](Bytes& zip, const std::string& name) { testing::cutStoredBytes(zip, name, 3); },
         "zip-damaged-entry Cannot decompress: stream ends early", true},
        {"wrong checksum", same, false, testing::flipChecksum, "zip-checksum Checksum mismatch", true},
        {"damaged signature", same, false, damageLocalHeader, "zip-damaged-entry The entry's header is damaged",
         false},
        {"unknown method", same, false, setField(2)(10), "zip-method Entries are stored or deflated", false},
        {"encrypted", same, false, setField(1)(8), "zip-encrypted Encrypted entries are not supported", false},
        {"pointing past the archive", same, false, setField(4)(42), "zip-damaged-entry The entry's header is damaged",
         false},
        {"not matching its name", [&](const Bytes&) { return other; }, false, none,
         "asset-corrupt The asset does not match its name", false},
        {"one byte changed", changed, false, none, "asset-corrupt The asset does not match its name", true},
        {"intact", same, false, none, "", true},
    };
    const struct {
        const char* what;
        Bytes bytes;
        bool decodes;
    } kinds[] = {{"a WAV", hat.wav, true}, {"bytes that are no WAV", notAWav(), false},
                 {"an ADPCM WAV", adpcmWav(), false}};
    for (const auto& kind : kinds) {
        const std::string asset = "assets/" + assetHash(kind.bytes);
        for (const Case& c : cases) {
            if (!kind.decodes && !c.everyKind) continue;
            for (const bool named : {true, false}) {
                SCOPED_TRACE(std::string(kind.what) + ", " + c.what +
                             (named ? ", a slot naming it" : ", nothing naming it"));
                JsonValue document = hat.document();
                JsonValue& assets = *findJsonMember(document, "assets");
                if (!named) assets.members.clear();
                for (JsonMember& member : assets.members)
                    member.value = makeJsonStringCopy("asset:" + assetHash(kind.bytes));
                Bytes file =
                    packageOf(document, {{standIn, c.first(kind.bytes), c.deflate}, {asset, kind.bytes, false}});
                renameEntries(file, standIn, asset);
                c.damage(file, asset);  // the first record of the name
                // The second record's bytes, cut from the file: what every save must hold.
                const Bytes whole = storedSpanOf(file, centralRecordAt(file, 2));
                ASSERT_EQ(whole, kind.bytes);
                std::vector<std::string> told;
                if (c.told.empty()) {
                    told = {"zip-duplicate-name /" + asset + " A second entry of the same name; a save leaves it out"};
                } else {
                    told = {c.told.starts_with("asset-corrupt")
                                ? "asset-corrupt /" + asset + " The asset does not match its name; a save leaves it out"
                                : c.told.substr(0, c.told.find(' ')) + " /" + asset + c.told.substr(c.told.find(' ')) +
                                      "; a save leaves it out",
                            "zip-duplicate-name /" + asset +
                                " An earlier entry of the same name is damaged; this one is read"};
                }
                std::sort(told.begin(), told.end());

                openAndSaveThreeTimes(file, [&](const Opened& o, const Bytes& opened, int round) {
                    // A slot naming the asset plays it and is told nothing, or is told every time it
                    // is opened that it cannot play it.
                    const std::string slot = "/assets/" + std::string(o.project->slots[0].id);
                    std::vector<std::string> expected = round == 0 ? told : std::vector<std::string>{};
                    if (named && !kind.decodes)
                        expected.push_back("asset-unreadable " + slot +
                                           " Not audio this build reads; the sample plays silent");
                    std::sort(expected.begin(), expected.end());
                    std::set<std::string> pointers = {"/" + asset};
                    if (named) pointers.insert(slot);
                    EXPECT_EQ(toldAt(o.diagnostics, pointers), expected);
                    EXPECT_EQ(o.pool.samples[0]->fileBytes, named && kind.decodes ? kind.bytes : Bytes{});
                    if (round == 0) return;
                    const ZipReadResult read = readZip(opened.data(), opened.size(), nullptr, kProjectZipLimits);
                    ASSERT_EQ(std::count_if(read.records.begin(), read.records.end(),
                                            [&](const ZipRecord& r) { return r.name == asset; }),
                              1);
                    EXPECT_EQ(storedSpanOf(opened, testing::centralRecordOf(opened, asset)), whole);
                });
            }
        }
    }
}

// Archives another tool wrote: two whole records of one name, a name in a code page that is not
// UTF-8, and a stored sample whose bytes hold a local header's signature that a damaged record
// points at. Each whole entry is read, the first of a name is kept and the second told as left
// out, the sample plays, and every save keeps each kept entry's bytes as they lay in the file and
// opens in the zip tools and in Python's zipfile.
TEST_F(ProjectLoad, EntriesOtherToolsWroteOpenAndSaveForEveryReader) {
    HatProject hat;
    // The sample's audio with a signature, and a header's worth of zeros, among its frames.
    Bytes wav = testWav(4, 200);
    const std::string dataTag = "data";
    const std::size_t frames = std::size_t(std::search(wav.begin(), wav.end(), dataTag.begin(), dataTag.end()) - wav.begin()) + 8;
    const std::size_t signatureAt = frames + 40;
    const Bytes signature = {'P', 'K', 3, 4};
    std::copy(signature.begin(), signature.end(), wav.begin() + std::ptrdiff_t(signatureAt));
    std::fill(wav.begin() + std::ptrdiff_t(signatureAt + 4), wav.begin() + std::ptrdiff_t(signatureAt + 34), 0);
    ASSERT_TRUE(loadSlotFromWavBytes(hat.pool, 0, wav));
    const std::string asset = "assets/" + assetHash(wav);
    const std::string latin = "notes/caf\xe9.txt", readme = "readme.txt", junk = "notes/junk.bin";

    Bytes file = packageOf(hat.document(), {{asset, wav, false},
                                             {readme, bytesOf("one"), false},
                                             {"readme.tx2", bytesOf("two"), false},
                                             {latin, bytesOf("caf\xe9"), false},
                                             {junk, bytesOf("junk"), false}});
    renameEntries(file, "readme.tx2", readme);
    // The damaged record points at the signature within the sample's bytes.
    const std::size_t junkRecord = testing::centralRecordOf(file, junk);
    const std::size_t assetData = readU32LE(file.data(), testing::centralRecordOf(file, asset) + 42) + 30 + asset.size();
    setSize(file, junk, 42, std::uint32_t(assetData + signatureAt));
    // What the saves keep, cut from the file.
    const std::map<std::string, Bytes> kept = {{asset, storedSpanOf(file, testing::centralRecordOf(file, asset))},
                                               {readme, storedSpanOf(file, centralRecordAt(file, 2))},
                                               {latin, storedSpanOf(file, centralRecordAt(file, 4))}};
    ASSERT_EQ(kept.at(asset), wav);
    ASSERT_EQ(kept.at(readme), bytesOf("one"));
    ASSERT_EQ(readU32LE(file.data(), junkRecord + 42), assetData + signatureAt);

    TempFolder folder;
    openAndSaveThreeTimes(file, [&](const Opened& o, const Bytes& opened, int round) {
        EXPECT_EQ(o.pool.samples[0]->fileBytes, wav);
        const std::vector<std::string> told = {
            "zip-damaged-entry /" + junk + " The entry overlaps another; skipped",
            "zip-duplicate-name /" + readme + " A second entry of the same name; a save leaves it out"};
        EXPECT_EQ(toldAt(o.diagnostics, {"/" + asset, "/" + readme, "/" + latin, "/" + junk}),
                  round == 0 ? told : std::vector<std::string>{});
        if (round == 0) return;
        for (const auto& [name, bytes] : kept) {
            const std::size_t q = testing::centralRecordOf(opened, name);
            ASSERT_NE(q, 0u);
            EXPECT_EQ(storedSpanOf(opened, q), bytes) << name;
            // Only a name in UTF-8 is marked as such.
            EXPECT_EQ(readU16LE(opened.data(), q + 8) & 0x0800, name == latin ? 0 : 0x0800) << name;
        }
        // The saves after the first are that one, byte for byte.
        if (round > 1) return;
        const std::string path = folder.file("save.tavi");
        writeFileBytes(path, opened);
        EXPECT_EQ(testing::run("unzip -tqq '" + path + "' > /dev/null"), 0);
        EXPECT_EQ(testing::run("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                               "sys.exit(z.testzip() is not None or len(z.namelist()) != 4)' '" + path + "'"),
                  0);
    });
}

// A package holding as many entries as an open of an older build read, ten thousand, given other
// audio and saved, holds more than that; it opens, and its entries are all kept.
TEST_F(ProjectLoad, APackageOfTenThousandEntriesGivenAudioReopens) {
    HatProject hat;
    std::vector<ZipEntry> notes;
    for (int i = 0; i < 9999; ++i) notes.push_back({"notes/" + std::to_string(i), bytesOf(std::to_string(i)), false});
    Opened o = openBytes(packageOf(hat.document(), notes));
    ASSERT_TRUE(o.ok) << o.error;
    ASSERT_EQ(o.pool.keptEntries.size(), 9999u);
    ASSERT_TRUE(loadSlotFromWavBytes(o.pool, 0, testWav(30)));
    const Bytes saved = serialiseProjectPackage(*o.project, o.pool);
    // The document, the slot's audio and every entry kept.
    ASSERT_EQ(readU16LE(saved.data(), saved.size() - 22 + 10), 1 + 1 + 9999);
    Opened again = openBytes(saved);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.pool.keptEntries.size(), 9999u);
    EXPECT_EQ(again.pool.samples[0]->fileBytes, testWav(30));
}

// The demo saved as plain JSON, the file the cases below edit as text.
Bytes plainDemo() {
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    loadFactorySamples(*project, pool);
    return serialiseProjectPackage(*project, pool);
}

// Each quoted `from` in the text, whole or as the start of an "id:param" key, becomes `to`.
std::string renamedInText(std::string text, const std::string& from, const std::string& to) {
    for (const std::string tail : {"\"", ":"}) {
        const std::string was = "\"" + from + tail, is = "\"" + to + tail;
        for (std::size_t at = text.find(was); at != std::string::npos; at = text.find(was, at + is.size()))
            text.replace(at, was.size(), is);
    }
    return text;
}

// Saved, opened and saved again, a project gives the same bytes.
void expectSteadySave(const Opened& opened) {
    const Bytes first = serialiseProjectPackage(*opened.project, opened.pool);
    Opened again = openBytes(first);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(textOf(serialiseProjectPackage(*again.project, again.pool)), textOf(first));
    testing::expectSameProject(*again.project, *opened.project);
}

// Two sounds and two voices whose ids differ only in bytes that are not UTF-8 stay two of each:
// each voice plays its own sound and keeps its own steps.
TEST_F(ProjectLoad, IdsThatReadTheSameOnceRepairedStayTwo) {
    const Bytes demo = plainDemo();
    Opened base = openBytes(demo);
    ASSERT_TRUE(base.ok) << base.error;
    const JsonValue document = parseBytes(demo);
    const JsonValue& state = *findJsonMember(document, "state");
    const JsonValue& sounds = *findJsonMember(state, "sounds");
    const JsonValue& voices = *findJsonMember(state, "voices");
    ASSERT_GE(sounds.members.size(), 2u);
    ASSERT_GE(voices.members.size(), 2u);

    const std::string r = "\xEF\xBF\xBD";
    struct Rename {
        std::string id, raw, fresh;
    };
    const Rename renames[] = {
        {sounds.members[0].key, "s-\xFFk", "s-" + r + "k"}, {sounds.members[1].key, "s-\xFEk", "s-" + r + "k-2"},
        {voices.members[0].key, "v-\xFF", "v-" + r},        {voices.members[1].key, "v-\xFE", "v-" + r + "-2"},
    };
    std::string text = textOf(demo);
    Project& expected = *base.project;
    for (const Rename& n : renames) {
        text = renamedInText(text, n.id, n.raw);
        for (Sound& sound : expected.part.sounds)
            if (n.id == sound.id) copyToField(sound.id, n.fresh);
        for (Track& track : expected.part.tracks)
            if (n.id == track.id) copyToField(track.id, n.fresh);
    }

    // Edited as a whole, the notes still match the grid beside them.
    JsonValue edited = parsedJson(text);
    JsonValue& audition = *findJsonMember(edited, "audition");
    findJsonMember(*findJsonMember(*findJsonMember(audition, "ext"), "com.tavimorra.steps/1"), "notes")->text =
        notesFingerprint(*findJsonMember(audition, "notes"));

    Opened o = openBytes(jsonBytes(edited));
    ASSERT_TRUE(o.ok) << o.error;
    testing::expectSameProject(*o.project, expected);
    for (const Rename& n : renames) {
        if (n.fresh.ends_with("-2")) {
            const char* section = n.fresh.starts_with("s-") ? "/state/sounds/" : "/state/voices/";
            EXPECT_TRUE(std::any_of(o.diagnostics.begin(), o.diagnostics.end(), [&](const Diagnostic& said) {
                return said.code == "id-repeated" && said.pointer == section + n.fresh &&
                       said.message == "Two keys read the same once repaired; read and saved as \"" + n.fresh + "\"";
            })) << n.fresh << ": " << joinDiagnosticMessages(o.diagnostics);
        }
    }
    expectSteadySave(o);
}

// A voice with its own swing that no swing entry of the audition names keeps it when the notes
// no longer match the grid beside them: it plays so after the open and after a reopen, and the
// second save is the first.
TEST_F(ProjectLoad, AVoiceTheAuditionSwingDoesNotNameKeepsItsOwnSwing) {
    std::vector<ZipEntry> entries = archiveEntries(testing::readFileBytes(std::string(TAVI_TEST_DATA_DIR) +
                                                                          "/documents/every_member.project.tavi"));
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(entries[0].name, "instance.json");
    JsonValue document = parseBytes(entries[0].data);
    JsonValue& audition = *findJsonMember(document, "audition");
    std::erase_if(findJsonMember(audition, "swing")->items,
                  [](const JsonValue& entry) { return jsonStringOr(entry, "voice", "") == "v-grains"; });
    JsonValue& notes = *findJsonMember(audition, "notes");
    const auto moved = std::find_if(notes.items.begin(), notes.items.end(), [](const JsonValue& note) {
        return jsonStringOr(note, "voice", "") == "v-grains" && findJsonMember(note, "at")->number == 1;
    });
    ASSERT_NE(moved, notes.items.end());
    *findJsonMember(*moved, "at") = makeJsonNumber(1.5);
    entries[0].data = bytesOf(toPrettyJson(document));

    const auto grainsSwing = [](const Opened& o) {
        const int t = voiceIndexByName(o.project->part, "v-grains");
        return t < 0 ? -2.0f : o.project->part.tracks[static_cast<std::size_t>(t)].swing;
    };
    Opened o = openBytes(zipOf(entries));
    ASSERT_TRUE(o.ok) << o.error;
    ASSERT_NE(findDiagnostic(o.diagnostics, "audition-notes-edited"), nullptr) << joinDiagnosticMessages(o.diagnostics);
    EXPECT_EQ(grainsSwing(o), 60.0f);
    const Bytes first = serialiseProjectPackage(*o.project, o.pool);
    Opened again = openBytes(first);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(grainsSwing(again), 60.0f);
    EXPECT_EQ(textOf(firstEntryOf(serialiseProjectPackage(*again.project, again.pool))), textOf(firstEntryOf(first)));
}

// A note at minus infinity is saved as null: it sorts where a note without a time does, with
// the kept notes after every timed one, so the file reads back in the same order and under the
// same fingerprint.
TEST_F(ProjectLoad, NotesAtMinusInfinityKeepTheirPlace) {
    JsonValue document = parseBytes(plainDemo());
    JsonValue& audition = *findJsonMember(document, "audition");
    JsonValue& notes = *findJsonMember(audition, "notes");
    ASSERT_FALSE(notes.items.empty());
    const std::string voice = jsonStringOr(notes.items[0], "voice", "");
    for (const char* marker : {"@minus-inf", "@minus-infinity"}) {
        JsonValue note = makeJsonObject();
        setJsonMember(note, "at", makeJsonStringCopy(marker));
        setJsonMember(note, "voice", makeJsonStringCopy(voice));
        setJsonMember(note, "vel", makeJsonNumber(1));
        notes.items.insert(notes.items.begin(), std::move(note));
    }
    std::string text = toPrettyJson(document);
    for (const auto& [marker, raw] : {std::pair{"\"@minus-inf\"", "-inf"}, std::pair{"\"@minus-infinity\"", "-Infinity"}})
        text.replace(text.find(marker), std::string_view(marker).size(), raw);
    // The grid beside the notes stands for them as edited, so the open keeps it.
    const JsonValue& steps = *findJsonMember(*findJsonMember(audition, "ext"), "com.tavimorra.steps/1");
    const std::string recorded = jsonStringOr(steps, "notes", "");
    const JsonValue edited = parsedJson(text);
    text.replace(text.find(recorded), recorded.size(),
                 notesFingerprint(*findJsonMember(*findJsonMember(edited, "audition"), "notes")));

    Opened o = openBytes(bytesOf(text));
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(findDiagnostic(o.diagnostics, "audition-notes-edited"), nullptr) << joinDiagnosticMessages(o.diagnostics);
    const JsonValue saved = parseBytes(serialiseProjectPackage(*o.project, o.pool));
    const JsonValue& savedAudition = *findJsonMember(saved, "audition");
    const JsonValue& savedNotes = *findJsonMember(savedAudition, "notes");
    ASSERT_GE(savedNotes.items.size(), 2u);
    const std::size_t n = savedNotes.items.size();
    EXPECT_EQ(writeJson(savedNotes.items[n - 2]), R"({"at":null,"voice":")" + voice + R"(","vel":1})");
    EXPECT_EQ(writeJson(savedNotes.items[n - 1]), R"({"at":null,"voice":")" + voice + R"(","vel":1})");
    const JsonValue& savedSteps = *findJsonMember(*findJsonMember(savedAudition, "ext"), "com.tavimorra.steps/1");
    EXPECT_EQ(jsonStringOr(savedSteps, "notes", ""), notesFingerprint(savedNotes));
    expectSteadySave(o);
}

// Rewrites no reader sees whole are told at their member with what the save holds there: an
// order that names no place the entry plays in, and a number JSON has no spelling for.
TEST_F(ProjectLoad, OrdersAndNumbersThatAreNotFiniteAreToldAsSaved) {
    const JsonValue demo = parseBytes(plainDemo());
    const JsonValue& state = *findJsonMember(demo, "state");
    const std::string voice = findJsonMember(state, "voices")->members.front().key;
    const std::string sample = findJsonMember(state, "samples")->members.front().key;
    struct Case {
        std::string pointer, raw, code, message;  // message without what the save holds
    };
    const Case cases[] = {
        {"/state/voices/" + voice + "/order", "2.5", "order-renumbered", "Not the place it plays in (2.5); played and saved as "},
        {"/state/voices/" + voice + "/order", "\"x\"", "order-renumbered", "Not the place it plays in (\"x\"); played and saved as "},
        {"/state/samples/" + sample + "/order", "-1", "order-renumbered", "Not the place it plays in (-1); played and saved as "},
        {"/state/later", "-inf", "not-finite", "Not a finite number (-inf); saved as "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer + " <- " + c.raw);
        JsonValue document = demo;
        const std::size_t slash = c.pointer.rfind('/');
        JsonValue* parent = valueAtPointer(document, c.pointer.substr(0, slash));
        ASSERT_NE(parent, nullptr);
        setJsonMember(*parent, c.pointer.substr(slash + 1), makeJsonStringCopy("@raw"));
        std::string text = toPrettyJson(document);
        text.replace(text.find("\"@raw\""), 6, c.raw);

        Opened o = openBytes(bytesOf(text));
        ASSERT_TRUE(o.ok) << o.error;
        const JsonValue saved = parseBytes(serialiseProjectPackage(*o.project, o.pool));
        const JsonValue* held = valueAtPointer(saved, c.pointer);
        ASSERT_NE(held, nullptr);
        // Entries the change moved past are renumbered too, each told at its own order.
        const auto d = std::find_if(o.diagnostics.begin(), o.diagnostics.end(),
                                    [&](const Diagnostic& x) { return x.pointer == c.pointer && x.code == c.code; });
        ASSERT_NE(d, o.diagnostics.end()) << joinDiagnosticMessages(o.diagnostics);
        EXPECT_EQ(d->message, c.message + writeJson(*held));
        const Bytes first = serialiseProjectPackage(*o.project, o.pool);
        Opened again = openBytes(first);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(textOf(serialiseProjectPackage(*again.project, again.pool)), textOf(first));
    }
}

// What a failed open must leave exactly as it was: the project, the samples and the extras.
class FailedOpen : public ProjectLoad {
protected:
    std::unique_ptr<Project> project = std::make_unique<Project>(buildDemoProject());
    std::unique_ptr<Project> expected;
    SamplePool pool;
    std::vector<const Sample*> samples;

    void SetUp() override {
        project->seed = 99;
        loadFactorySamples(*project, pool);
        expected = std::make_unique<Project>(*project);
        pool.openedDocument = parsedJson(R"({"kind":"instance","x":1.50})");
        pool.preservedFields.push_back({{"x"}, makeJsonNumber(1), ""});
        pool.keptEntries.push_back({"readme.txt", bytesOf("kept"), true});
        for (const auto& s : pool.samples) samples.push_back(s.get());
    }

    void expectUnchanged(const std::string& what) {
        SCOPED_TRACE(what);
        testing::expectSameProject(*project, *expected);
        ASSERT_EQ(pool.samples.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(pool.samples[i].get(), samples[i]);
        EXPECT_EQ(writeJson(pool.openedDocument), R"({"kind":"instance","x":1.50})");
        ASSERT_EQ(pool.preservedFields.size(), 1u);
        EXPECT_EQ(pool.preservedFields[0].path[0], "x");
        ASSERT_EQ(pool.keptEntries.size(), 1u);
        EXPECT_EQ(pool.keptEntries[0].data, bytesOf("kept"));
    }

    // Opens the bytes; the error text.
    std::string failBytes(const Bytes& bytes, const std::string& what) {
        std::string error;
        EXPECT_FALSE(loadProjectBytes(bytes, *project, pool, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        expectUnchanged(what);
        return error;
    }
};

TEST_F(FailedOpen, FilesThatCannotBeRead) {
    TempFolder folder;
    writeFileBytes(folder.file("huge"), {});
    std::filesystem::resize_file(folder.file("huge"), kMaxWholeFileBytes + 1);
    for (const std::string& path : {folder.file("missing.project.tavi"), folder.path().string(), folder.file("huge")}) {
        std::string error;
        EXPECT_FALSE(loadProjectFile(path, *project, pool, &error));
        EXPECT_EQ(error, "cannot open " + path);
        expectUnchanged(path);
    }
}

TEST_F(FailedOpen, DocumentsThatAreNoProjectOfOurs) {
    HatProject hat;
    JsonValue otherPlugin = hat.document();
    setJsonMember(otherPlugin, "plugin", makeJsonStringCopy("other"));
    JsonValue noVoices = hat.document();
    setJsonMember(*findJsonMember(noVoices, "state"), "voices", makeJsonObject());
    JsonValue noState = hat.document();
    setJsonMember(noState, "state", makeJsonNumber(1));

    const std::string badJson = failBytes(zipOf({{"instance.json", bytesOf("{\"kind\": \"instance\",}"), true}}),
                                          "bad instance.json");
    EXPECT_EQ(badJson.rfind("The document is not valid JSON: ", 0), 0u) << badJson;
    EXPECT_TRUE(badJson.ends_with(" (/instance.json)")) << badJson;
    EXPECT_EQ(failBytes(jsonBytes(otherPlugin), "other plugin"), "This document is for \"other\", not Tavimorra (/plugin)");
    EXPECT_EQ(failBytes(packageOf(otherPlugin), "other plugin, zipped"),
              "This document is for \"other\", not Tavimorra (/plugin)");
    EXPECT_EQ(failBytes(jsonBytes(noVoices), "no voices"), "The document has no voice this build can load (/state/voices)");
    EXPECT_EQ(failBytes(jsonBytes(noState), "no state"), "The document has no Tavimorra state (/state)");
}

// An archive that names instance.json is a project of the current format, however damaged that
// entry is: the open says what is wrong with it, never what the older format would miss.
TEST_F(FailedOpen, ADamagedDocumentIsNamedAsSuch) {
    HatProject hat;
    const Bytes package = packageOf(hat.document(), {{"project.json", bytesOf("{}"), false}});
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string error;
    };
    const Case cases[] = {
        {"checksum", [](Bytes& zip) { testing::flipChecksum(zip, "instance.json"); },
         "The archive's instance.json is damaged: Checksum mismatch (/instance.json)"},
        {"stream cut", [](Bytes& zip) { testing::cutStoredBytes(zip, "instance.json", 3); },
         "The archive's instance.json is damaged: Cannot decompress: stream ends early (/instance.json)"},
    };
    for (const Case& c : cases) {
        Bytes file = package;
        c.damage(file);
        EXPECT_TRUE(isInstanceDocument(file)) << c.what;
        EXPECT_EQ(failBytes(file, c.what), c.error);
        Diagnostics diagnostics;
        EXPECT_FALSE(readPackage(file, "instance.json", &diagnostics, kProjectZipLimits)) << c.what;
        ASSERT_FALSE(diagnostics.empty()) << c.what;
        EXPECT_EQ(diagnostics.back().code, "document-damaged") << c.what;
    }
}

TEST_F(FailedOpen, OtherInputTakesTheOlderFormatsRoad) {
    // Not recognised as a current project: the older format's reader decides, and fails.
    failBytes({}, "empty");
    failBytes(bytesOf("{\"kind\": \"clip\"}"), "a clip");
    failBytes(zipOf({{"readme.txt", bytesOf("x"), false}}), "a zip without instance.json");
}

// An archive behind other bytes, its offsets moved past them, as a self-extracting program carries
// it (or "zip -A" leaves it).
Bytes behindAStub(const Bytes& stub, const Bytes& zip) {
    Bytes out = stub;
    out.insert(out.end(), zip.begin(), zip.end());
    const auto shift = [&](std::size_t at) {
        const std::uint32_t moved = readU32LE(out.data(), at) + static_cast<std::uint32_t>(stub.size());
        for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(moved >> (8 * i));
    };
    const std::size_t end = out.size() - 22;
    for (std::size_t q = readU32LE(zip.data(), zip.size() - 22 + 16) + stub.size(); q < end;) {
        shift(q + 42);
        q += 46 + readU16LE(out.data(), q + 28) + readU16LE(out.data(), q + 30) + readU16LE(out.data(), q + 32);
    }
    shift(end + 16);
    return out;
}

// The bytes alone decide the format, once, whatever road the text or archive then takes: a byte
// order mark is skipped, a document of ours that lost its kind is still ours, and anything else is
// read, or refused, as an older project. A refusal names its cause, not the character the parser
// stopped at.
TEST_F(ProjectLoad, TheBytesDecideTheFormatOnce) {
    const Bytes mark = {0xEF, 0xBB, 0xBF};
    const auto marked = [&](const Bytes& bytes) {
        Bytes out = mark;
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    };
    HatProject hat;
    const JsonValue instance = hat.document();
    JsonValue unnamed = instance;
    unnamed.members.erase(unnamed.members.begin());
    ASSERT_EQ(findJsonMember(unnamed, "kind"), nullptr);
    const Bytes older = bytesOf(R"({"name": "Old", "patterns": [{"numTracks": 1, "tracks": [{"id": "kick"}]}]})");
    struct Case {
        const char* what;
        Bytes bytes;
        bool current;
        const char* error;  // null: it opens
        const char* told;   // a code the open tells, or null
    };
    const Case cases[] = {
        {"current, plain", jsonBytes(instance), true, nullptr, nullptr},
        {"current, behind a mark", marked(jsonBytes(instance)), true, nullptr, nullptr},
        {"current without its kind", jsonBytes(unnamed), true, nullptr, "missing-kind"},
        {"current without its kind, behind a mark", marked(jsonBytes(unnamed)), true, nullptr, "missing-kind"},
        {"current, zipped", packageOf(instance), true, nullptr, nullptr},
        {"older, plain", older, false, nullptr, nullptr},
        {"older, behind a mark", marked(older), false, nullptr, nullptr},
        {"older, zipped", zipOf({{"project.json", older, true}}), false, nullptr, nullptr},
        {"blank text", bytesOf("  \n"), false, "empty document", nullptr},
        {"a mark alone", mark, false, "empty document", nullptr},
        {"a zip of neither", zipOf({{"readme.txt", bytesOf("x"), false}}), false, "package is missing project.json",
         nullptr},
        {"JSON cut short", bytesOf(R"({"name": "Old", "patterns": [)"), false,
         "The document is not valid JSON: invalid number", nullptr},
        {"other text", bytesOf("name = Old\n"), false, "Neither a JSON document nor a zip archive", nullptr},
        {"a package behind other bytes", behindAStub(bytesOf("#!/bin/sh\n"), packageOf(instance)), false,
         "Neither a JSON document nor a zip archive", nullptr},
        {"a package behind a program", behindAStub(Bytes{0x7F, 'E', 'L', 'F', 2, 1, 1, 0}, packageOf(instance)),
         false, "Neither a JSON document nor a zip archive", nullptr},
        {"current, zipped with its folder", zipOf({{"MyProject/instance.json", jsonBytes(instance), true}}), false,
         "The archive holds instance.json in a folder, as MyProject/instance.json, not at its top: zip the files in "
         "the project's folder, not the folder",
         nullptr},
        {"older, zipped with its folder", zipOf({{"Old/project.json", older, true}, {"Old/samples/a.wav", testWav(1), false}}),
         false,
         "The archive holds project.json in a folder, as Old/project.json, not at its top: zip the files in the "
         "project's folder, not the folder",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isInstanceDocument(c.bytes), c.current);
        const Opened o = openBytes(c.bytes);
        EXPECT_EQ(o.ok, c.error == nullptr) << o.error;
        if (c.error != nullptr) {
            EXPECT_EQ(o.error, c.error);
        }
        if (c.told != nullptr) {
            EXPECT_NE(findDiagnostic(o.diagnostics, c.told), nullptr);
        }
        if (!o.ok) continue;
        // The current format keeps its document for the next save; the older one keeps nothing.
        EXPECT_EQ(o.pool.openedDocument.kind == JsonKind::Object, c.current);
        if (!c.current) {
            EXPECT_STREQ(o.project->name, "Old");
        }
    }
}

TEST_F(FailedOpen, EveryTruncationOfAPackage) {
    HatProject hat;
    const Bytes zipped = hat.save();
    for (std::size_t n = 0; n < zipped.size(); ++n)
        failBytes(Bytes(zipped.begin(), zipped.begin() + static_cast<std::ptrdiff_t>(n)), "zip cut at " + std::to_string(n));
    const Bytes plain = jsonBytes(hat.document());
    const std::size_t end = textOf(plain).rfind('}');
    for (std::size_t n = 0; n < end; n += 7)
        failBytes(Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n)), "json cut at " + std::to_string(n));
}

TEST_F(FailedOpen, ZipBombs) {
    const Bytes zeros(4 << 20, 0);
    const Bytes packed = deflateFixed(zeros.data(), zeros.size());
    ASSERT_LT(packed.size(), zeros.size() / 50);

    // A document that claims to be small but unpacks to megabytes of nothing is no project.
    Bytes lyingDocument = packageOf(parsedJson(R"({"kind":"instance","pad":")" + std::string(1 << 20, ' ') + "\"}"));
    declareSize(lyingDocument, "instance.json", 1000);
    failBytes(lyingDocument, "lying document");
}

TEST_F(FailedOpen, AudioOverTheBudgetIsRefusedBeforeDecoding) {
    // One 8-bit frame more than 2 MiB decodes to 4 bytes more than 8 MiB of floats: 64 slots of
    // it are just over the budget (the smallest such asset keeps the test quick).
    EXPECT_EQ(failBytes(sharedAssetPackage(testing::eightBitWav((2u << 20) + 1), kSampleSlotCount),
                        "512 MiB and 256 bytes of audio"),
              kAudioTooLargeError);
}

TEST_F(ProjectLoad, ZipBombEntriesWithinTheLimitsOrLyingAboutTheirSize) {
    HatProject hat;
    const Bytes zeros(8 << 20, 0);
    const Bytes bombed = packageOf(hat.document(), {{"assets/" + assetHash(hat.wav), hat.wav, false},
                                                    {"bomb.bin", zeros, true}});
    ASSERT_LT(bombed.size(), zeros.size() / 50);
    // Within the limits it really unpacks, and is carried along like any other entry.
    Opened o = openBytes(bombed);
    ASSERT_TRUE(o.ok) << o.error;
    ASSERT_EQ(o.pool.keptEntries.size(), 1u);
    EXPECT_EQ(o.pool.keptEntries[0].data.size(), zeros.size());

    // One that states another size, small or past the limit, is read where its stream ends, its
    // checksum holding: what counts against the limits is what it unpacks to.
    for (const std::uint32_t stated : {4096u, 0x40000001u}) {
        SCOPED_TRACE(stated);
        Bytes lying = bombed;
        declareSize(lying, "bomb.bin", stated);
        Opened l = openBytes(lying);
        ASSERT_TRUE(l.ok) << l.error;
        ASSERT_EQ(l.pool.keptEntries.size(), 1u);
        EXPECT_EQ(l.pool.keptEntries[0].data, zeros);
        EXPECT_EQ(l.pool.samples[0]->fileBytes, hat.wav);
    }
}

TEST(StateKindOf, ProjectOnlyWithAProjectBlock) {
    struct Case {
        const char* json;
        StateKind expected;
    };
    const Case cases[] = {
        {R"({"state": {"project": 1}})", StateKind::Project},
        {R"({"state": {"project": {}}})", StateKind::Project},
        {R"({"state": {}})", StateKind::Kit},
        {R"({"state": 1})", StateKind::Kit},
        {R"({"project": {}})", StateKind::Kit},
        {"[]", StateKind::Kit},
    };
    for (const Case& c : cases) EXPECT_EQ(stateKindOf(parsedJson(c.json)), c.expected) << c.json;
}

TEST(CollectUnknownFields, OnlyMembersTheRewriteLacks) {
    const JsonValue read = parsedJson(
        R"({"a": 1, "new": {"x": 1}, "o": {"k": 1, "extra": true}, "arr": [{"q": 1, "z": 2}], "short": [{"y": 1}], "changed": {"w": 1}})");
    const JsonValue rewrite = parsedJson(
        R"({"a": 2, "o": {"k": 1}, "arr": [{"q": 1}], "short": [{"y": 1}, {"y": 2}], "changed": 5})");
    std::vector<PreservedField> found;
    collectUnknownFields(found, read, rewrite, {});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path, (std::vector<std::string>{"new"}));
    EXPECT_EQ(found[0].previousKey, "a");
    EXPECT_EQ(writeJson(found[0].value), R"({"x":1})");
    EXPECT_EQ(found[1].path, (std::vector<std::string>{"o", "extra"}));
    EXPECT_EQ(found[1].previousKey, "k");
    EXPECT_EQ(found[2].path, (std::vector<std::string>{"arr", "0", "z"}));
    EXPECT_EQ(found[2].previousKey, "q");
}

// Keys spelled to land together in any table that hashes only part of a key, or with a hash a
// file can know: a hundred thousand of them are each read and saved once, in the file's order,
// and one more of the same spelling is still found as a repeat.
TEST(ProjectLoadCollidingKeys, AHundredThousandKeysSpelledAlikeAreEachKeptOnce) {
    constexpr std::size_t kCount = 100000;
    const auto sixDigits = [](std::size_t i) {
        std::string digits = std::to_string(i);
        return std::string(6 - digits.size(), '0') + digits;
    };
    struct Case {
        const char* what;
        std::function<std::string(std::size_t)> key;
    };
    const Case cases[] = {
        {"one length, the first and last eight bytes shared",
         [&](std::size_t i) { return "aaaaaaaa" + sixDigits(i) + "zzzzzzzz"; }},
        {"a hundred bytes that differ only in their middle",
         [&](std::size_t i) { return std::string(47, 'm') + sixDigits(i) + std::string(47, 'm'); }},
    };
    auto demo = std::make_unique<Project>(buildDemoProject());
    const Bytes demoSave = serialiseProjectPackage(*demo, SamplePool{});
    const JsonValue base = parseBytes(isZipMagic(demoSave.data(), demoSave.size()) ? firstEntryOf(demoSave) : demoSave);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JsonValue document = base;
        const std::size_t known = document.members.size();
        for (std::size_t i = 0; i < kCount; ++i)
            document.members.push_back({c.key(i), makeJsonNumber(static_cast<double>(i))});

        Opened opened = openBytes(jsonBytes(document));
        ASSERT_TRUE(opened.ok) << opened.error;
        const Bytes saved = serialiseProjectPackage(*opened.project, opened.pool);
        const JsonValue held = parseBytes(isZipMagic(saved.data(), saved.size()) ? firstEntryOf(saved) : saved);
        ASSERT_EQ(held.members.size(), known + kCount);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < kCount; ++i) {
            const JsonMember& m = held.members[known + i];
            if (m.key != c.key(i) || m.value.kind != JsonKind::Number || m.value.number != static_cast<double>(i)) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "members not saved as read, in order";
        Opened again = openBytes(saved);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(serialiseProjectPackage(*again.project, again.pool), saved);

        document.members.push_back({c.key(kCount / 2), makeJsonNumber(0)});
        Opened repeated = openBytes(jsonBytes(document));
        EXPECT_FALSE(repeated.ok);
        EXPECT_NE(repeated.error.find("duplicate key \"" + c.key(kCount / 2) + "\""), std::string::npos) << repeated.error;
    }
}

}  // namespace
}  // namespace tavi::tm
