/*
 * Renders hand-edited copies of the demo project through the engine and checks that values past
 * their range do not make it louder. Each case edits two copies of one base document, one with the
 * bad numbers and one with the range ends in their place. Both are opened by the project loader,
 * played for two bars by a new engine and reduced to a peak, and the two peaks are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/engine.h"
#include "tests/documents/told/opened_ranges_support.h"

namespace tavi::tm {
namespace {

using testing::Demo;
using testing::memberAt;
using testing::openDocument;
using testing::OpenedFile;
using testing::setNumber;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kBeatsInTwoBars = 8.0;

// The loudest sample of two bars of the opened project through the engine, at its own tempo;
// NaN when any sample is not finite.
float twoBarPeak(const Project& project) {
    auto engine = std::make_unique<Engine>();
    engine->prepare(kRate, kBlock);
    engine->loadProject(project);
    ProcessContext context;
    context.tempo = 0.0;  // the part's own tempo
    // Eight beats as frames: at 120 bpm that is 4 s, or 192000 frames and 375 blocks. The loop
    // below renders whole blocks, so at other tempos it can run past this count by fewer than 512
    // frames.
    const auto frames = static_cast<int>(kBeatsInTwoBars * 60.0 / static_cast<double>(project.part.bpm) * kRate);
    std::vector<float> left(kBlock), right(kBlock);
    float peak = 0.0f;
    for (int done = 0; done < frames; done += kBlock) {
        engine->process(left.data(), right.data(), kBlock, context);
        for (int i = 0; i < kBlock; ++i) {
            const float a = std::fabs(left[static_cast<std::size_t>(i)]);
            const float b = std::fabs(right[static_cast<std::size_t>(i)]);
            // Tested before std::max, whose comparisons with NaN are false: a NaN sample would be
            // dropped there and the peak would look normal.
            if (!std::isfinite(a) || !std::isfinite(b)) return NAN;
            peak = std::max({peak, a, b});
        }
    }
    return peak;
}

// Each hand-edited copy of the demo plays no louder than the same file with every bad value
// set to the end of the range it passed, and plays only finite samples.
TEST(OpenedRangesSound, OutOfRangeFilesPeakNoHigherThanAtTheirRangeEnds) {
    Demo demo;
    using Path = std::vector<std::string>;
    const Path level{"state", "sounds", demo.kick, "params", "level"};
    const Path gain{"state", "voices", demo.kickVoice, "gain"};
    struct Edit {
        Path path;
        double bad;
        double end;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"level 500", {{level, 500, 1}}},
        {"level -500", {{level, -500, 0}}},
        {"body tune 1e12", {{{"state", "sounds", demo.kick, "params", "res_tune"}, 1e12, 400}}},
        {"decay 1e30", {{{"state", "sounds", demo.kick, "params", "res_decay"}, 1e30, 4}}},
        {"track gain 1e9", {{gain, 1e9, 2}}},
        {"LFO depth 7", {{{"state", "voices", demo.kickVoice, "lfos", "lfo1", "depth"}, 7, 1}}},
        {"route depth 3.5", {{{"state", "sounds", demo.kick, "velocity", "level"}, 3.5, 1}}},
        {"level 500 and track gain 1e9", {{level, 500, 1}, {gain, 1e9, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue bad = demo.document;
        JsonValue atEnds = demo.document;
        for (const Edit& e : c.edits) {
            setNumber(memberAt(bad, e.path), e.bad);
            setNumber(memberAt(atEnds, e.path), e.end);
        }
        const OpenedFile played = openDocument(bad);
        const OpenedFile reference = openDocument(atEnds);
        ASSERT_TRUE(played.ok) << played.error;
        ASSERT_TRUE(reference.ok) << reference.error;
        const float peak = twoBarPeak(*played.project);
        const float referencePeak = twoBarPeak(*reference.project);
        ASSERT_TRUE(std::isfinite(peak));
        // Two silent renders would also satisfy the comparison below, so the reference has to make
        // some sound.
        EXPECT_GT(referencePeak, 0.0f);
        // There is no tolerance here, so the bad file must render to exactly the reference's peak
        // or to a lower one.
        EXPECT_LE(peak, referencePeak);
    }
}

}  // namespace
}  // namespace tavi::tm
