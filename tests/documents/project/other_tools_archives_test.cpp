// Packages as other tools leave them: asset names written with backslashes by Windows archivers,
// and a document updated by a tool that appends a second record of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/project/unreadable_samples.h"
#include "documents/state/project_state.h"
#include "storage/sha256.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_reader.h"
#include "tests/documents/demo_document.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project_file_support.h"

// A namespace of its own: the folder's tests are compiled together.
namespace tavi::tm::other_tools {
namespace {

using testing::Bytes;

constexpr const char* kBackslashes =
    "The name separates its folders with backslashes, as some Windows tools write; read with slashes";

testing::OpenedRecords open(const Bytes& bytes) {
    testing::OpenedRecords o;
    o.ok = loadProjectBytes(bytes, *o.project, o.pool, &o.error, &o.diagnostics);
    return o;
}

std::vector<std::string> told(const Diagnostics& diagnostics) {
    std::vector<std::string> words;
    for (const Diagnostic& d : diagnostics) words.push_back(d.code + " " + d.pointer + " " + d.message);
    return words;
}

std::vector<std::string> entryNames(const Bytes& zip) {
    std::vector<std::string> names;
    for (const ZipRecord& r : readZip(zip.data(), zip.size(), nullptr, kProjectZipLimits).records)
        names.push_back(r.name);
    return names;
}

// A project of one slot, "hat.wav": its document and its audio.
struct OneSample {
    Bytes wav = testing::testWav(4, 300);
    std::string hash = sha256Hex(wav.data(), wav.size());
    Bytes document = testing::demoDocumentWith({{"hat.wav", wav}}, 5);
};

// An asset named "assets\<sha256>" is that asset: its slot plays, the open says so in words that
// hold, the tooltip has nothing to say, and the save names it with a slash. After a record of the
// name with a slash, it is a second record of that name, left out by the save.
TEST(OtherToolsArchives, AnAssetNamedWithBackslashesPlaysAndIsSavedWithSlashes) {
    const OneSample s;
    const std::string slashed = "assets/" + s.hash, backslashed = "assets\\" + s.hash;
    for (const bool afterSlashed : {false, true}) {
        SCOPED_TRACE(afterSlashed ? "after a record named with a slash" : "alone");
        std::vector<ZipEntry> entries = {{"instance.json", s.document, true}};
        const std::string standIn = "assets/" + std::string(64, 'f');
        if (afterSlashed) entries.push_back({slashed, s.wav, false});
        entries.push_back({standIn, s.wav, false});
        Bytes file = testing::zipOf(entries);
        testing::renameZipEntry(file, standIn, backslashed);

        testing::OpenedRecords o = open(file);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_TRUE(o.pool.samples.at(0)->fileBytes == s.wav);
        EXPECT_EQ(unreadableSamplesText(*o.project, o.pool), "");
        std::vector<std::string> expected = {"zip-name-separator /" + backslashed + " " + kBackslashes};
        if (afterSlashed)
            expected.push_back("zip-duplicate-name /" + slashed + " A second entry of the same name; a save leaves it out");
        EXPECT_EQ(told(o.diagnostics), expected);

        const Bytes saved = serialiseProjectPackage(*o.project, o.pool);
        EXPECT_EQ(entryNames(saved), (std::vector<std::string>{"instance.json", slashed}));
        testing::OpenedRecords again = open(saved);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_TRUE(again.diagnostics.empty()) << told(again.diagnostics).front();
        EXPECT_TRUE(again.pool.samples.at(0)->fileBytes == s.wav);
    }
}

// A package whose archiver wrote its names from "./", the folder it was run in: it opens as the
// package it is, each such name told, and is saved with the names it is read by. An entry named as
// a folder with a backslash and holding bytes all the same is told, not read, and kept.
TEST(OtherToolsArchives, NamesFromTheTopOpenAndAFolderHoldingBytesIsToldAndKept) {
    const OneSample s;
    const Bytes inFolder = testing::bytesOf("27 bytes under a folder name");
    const std::vector<std::pair<std::string, ZipEntry>> named = {
        {"./instance.json", {"", s.document, true}}, {"./assets/" + s.hash, {"", s.wav, false}}, {"notes\\", {"", inFolder, false}}};
    std::vector<ZipEntry> entries;
    for (std::size_t i = 0; i < named.size(); ++i) {
        entries.push_back(named[i].second);
        entries.back().name = std::string(named[i].first.size() - 1, 'q') + char('0' + i);
    }
    Bytes file = testing::zipOf(entries);
    for (std::size_t i = 0; i < named.size(); ++i) testing::renameZipEntry(file, entries[i].name, named[i].first);

    testing::OpenedRecords o = open(file);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_TRUE(o.pool.samples.at(0)->fileBytes == s.wav);
    EXPECT_EQ(unreadableSamplesText(*o.project, o.pool), "");
    const std::string top = "The name begins with ./, as some tools write; read from the archive's top";
    const std::string folder = "zip-folder-with-data /notes/ The name ends in a separator, as a folder's does, yet "
                               "the entry holds data; kept as stored, not read";
    const std::vector<std::string> said = told(o.diagnostics);
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0], "zip-name-top /./instance.json " + top);
    EXPECT_EQ(said[1], "zip-name-top /./assets/" + s.hash + " " + top);
    EXPECT_EQ(said[2], "zip-name-separator /notes\\ " + std::string(kBackslashes));
    EXPECT_EQ(said[3], folder);

