/*
 * Checks how the samples section of a document fills the project's slots and is written back. An
 * entry's key becomes the slot id, its members give name, tags, slices and source, and the assets
 * section is looked up by the same key to find where the audio comes from. The tests read edited
 * copies of a base document, then compare the slots, the asset references, the messages or the
 * JSON that writeStateSamples makes. Unusable members fall back to a default with a message,
 * without losing the rest of the entry.
 */
#include "documents/state/state_samples.h"

#include <gtest/gtest.h>

#include "documents/state/record_text.h"
#include "storage/json/json_writer.h"
#include "tests/documents/state_test_support.h"

namespace tavi::tm {
namespace {

using testing::baseDocument;
using testing::readState;
using testing::setAt;

// Without an assets argument the base document's own assets stay, so a sample key absent from them
// is reported as missing.
testing::StateRead readSamples(const char* samples, const char* assets = nullptr) {
    JsonValue document = baseDocument();
    setAt(document, {"state", "samples"}, parsedJson(samples));
    if (assets != nullptr) setAt(document, {"assets"}, parsedJson(assets));
    testing::StateRead read = readState(document);
    EXPECT_TRUE(read.ok);
    return read;
}

std::vector<std::string> slotIds(const Project& p) {
    std::vector<std::string> ids;
    for (std::size_t s = 0; s < p.slotCount; ++s) ids.emplace_back(p.slots[s].id);
    return ids;
}

// What the read said about the samples section, one line each.
std::vector<std::string> toldOfSamples(const testing::StateRead& read) {
    // The leading space ties the match to the start of the pointer in a "code pointer: message"
    // line, so messages pointing under /assets are left out.
    std::vector<std::string> told;
    for (const std::string& line : testing::describe(read.diagnostics))
        if (line.find(" /state/samples/") != std::string::npos) told.push_back(line);
    return told;
}

TEST(StateSamples, EntriesLoadInOrderAndTakeTheNextFreeSlot) {
    // Orders need not be consecutive: 0, 2 and 9 fill slots 0, 1 and 2, and "none", which has no
    // order, follows them. "num" is not an object and takes no slot.
    const testing::StateRead read = readSamples(R"({"two": {"order": 2}, "zero": {"order": 0}, "none": {},
                                                    "num": 5, "nine": {"order": 9}})");
    EXPECT_EQ(slotIds(*read.project), (std::vector<std::string>{"zero", "two", "nine", "none"}));
    const JsonValue written = writeStateSamples(*read.project);
    // The writer gives the slot's position, not the number that was read, so "nine" goes from
    // order 9 to 2.
    EXPECT_EQ(jsonNumberOr(*findJsonMember(written, "nine"), "order", -1), 2);
}

TEST(StateSamples, MembersOfAnEntry) {
    // The slices list has 71 items, at indices 0 to 70. "no" at index 1 is skipped and uses up no
    // place, so the 64 slices come from index 0 and indices 2 to 64. Index 65 is the first one
    // over, with five after it. The two huge numbers at the end lie past the limit and so bring no
    // range message.
    const testing::StateRead read = readSamples(
        R"({"a": {"name": "", "tags": ["x", 3, "y"], "source": "nobody",
                  "slices": [0.1, "no", 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6,
                             0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,
                             0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,
                             0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,
                             0.1, 0.2, 0.3, 0.4, 0.5, 1e300, -1e300]},
            "b": {"name": 5}})",
        R"({"a": "asset:00", "b": "factory:acoustic/"})");
    const Project& p = *read.project;
    // An empty name is a valid one and stays empty; only the unusable name of "b" is replaced by
    // the key.
    EXPECT_STREQ(p.slots[0].name, "");
    EXPECT_STREQ(p.slots[1].name, "b");  // named by its key
    EXPECT_EQ(p.slots[0].tagCount, 2);
    // The 3 between the tags leaves no gap, so "y" moves up to index 1.
    EXPECT_STREQ(p.slots[0].tags[1], "y");
    EXPECT_EQ(p.slots[0].sliceCount, 64);
    EXPECT_EQ(p.slots[0].slices[0], 0.1f);
    EXPECT_EQ(p.slots[0].src, 0);
    // Nothing follows the collection's slash, so the factory key is empty, though the reference is
    // still listed as written.
    EXPECT_STREQ(p.slots[1].factoryKey, "");
    EXPECT_EQ(read.refs, (std::vector<std::string>{"asset:00", "factory:acoustic/"}));

    EXPECT_EQ(toldOfSamples(read),
              (std::vector<std::string>{
                  "wrong-type /state/samples/a/tags/1: Not a value this member takes (3); kept, no tag used",
                  "wrong-type /state/samples/a/slices/1: Not a value this member takes (\"no\"); kept, no slice used",
                  "too-many-slices /state/samples/a/slices/65: A sample holds 64 slices; this one and the 5 after it "
                  "are not played; kept as written with the list",
                  "wrong-type /state/samples/a/source: Not a value this member takes (\"nobody\"); kept, \"user\" used",
                  "wrong-type /state/samples/b/name: Not a value this member takes (5); kept, \"b\" used"}));

    const JsonValue entry = *findJsonMember(writeStateSamples(p), "a");
    EXPECT_EQ(writeJson(*findJsonMember(entry, "name")), R"("")");
    // The slot holds the slice as a float, and it must be written as the short 0.1 rather than
    // with the extra digits that widening to double would show.
    EXPECT_EQ(writeJson(findJsonMember(entry, "slices")->items.front()), "0.1");
    // Source 0 is the default and is left out of the entry.
    EXPECT_EQ(findJsonMember(entry, "source"), nullptr);
}

