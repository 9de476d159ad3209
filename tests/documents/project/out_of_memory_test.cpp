// Every open and save of a file, with each of its allocations in turn failing: the caller gets
// "not enough memory to ..." and nothing it holds changes; a save leaves the old file whole.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "documents/kits/builtin_kits.h"
#include "documents/kits/kit_files.h"
#include "documents/project/project_loader.h"
#include "documents/state/project_state.h"
#include "documents/project/project_writer.h"
#include "documents/state/record_text.h"
#include "engine/factory/demo_project.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/slot_import.h"
#include "tests/documents/kit_test_support.h"
#include "tests/documents/project_compare.h"
#include "tests/documents/project_file_support.h"
#include "tests/failing_allocator.h"

namespace tavi::tm {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::readFileBytes;
using testing::TempFolder;
using testing::testWav;
using testing::writeFileBytes;

// The editor's project, samples and document extras, as an open must leave them when it fails.
struct Editor {
    std::unique_ptr<Project> project = std::make_unique<Project>(buildDemoProject());
    std::unique_ptr<Project> expected;
    SamplePool pool;
    const Sample* sample = nullptr;

    Editor() {
        project->seed = 77;
        project->slotCount = 1;
        project->slots[0] = SampleSlot{};
        copyToField(project->slots[0].name, "Hat");
        EXPECT_TRUE(loadSlotFromWavBytes(pool, 0, testWav(9)));
        sample = pool.samples[0].get();
        pool.openedDocument = makeJsonObject();
        pool.preservedFields.push_back({{"extra"}, JsonValue{}, ""});
        pool.keptEntries.push_back({"keep.txt", {1, 2, 3}, false});
        expected = std::make_unique<Project>(*project);
    }

    void expectUntouched() const {
        testing::expectSameProject(*project, *expected);
        ASSERT_EQ(pool.samples.size(), 1u);
        EXPECT_EQ(pool.samples[0].get(), sample);
        EXPECT_EQ(pool.openedDocument.kind, JsonKind::Object);
        EXPECT_EQ(pool.preservedFields.size(), 1u);
        EXPECT_EQ(pool.keptEntries.size(), 1u);
    }
};

// Runs an operation again and again, with each of its allocations failing in turn. `attempt`
// sets up afresh, runs the operation through the runner it is given (only there can an
// allocation fail) and checks the outcome; it returns whether the operation succeeded, as it
// does when nothing fails and may where the failing allocation had a fallback.
template <typename Attempt>
void failEachAllocation(Attempt attempt) {
    // The first run may fill caches that later ones find, so the second one is counted.
    ASSERT_TRUE(attempt([](auto&& operation) { operation(); }));
    long total = 0;
    ASSERT_TRUE(attempt([&](auto&& operation) { total = test::allocationsOf(operation); }));
    ASSERT_GT(total, 0);
    int failed = 0;
    for (long n : test::failurePoints(total, 80)) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total) + " fails");
        bool reached = false;
        const bool ok = attempt([&](auto&& operation) { reached = test::withAllocationFailing(n, operation); });
        EXPECT_TRUE(reached);
        if (!ok) ++failed;
    }
    EXPECT_GT(failed, 0);
}

Bytes hatPackage() {
    Editor source;
    source.pool.openedDocument = JsonValue{};
    source.pool.keptEntries.clear();
    source.pool.preservedFields.clear();
    return serialiseProjectPackage(*source.project, source.pool);
}

Bytes legacyArchive() {
    return testing::zipOf({{"project.json", bytesOf(R"({"name": "Old", "samples": ["kick.wav", "kick.wav"],
                                                          "patterns": [{"numTracks": 1, "tracks": [{"id": "kick"}]}]})"), true},
                           {"samples/kick.wav", testWav(1), false}});
}

TEST(OutOfMemory, ProjectOpensOfEitherFormatChangeNothing) {
    TempFolder folder;
    const std::string current = folder.file("song.project.tavi");
    const std::string legacy = folder.file("old.tvp");
    writeFileBytes(current, hatPackage());
    writeFileBytes(legacy, legacyArchive());
    for (const std::string& path : {current, legacy}) {
        SCOPED_TRACE(path);
        failEachAllocation([&](auto underFailure) {
            Editor editor;
            std::string error;
            bool ok = true;
            underFailure([&] { ok = loadProjectFile(path, *editor.project, editor.pool, &error); });
            if (ok) return true;
            EXPECT_EQ(error, "not enough memory to open " + path);
            editor.expectUntouched();
            return false;
        });
    }
    // Bytes without a file name behind them.
    Editor editor;
    std::string error;
    const Bytes bytes = hatPackage();
    EXPECT_TRUE(test::withAllocationFailing(
        0, [&] { EXPECT_FALSE(loadProjectBytes(bytes, *editor.project, editor.pool, &error)); }));
    EXPECT_EQ(error, "not enough memory to open the project");
    editor.expectUntouched();
}

TEST(OutOfMemory, KitOpensChangeNothing) {
    TempFolder folder;
    const std::string path = folder.file("kit.kit.tavi");
    ASSERT_TRUE(saveKitFile(path, buildFactoryKit(2), nullptr));
    const Part before = buildFactoryKit(5);
    failEachAllocation([&](auto underFailure) {
        auto part = std::make_unique<Part>(before);
        std::string error;
        bool ok = true;
        underFailure([&] { ok = loadKitRef(path, part.get(), &error); });
        if (ok) return true;
        EXPECT_EQ(error, "not enough memory to open " + path);
        kit_test::expectSameKit(*part, before);
        return false;
    });
}

TEST(OutOfMemory, WavImportChangesNothing) {
    TempFolder folder;
    const std::string path = folder.file("snare.wav");
    writeFileBytes(path, testWav(3, 4000, true));
    failEachAllocation([&](auto underFailure) {
        Editor editor;
        std::string error;
        bool ok = true;
        underFailure([&] { ok = importWavToSlot(editor.pool, *editor.project, path, &error) >= 0; });
        if (ok) return true;
        EXPECT_EQ(error, "not enough memory to open " + path);
        editor.expectUntouched();
        return false;
    });
}

TEST(OutOfMemory, SavesLeaveTheOldFileWhole) {
    TempFolder folder;
    const std::string project = folder.file("song.project.tavi");
    const std::string kit = folder.file("kit.kit.tavi");
    const Bytes old = bytesOf("the old file");
    const Editor editor;
    const Part part = buildFactoryKit(3);
    struct Case {
        std::string path;
        std::function<bool(std::string*)> save;
    };
    const Case cases[] = {
        {project, [&](std::string* error) { return writeProjectFile(project, *editor.project, editor.pool, error); }},
        {kit, [&](std::string* error) { return saveKitFile(kit, part, error); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        failEachAllocation([&](auto underFailure) {
            writeFileBytes(c.path, old);
            std::string error;
            bool ok = true;
            underFailure([&] { ok = c.save(&error); });
            if (ok) return true;
            EXPECT_EQ(error, "not enough memory to save");
            EXPECT_EQ(readFileBytes(c.path), old);
            return false;
        });
        // No half-written file is left beside it.
        EXPECT_EQ(folder.listing().size(), &c == &cases[0] ? 1u : 2u);
    }
}

}  // namespace
}  // namespace tavi::tm