    const Bytes saved = serialiseProjectPackage(*o.project, o.pool);
    EXPECT_EQ(entryNames(saved), (std::vector<std::string>{"instance.json", "assets/" + s.hash, "notes/"}));
    testing::OpenedRecords again = open(saved);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(told(again.diagnostics), std::vector<std::string>{said[3]});
    EXPECT_TRUE(again.pool.samples.at(0)->fileBytes == s.wav);
    // The folder's bytes are kept as they were stored, under the name it is read by.
    const ZipStoredEntry kept = testing::storedEntryNamed(saved, "notes/");
    ASSERT_GE(kept.stored.size(), 30u + 6 + inFolder.size());
    EXPECT_EQ(std::string(kept.stored.begin() + 30, kept.stored.begin() + 36), "notes/");
    EXPECT_TRUE(std::equal(inFolder.begin(), inFolder.end(), kept.stored.begin() + 36));
}

// A tool that updates a package by appending leaves two records of its document, both whole. The
// first is what opens, as ever; the words say so and that a save leaves the later one out. The
// same holds of the older format's "project.json".
TEST(OtherToolsArchives, ADocumentUpdatedByAppendingOpensTheFirstAndSaysSo) {
    const OneSample s;
    const auto appended = [](const std::string& name, const Bytes& first, const Bytes& later,
                             std::vector<ZipEntry> between) {
        std::string standIn = name;
        standIn.back() = 'X';
        between.insert(between.begin(), {name, first, true});
        between.push_back({standIn, later, true});
        Bytes file = testing::zipOf(between);
        testing::renameZipEntry(file, standIn, name);
        return file;
    };
    const auto words = [](const std::string& name) {
        return "zip-duplicate-name /" + name + " A later " + name + ", as an update by another tool leaves it; the first " +
               name + " is the one open, and a save leaves this later one out";
    };

    // The current format: the later record renames the project.
    std::string text(s.document.begin(), s.document.end());
    const std::size_t kind = text.find("\"kind\"");
    ASSERT_NE(kind, std::string::npos);
    std::string renamedText = text;
    renamedText.insert(kind, "\"name\": \"updated\", ");
    const Bytes file = appended("instance.json", s.document, Bytes(renamedText.begin(), renamedText.end()),
                                {{"assets/" + s.hash, s.wav, false}});
    testing::OpenedRecords o = open(file);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(told(o.diagnostics), (std::vector<std::string>{words("instance.json")}));
    EXPECT_TRUE(o.pool.samples.at(0)->fileBytes == s.wav);
    const Bytes saved = serialiseProjectPackage(*o.project, o.pool);
    EXPECT_EQ(entryNames(saved), (std::vector<std::string>{"instance.json", "assets/" + s.hash}));
    const Bytes savedDocument = readZip(saved.data(), saved.size(), nullptr, kProjectZipLimits).entries.at(0).data;
    EXPECT_EQ(std::string(savedDocument.begin(), savedDocument.end()).find("updated"), std::string::npos);
    testing::OpenedRecords again = open(saved);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.diagnostics.empty());

    // A record named from "./" before the one named exactly: the exact one opens, wherever it lies,
    // and the words do not call the other the later one.
    Bytes fromTheTop = testing::zipOf({{"qqinstance.json", Bytes(renamedText.begin(), renamedText.end()), true},
                                       {"assets/" + s.hash, s.wav, false},
                                       {"instance.json", s.document, true}});
    testing::renameZipEntry(fromTheTop, "qqinstance.json", "./instance.json");
    testing::OpenedRecords exact = open(fromTheTop);
    ASSERT_TRUE(exact.ok) << exact.error;
    const Bytes exactSave = serialiseProjectPackage(*exact.project, exact.pool);
    const Bytes exactDocument = readZip(exactSave.data(), exactSave.size(), nullptr, kProjectZipLimits).entries.at(0).data;
    EXPECT_EQ(std::string(exactDocument.begin(), exactDocument.end()).find("updated"), std::string::npos);
    EXPECT_EQ(told(exact.diagnostics),
              (std::vector<std::string>{
                  "zip-name-top /./instance.json The name begins with ./, as some tools write; read from the archive's top",
                  "zip-duplicate-name /instance.json Another instance.json, named otherwise in the archive; the "
                  "instance.json named exactly is the one open, and a save leaves this one out"}));

    // The older format: the later record renames the sound.
    const auto older = [](const char* sound) {
        const std::string t = std::string("{\"patterns\": [{\"kit\": {\"sounds\": [{\"machine\": \"drum\", \"id\": "
                                          "\"kick\", \"name\": \"") +
                              sound + "\"}]}, \"numTracks\": 1, \"tracks\": [{\"soundIndex\": 0, \"steps\": [{\"i\": 0}]}]}]}";
        return Bytes(t.begin(), t.end());
    };
    testing::OpenedRecords legacy = open(appended("project.json", older("First"), older("Later"), {}));
    ASSERT_TRUE(legacy.ok) << legacy.error;
    EXPECT_EQ(fieldText(legacy.project->part.sounds[0].name), "First");
    const std::vector<std::string> legacyWords = told(legacy.diagnostics);
    EXPECT_NE(std::find(legacyWords.begin(), legacyWords.end(), words("project.json")), legacyWords.end())
        << ::testing::PrintToString(legacyWords);
}

}  // namespace
}  // namespace tavi::tm::other_tools
