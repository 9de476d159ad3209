#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/documents/open_save_bench.h"
#include "storage/sha256.h"
#include "storage/zip/zip_writer.h"

// Opens and saves of files with many members where this build reads few: the time each takes
// should grow with the number of members, not with its square, and not with how the keys are
// spelled. Each case runs at 10,000 and 100,000 members.

namespace tavi::tm {
namespace {

using namespace bench;

JsonValue& stateSection(JsonValue& document, std::string_view section) {
    JsonValue& state = *findJsonMember(document, "state");
    if (JsonValue* found = findJsonMember(state, section)) return *found;
    return setJsonMember(state, section, makeJsonObject());
}

// A hash name that no entry of the file has.
std::string unknownAssetName(std::size_t i) {
    const std::string seed = "no such asset " + std::to_string(i);
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
}

// Sample ids that share their first 23 bytes, more than an id holds: each takes a fresh one.
std::vector<std::uint8_t> samplesSharingAPrefix(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& samples = stateSection(document, "samples");
    for (std::size_t i = 0; i < count; ++i) {
        JsonValue entry = makeJsonObject();
        setJsonMember(entry, "name", makeJsonStringCopy("Shared " + std::to_string(i)));
        samples.members.push_back({"a-sample-id-of-23-bytes-" + std::to_string(i), std::move(entry)});
    }
    return bytesOf(document);
}

// Samples past the slots this build has, their ids short and distinct: what the sample ids
// sharing a prefix cost once each has its fresh id.
std::vector<std::uint8_t> samplesPastTheSlots(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& samples = stateSection(document, "samples");
    for (std::size_t i = 0; i < count; ++i) {
        JsonValue entry = makeJsonObject();
        setJsonMember(entry, "name", makeJsonStringCopy("Later " + std::to_string(i)));
        samples.members.push_back({"later-" + std::to_string(i), std::move(entry)});
    }
    return bytesOf(document);
}

// Members of "assets" that no sample slot names.
std::vector<std::uint8_t> assetsNoSlotNames(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue* assets = findJsonMember(document, "assets");
    if (assets == nullptr) assets = &setJsonMember(document, "assets", makeJsonObject());
    for (std::size_t i = 0; i < count; ++i)
        assets->members.push_back({"unnamed-" + std::to_string(i), makeJsonString("asset:" + unknownAssetName(i))});
    return bytesOf(document);
}

// Members of one voice that this build does not read.
std::vector<std::uint8_t> unknownMembersOfAVoice(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& voice = stateSection(document, "voices").members.front().value;
    for (std::size_t i = 0; i < count; ++i)
        voice.members.push_back({"later-" + std::to_string(i), makeJsonNumber(static_cast<double>(i))});
    return bytesOf(document);
}

// Voices past the tracks this build has, each with an order: kept for a later build.
std::vector<std::uint8_t> voicesPastTheTracks(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& voices = stateSection(document, "voices");
    const std::string sound = jsonStringOr(voices.members.front().value, "sound", "");
    for (std::size_t i = 0; i < count; ++i) {
        JsonValue voice = makeJsonObject();
        setJsonMember(voice, "order", makeJsonNumber(static_cast<double>(100 + i)));
        setJsonMember(voice, "sound", makeJsonStringCopy(sound));
        voices.members.push_back({"later-voice-" + std::to_string(i), std::move(voice)});
    }
    return bytesOf(document);
}

// Members of the document's top level that this build does not read.
std::vector<std::uint8_t> unknownTopLevelMembers(std::size_t count) {
    JsonValue document = demoDocument();
    for (std::size_t i = 0; i < count; ++i)
        document.members.push_back({"later-" + std::to_string(i), makeJsonNumber(static_cast<double>(i))});
    return bytesOf(document);
}

// Keys a file may spell to make the tables of an open and a save collide, each beside ordinary
// keys of the same length: top-level members this build does not read, as many as asked.
std::vector<std::uint8_t> unknownTopLevelKeys(const std::vector<std::string>& keys, std::size_t count) {
    JsonValue document = demoDocument();
    for (std::size_t i = 0; i < count; ++i) document.members.push_back({keys[i], makeJsonNumber(static_cast<double>(i))});
    return bytesOf(document);
}

std::string sixDigits(std::size_t i) {
    std::string digits = std::to_string(i);
    return std::string(6 - std::min<std::size_t>(6, digits.size()), '0') + digits;
}

// 22 bytes that differ at the start and at the end.
std::vector<std::uint8_t> ordinaryKeys22(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string digits = sixDigits(i);
        keys.push_back(digits + "-ordinary-" + std::string(digits.rbegin(), digits.rend()));
    }
    return unknownTopLevelKeys(keys, count);
}

// 22 bytes sharing their first and last eight.
std::vector<std::uint8_t> sharedEnds22(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back("aaaaaaaa" + sixDigits(i) + "zzzzzzzz");
    return unknownTopLevelKeys(keys, count);
}

// 22 bytes whose standard library hashes (fixed seed in this build) agree in their bits 10 to 19,
// so that they crowd the first 1,024 places of any table of up to a million places that takes its
// place from a hash's low bits. Found by search, once per run (about 10^8 hashes for 100,000).
std::vector<std::uint8_t> stdHashLowBits22(std::size_t count) {
    static std::vector<std::string> found;
    static std::string candidate = "s" + std::string(21, '0');
    while (found.size() < count) {
        for (std::size_t at = candidate.size() - 1; candidate[at]++ == '9'; --at) candidate[at] = '0';
        if ((std::hash<std::string_view>{}(candidate) & 0xFFC00) == 0) found.push_back(candidate);
    }
    return unknownTopLevelKeys(found, count);
}

// 100 bytes that differ at the start and at the end.
std::vector<std::uint8_t> ordinaryKeys100(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string digits = sixDigits(i);
        keys.push_back(digits + std::string(88, 'o') + std::string(digits.rbegin(), digits.rend()));
    }
    return unknownTopLevelKeys(keys, count);
}

