// The work of an open must grow with the file, not with its square, whatever part of it grows:
// a long list or one long string of any kind a document holds, with or without an id the open
// repairs. Work is counted, not timed: the bytes the open allocates and the bytes it hashes or
// compares as keys (which a look-up by a view of a key does without allocating).
#include "tests/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "storage/key_hash.h"
#include "tests/documents/growing_documents.h"

namespace tavi::tm {
namespace {

using namespace growing;

struct Work {
    long long allocated = 0;  // bytes
    long long keyBytes = 0;   // hashed or compared as keys
};

Work openWork(const std::vector<std::uint8_t>& file) {
    auto project = std::make_unique<Project>();
    auto pool = std::make_unique<SamplePool>();
    Diagnostics words;
    std::string error;
    bool opened = false;
    const std::uint64_t keysBefore = keyBytesWorked();
    const long long allocated =
        test::bytesAllocatedDuring([&] { opened = loadProjectBytes(file, *project, *pool, &error, &words); });
    EXPECT_TRUE(opened) << error;
    return {allocated, static_cast<long long>(keyBytesWorked() - keysBefore)};
}

using MakeFile = std::function<std::vector<std::uint8_t>(std::size_t)>;

// The work the grown part adds to the file at `least` (the part at its smallest), at `size` and
// at ten times `size`: ten times the part may cost at most thirty times the work. Linear work
// costs ten times, work that grows with the part's square a hundred.
void expectLinearGrowth(const std::string& name, const MakeFile& make, std::size_t least, std::size_t size) {
    const Work base = openWork(make(least)), small = openWork(make(size)), large = openWork(make(10 * size));
    const auto expectWithin = [&](const char* what, long long Work::*of) {
        const long long once = small.*of - base.*of, tenfold = large.*of - base.*of;
        EXPECT_LE(tenfold, 30 * once) << name << ": " << what << " beyond the file without it: " << once << " at " << size
                                      << ", " << tenfold << " at " << 10 * size;
    };
    // The open holds the grown part at least once: a case whose part is never read weighs nothing.
    EXPECT_GE(small.allocated - base.allocated, static_cast<long long>(size)) << name;
    expectWithin("bytes allocated", &Work::allocated);
    expectWithin("bytes hashed or compared as keys", &Work::keyBytes);
}

TEST(OpenGrowth, LongListsCostTheirLength) {
    expectLinearGrowth("lanes with kept points", lanesWithKeptPoints, 0, 500);
    expectLinearGrowth("number tags", numberTags, 0, 500);
    for (const bool damaged : {false, true})
        expectLinearGrowth(damaged ? "records of one name, damaged" : "records of one name, whole",
                           [damaged](std::size_t count) { return packageOfOneName(count, damaged); }, 0, 500);
    const std::pair<const char*, NamedValues> named[] = {
        {"audition names of no voice", NamedValues::VoiceNames},
        {"audition names of no sound", NamedValues::SoundNames},
        {"values a note sets of no parameter", NamedValues::NoteSets},
    };
    for (const auto& [name, which] : named)
        expectLinearGrowth(name, [which](std::size_t count) { return namedValuesOfNothing(which, count); }, 0, 100);
}

// One long string of each kind, of colons mostly: every start of it before a colon could name an
// id (as a macro destination's key does, voice:param).
TEST(OpenGrowth, EveryKindOfStringCostsItsLength) {
    const std::pair<const char*, LongString> kinds[] = {
        {"sample id", LongString::SampleId},
        {"sound id", LongString::SoundId},
        {"voice id", LongString::VoiceId},
        {"macro destination key", LongString::MacroDestKey},
        {"sound name", LongString::SoundName},
        {"sample name", LongString::SampleName},
        {"voice name", LongString::VoiceName},
        {"macro name", LongString::MacroName},
        {"kit name", LongString::KitName},
        {"tag", LongString::Tag},
        {"lane name", LongString::LaneName},
        {"kept member's key", LongString::KeptKey},
        {"kept member's value", LongString::KeptValue},
    };
    for (const auto& [name, where] : kinds) {
        for (const bool repair : {false, true}) {
            const MakeFile make = [where, repair](std::size_t bytes) {
                return documentWithString(where, longText(bytes), repair);
            };
            expectLinearGrowth(std::string(name) + (repair ? ", an id repaired" : ""), make, 10, 2000);
        }
    }
}

}  // namespace
}  // namespace tavi::tm
