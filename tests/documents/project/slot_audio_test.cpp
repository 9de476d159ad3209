#include "documents/project/slot_audio.h"

#include <gtest/gtest.h>

#include "engine/samples/wav_codec.h"
#include "tests/documents/project_file_support.h"

namespace tavi::tm {
namespace {

using testing::Bytes;
using testing::eightBitWav;
using testing::testWav;

// Every one of the 64 slots naming the same file.
SlotFiles allSlots(const Bytes& file) {
    SlotFiles files{};
    files.fill(&file);
    return files;
}

TEST(SlotAudioBudget, CountsEverySlotFromTheHeadersAlone) {
    // 2 MiB of 8-bit frames decode to 8 MiB of floats; 64 slots of it make the budget exactly.
    const Bytes atBudget = eightBitWav(2u << 20);
    const Bytes frameMore = eightBitWav((2u << 20) + 1);
    const Bytes stereoHalf = eightBitWav(1u << 20, true);
    const Bytes stereoMore = eightBitWav((1u << 20) + 1, true);
    // A file of 9 MiB whose audio is one frame: 64 slots keep 576 MiB of file bytes.
    const Bytes bigFile = eightBitWav(1, false, 9u << 20);
    const Bytes notAudio(16u << 20, 7);
    EXPECT_TRUE(slotAudioFitsBudget(allSlots(atBudget)));
    EXPECT_FALSE(slotAudioFitsBudget(allSlots(frameMore)));
    EXPECT_TRUE(slotAudioFitsBudget(allSlots(stereoHalf)));
    EXPECT_FALSE(slotAudioFitsBudget(allSlots(stereoMore)));
    EXPECT_FALSE(slotAudioFitsBudget(allSlots(bigFile)));
    EXPECT_TRUE(slotAudioFitsBudget(allSlots(notAudio)));  // it never decodes, so it costs nothing
    EXPECT_TRUE(slotAudioFitsBudget(SlotFiles{}));

    SlotFiles half{};
    for (std::size_t i = 0; i < 32; ++i) half[i] = &frameMore;
    EXPECT_TRUE(slotAudioFitsBudget(half));
}

TEST(SlotAudioLoad, EachFileDecodedOnceAndCopiedToItsSlots) {
    const Bytes a = testWav(1, 300, true);
    const Bytes b = testWav(2);
    const Bytes broken = testing::bytesOf("RIFF, but no audio");
    SlotFiles files{};
    files[0] = &a, files[1] = &b, files[2] = &a, files[3] = &broken, files[5] = &broken, files[6] = &a;
    SamplePool pool;
    const auto loaded = loadSlotFiles(pool, files, 8);

    ASSERT_EQ(pool.samples.size(), 8u);  // every slot has a sample, silent or not
    const std::array<bool, 8> expected = {true, true, true, false, false, false, true, false};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i], expected[i]);
        ASSERT_TRUE(pool.samples[i]);
        if (!expected[i]) {
            EXPECT_EQ(pool.samples[i]->frames, 0);
        }
    }
    WavData decoded;
    ASSERT_TRUE(readWav(a.data(), a.size(), decoded));
    for (std::size_t i : {0u, 2u, 6u}) {
        const Sample& s = *pool.samples[i];
        EXPECT_EQ(s.left, decoded.left);
        EXPECT_EQ(s.right, decoded.right);
        EXPECT_EQ(s.frames, decoded.frames);
        EXPECT_EQ(s.fileBytes, a);
        EXPECT_EQ(s.peak, pool.samples[0]->peak);
    }
    EXPECT_EQ(pool.samples[1]->fileBytes, b);
    EXPECT_TRUE(pool.samples[1]->right.empty());

    // Slots past the count are left alone.
    SamplePool few;
    loadSlotFiles(few, allSlots(a), 2);
    EXPECT_EQ(few.samples.size(), 2u);
}

}  // namespace
}  // namespace tavi::tm