// 100 bytes that differ only in the six in their middle.
std::vector<std::uint8_t> middleOnly100(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(std::string(47, 'm') + sixDigits(i) + std::string(47, 'm'));
    return unknownTopLevelKeys(keys, count);
}

// A package with asset entries that no slot names, as many as an archive may hold.
std::vector<std::uint8_t> assetEntriesNoSlotNames(std::size_t count) {
    const std::vector<std::uint8_t> document = bytesOf(demoDocument());
    std::vector<ZipEntry> entries{{"instance.json", document, true}};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = "asset " + std::to_string(i);
        std::vector<std::uint8_t> data(text.begin(), text.end());
        entries.push_back({"assets/" + sha256Hex(data.data(), data.size()), std::move(data), false});
    }
    return writeZip(entries, nullptr).bytes;
}

// A package whose other entries all fail their checksum: each is kept as the archive stored it.
std::vector<std::uint8_t> damagedEntries(std::size_t count) {
    static constexpr std::string_view kMarker = "@@DAMAGE";
    const std::vector<std::uint8_t> document = bytesOf(demoDocument());
    std::vector<ZipEntry> entries{{"instance.json", document, true}};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = std::string(kMarker) + " entry " + std::to_string(i);
        entries.push_back({"notes/" + std::to_string(i) + ".txt", {text.begin(), text.end()}, false});
    }
    std::vector<std::uint8_t> bytes = writeZip(entries, nullptr).bytes;
    // Each entry's stored data changed after its checksum was taken.
    for (std::size_t at = 0; at + kMarker.size() <= bytes.size(); ++at)
        if (std::equal(kMarker.begin(), kMarker.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) bytes[at] = '#';
    return bytes;
}

#define TAVI_MANY_MEMBERS(name, make)                                                                  \
    BENCHMARK_CAPTURE(BM_Open, name, make)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_Save, name, make)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)

TAVI_MANY_MEMBERS(SamplesSharingAPrefix, samplesSharingAPrefix);
TAVI_MANY_MEMBERS(SamplesPastTheSlots, samplesPastTheSlots);
TAVI_MANY_MEMBERS(AssetsNoSlotNames, assetsNoSlotNames);
TAVI_MANY_MEMBERS(UnknownMembersOfAVoice, unknownMembersOfAVoice);
TAVI_MANY_MEMBERS(VoicesPastTheTracks, voicesPastTheTracks);
TAVI_MANY_MEMBERS(UnknownTopLevelMembers, unknownTopLevelMembers);
TAVI_MANY_MEMBERS(OrdinaryKeys22, ordinaryKeys22);
TAVI_MANY_MEMBERS(SharedEnds22, sharedEnds22);
TAVI_MANY_MEMBERS(StdHashLowBits22, stdHashLowBits22);
TAVI_MANY_MEMBERS(OrdinaryKeys100, ordinaryKeys100);
TAVI_MANY_MEMBERS(MiddleOnly100, middleOnly100);
// An archive holds at most 10,000 entries.
BENCHMARK_CAPTURE(BM_Open, AssetEntriesNoSlotNames, assetEntriesNoSlotNames)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, AssetEntriesNoSlotNames, assetEntriesNoSlotNames)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, DamagedEntries, damagedEntries)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, DamagedEntries, damagedEntries)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::tm
