#include "documents/project/unreadable_samples.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "documents/state/record_text.h"
#include "engine/factory/demo_project.h"
#include "engine/samples/sample_loading.h"
#include "tests/documents/project_file_support.h"

namespace tavi::tm {
namespace {

// A slot stays the unreadable one it was opened as while its id and name are those it had, it is
// in use and it has no audio of its own; tags and slices may change. Whatever else happens to it
// (cleared, replaced, a different slot put there) ends that, and putting it back restores it.
TEST(UnreadableSamples, TheSlotIsTheOneOpenedUntilItChanges) {
    struct Case {
        const char* what;
        std::function<void(Project&, SamplePool&)> change;
        bool still;
    };
    const Case cases[] = {
        {"as opened", [](Project&, SamplePool&) {}, true},
        {"a tag added", [](Project& p, SamplePool&) { p.slots[2].tagCount = 1; }, true},
        {"cleared", [](Project& p, SamplePool&) { p.slots[2] = SampleSlot{}; }, false},
        {"another name", [](Project& p, SamplePool&) { copyToField(p.slots[2].name, "other.wav"); }, false},
        {"another id", [](Project& p, SamplePool&) { copyToField(p.slots[2].id, "smp-other"); }, false},
        {"no longer in use", [](Project& p, SamplePool&) { p.slotCount = 2; }, false},
        {"given audio", [](Project&, SamplePool& pool) { loadSlotFromWavBytes(pool, 2, testing::testWav(1)); }, false},
    };
    for (const Case& c : cases) {
        auto project = std::make_unique<Project>(buildDemoProject());
        project->slotCount = 3;
        copyToField(project->slots[2].id, "smp-bad");
        copyToField(project->slots[2].name, "bad.wav");
        SamplePool pool;
        ensurePoolSlot(pool, 2);
        pool.unreadableSamples.push_back({2, "", "", "asset:00", "damaged", nullptr, "/assets/smp-bad"});
        tieUnreadableSamples(*project, pool);
        ASSERT_NE(unreadableSampleAt(*project, pool, 2), nullptr) << c.what;

        const SampleSlot opened = project->slots[2];
        c.change(*project, pool);
        EXPECT_EQ(unreadableSampleAt(*project, pool, 2) != nullptr, c.still) << c.what;
        EXPECT_EQ(unreadableSamplesText(*project, pool),
                  c.still ? "1 sample could not be read: slot 2 'bad.wav', damaged" : "")
            << c.what;
        EXPECT_EQ(unreadableSampleAt(*project, pool, 1), nullptr) << c.what;
        if (pool.samples[2]->fileBytes.empty()) {
            // Back as it was, as an undo puts it.
            project->slots[2] = opened;
            project->slotCount = 3;
            EXPECT_NE(unreadableSampleAt(*project, pool, 2), nullptr) << c.what;
        }
    }
}

}  // namespace
}  // namespace tavi::tm
