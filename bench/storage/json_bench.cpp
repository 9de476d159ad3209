// Parse and write throughput of the JSON library on about 5 MB of mixed content shaped like
// the program's documents: nested objects, parameter maps, step grids, texts with escapes and
// numbers spelled in the ways files spell them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "storage/json/json_parser.h"
#include "storage/json/json_value.h"
#include "storage/json/json_writer.h"

namespace {

using namespace tavi::tm;

// 5 MiB, or 5,242,880 bytes. The total is tested before each sound is added, so the last one
// carries the document a little past it.
constexpr std::size_t kTargetBytes = 5u << 20;

// Deterministic pseudo-random numbers, so every run measures the same document.
struct Lcg {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::uint32_t next() {
        // Unsigned overflow wraps modulo 2^64. The lowest bit of such a state just alternates, so
        // the top 31 bits are returned, which lets makeSound take a plain % 2.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

JsonValue makeSound(Lcg& rng, int index) {
    JsonValue sound = makeJsonObject();
    setJsonMember(sound, "id", makeJsonString("sound-" + std::to_string(index)));
    setJsonMember(sound, "name", makeJsonString("Snare \"" + std::to_string(index) + "\"\tlayer é"));
    setJsonMember(sound, "machine", makeJsonStringCopy("drum"));
    setJsonMember(sound, "enabled", makeJsonBool(rng.next() % 2 == 0));
    setJsonMember(sound, "sample", JsonValue{});
    // Each reference returned here is finished with before sound gains another member, so none has
    // to survive a growth of the member list.
    JsonValue& params = setJsonMember(sound, "params", makeJsonObject());
    for (int p = 0; p < 30; ++p) {
        const float value = static_cast<float>(rng.next() % 100000) / 1000.0f;
        setJsonMember(params, "exc" + std::to_string(p) + "_tone", makeJsonFloat(value));
    }
    JsonValue& steps = setJsonMember(sound, "steps", makeJsonArray());
    for (int s = 0; s < 16; ++s) steps.items.push_back(makeJsonNumber(rng.next() % 128));
    JsonValue& locks = setJsonMember(sound, "locks", makeJsonArray());
    for (int l = 0; l < 4; ++l) {
        JsonValue lock = makeJsonObject();
        setJsonMember(lock, "step", makeJsonNumber(l * 4));
        // A 31-bit draw over 7 seldom comes out whole, so these values need many digits, unlike
        // the small whole numbers beside them.
        setJsonMember(lock, "value", makeJsonNumber(static_cast<double>(rng.next()) / 7.0));
        setJsonMember(lock, "text", makeJsonStringCopy("line\nbreak/slash\\back"));
        locks.items.push_back(std::move(lock));
    }
    return sound;
}

// A document of about kTargetBytes in its indented form, parsed back so that every number
// carries its text the way a document read from a file does.
const JsonValue& benchDocument() {
    // Built once, on the first call. Callers ask for it before their timing loop, so building
    // stays out of the results.
    static const JsonValue document = [] {
        Lcg rng;
        JsonValue root = makeJsonObject();
        setJsonMember(root, "kind", makeJsonStringCopy("instance"));
        setJsonMember(root, "spec", makeJsonStringCopy("1.0"));
        JsonValue& sounds = setJsonMember(root, "sounds", makeJsonArray());
        std::size_t written = 0;
        for (int i = 0; written < kTargetBytes; ++i) {
            sounds.items.push_back(makeSound(rng, i));
            std::string item;
            // Each sound is measured by itself; writing the whole root again after every addition
            // would make the work grow with the square of the count.
            writeJsonPretty(sounds.items.back(), 2, item);
            written += item.size();
        }
        const std::string text = toPrettyJson(root);
        JsonParser parser(text);
        JsonValue parsed;
        std::string message;
        parseJsonDocument(parser, parsed, message);
        return parsed;
    }();
    return document;
}

void parseText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // Value and parser are destroyed inside the loop, so the time includes freeing the parsed
        // tree.
        JsonParser parser(text);
        JsonValue value;
        std::string message;
        if (!parseJsonDocument(parser, value, message)) state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(value);
    }
    // The indented text is longer than the compact one for the same content, so a higher rate need
    // not mean a shorter parse.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

// The temporary text lives until parseText returns, and it is written before the loop starts, so
// only parsing is timed.
void BM_ParseIndented(benchmark::State& state) { parseText(state, toPrettyJson(benchDocument())); }
void BM_ParseCompact(benchmark::State& state) { parseText(state, writeJson(benchDocument())); }

template <typename Writer>
void writeDocument(benchmark::State& state, Writer write) {
    const JsonValue& doc = benchDocument();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = write(doc);
        // The document does not change between passes, so the last size stands for them all.
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_WriteCompact(benchmark::State& state) { writeDocument(state, writeJson); }
void BM_WriteIndented(benchmark::State& state) { writeDocument(state, toPrettyJson); }

BENCHMARK(BM_ParseIndented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIndented)->Unit(benchmark::kMillisecond);

}  // namespace