// Slice positions are fractions of the sample: one past either end plays and saves at that
// end. Lists of another kind are kept as read; the user's own source names no collection.
TEST(StateSamples, SlicesOutOfRangeAndListsOfAnotherKind) {
    // 1e300 is larger than a float can hold, yet must end at 1 just as 1.5 does. Both entries use
    // containers of the wrong kind or values past the ends, so nothing here may be dropped from
    // the first list.
    const testing::StateRead read =
        readSamples(R"({"a": {"slices": [-0.5, 0.25, 1.5, 1e300], "source": "user"}, "b": {"tags": "x", "slices": {}}})");
    const Project& p = *read.project;
    ASSERT_EQ(p.slots[0].sliceCount, 4);
    EXPECT_EQ(p.slots[0].slices[0], 0.0f);
    EXPECT_EQ(p.slots[0].slices[1], 0.25f);
    EXPECT_EQ(p.slots[0].slices[2], 1.0f);
    EXPECT_EQ(p.slots[0].slices[3], 1.0f);
    EXPECT_EQ(p.slots[1].tagCount, 0);
    EXPECT_EQ(p.slots[1].sliceCount, 0);
    // The source "user" brings no message, although it reads to the same default as an unknown
    // one.
    EXPECT_EQ(toldOfSamples(read), (std::vector<std::string>{
                        "out-of-range /state/samples/a/slices/0: Out of range (-0.5); played and saved as 0",
                        "out-of-range /state/samples/a/slices/2: Out of range (1.5); played and saved as 1",
                        "out-of-range /state/samples/a/slices/3: Out of range (1e300); played and saved as 1",
                        "wrong-type /state/samples/b/tags: Not a value this member takes (\"x\"); kept, no tags used",
                        "wrong-type /state/samples/b/slices: Not a value this member takes ({}); kept, no slices used"}));
}

TEST(StateSamples, SourceNamesACollectionByItsShortId) {
    std::unique_ptr<Project> project = makeProjectRecord();
    project->slotCount = 1;
    copyToField(project->slots[0].id, "k");
    project->slots[0].src = 2;
    // The short id is taken from what the writer produces for collection 2, so the test holds
    // whatever that id is.
    const JsonValue written = writeStateSamples(*project);
    const std::string shortId = jsonStringOr(*findJsonMember(written, "k"), "source", "");
    // An empty id would mean the writer named no collection, and the read below would then prove
    // nothing.
    ASSERT_FALSE(shortId.empty());
    const testing::StateRead read = readSamples(("{\"k\": {\"source\": \"" + shortId + "\"}}").c_str());
    EXPECT_EQ(read.project->slots[0].src, 2);
}

TEST(StateSamples, EscapedPointersAndLongKeys) {
    const std::string longKey(30, 'k');
    const testing::StateRead read = readSamples(
        ("{\"a/b~c\": {}, \"" + longKey + "\": {}}").c_str(),
        ("{\"" + longKey + "\": \"factory:acoustic/kick.wav\"}").c_str());
    ASSERT_EQ(read.project->slotCount, 2);
    // The id keeps 23 of the key's 30 bytes, so looking up the asset by the shortened id would
    // miss it.
    EXPECT_EQ(std::string(read.project->slots[1].id), std::string(23, 'k'));
    EXPECT_STREQ(read.project->slots[1].factoryKey, "kick.wav");  // found by the whole key
    const Diagnostic* missing = testing::findCode(read.diagnostics, "missing-asset");
    ASSERT_NE(missing, nullptr);
    // In a JSON pointer "~" is written "~0" and "/" is written "~1", so the key stays a single
    // step of the path.
    EXPECT_EQ(missing->pointer, "/assets/a~1b~0c");
}

// A cut inside a character would leave bytes that are no UTF-8 in the field and in every
// file written from it; the whole character goes instead.
TEST(StateSamples, KeyCutInsideAUtf8Character) {
    const std::string key = std::string(22, 'k') + "\xE2\x82\xAC" + "tail";  // the euro sign spans bytes 22..24
    const testing::StateRead read = readSamples(("{\"" + key + "\": {}}").c_str(),
                                                ("{\"" + key + "\": \"asset:00\"}").c_str());
    // A plain cut at 23 bytes would keep the first byte of the euro sign, so the id ends at 22.
    // The asset is still found, since the lookup uses the full key.
    EXPECT_EQ(std::string(read.project->slots[0].id), std::string(22, 'k'));
    EXPECT_EQ(read.refs, std::vector<std::string>{"asset:00"});
}

}  // namespace
}  // namespace tavi::tm
