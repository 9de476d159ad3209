#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/samples/wav_codec.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_value.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_reader.h"
#include "storage/zip/zip_writer.h"
#include "tests/temp_files.h"

namespace tavi::tm::testing {

/// A short WAV of a decaying tone; different seeds give different audio.
inline Bytes testWav(int seed, std::int32_t frames = 64, bool stereo = false) {
    std::vector<float> left(static_cast<std::size_t>(frames)), right;
    for (std::int32_t i = 0; i < frames; ++i)
        left[static_cast<std::size_t>(i)] =
            0.5f * std::sin(0.05f * static_cast<float>((seed + 1) * i)) * std::exp(-0.01f * static_cast<float>(i));
    if (stereo) right.assign(left.rbegin(), left.rend());
    return writeWav(left.data(), stereo ? right.data() : nullptr, frames, 44100.0);
}

/// An 8-bit WAV of `frames` silent frames, mono or stereo, with a "junk" chunk of `junkBytes`
/// before its audio: large audio, or a large file, from a few lines.
inline Bytes eightBitWav(std::uint32_t frames, bool stereo = false, std::uint32_t junkBytes = 0) {
    const std::uint32_t channels = stereo ? 2 : 1;
    const std::uint32_t dataBytes = frames * channels;
    Bytes wav;
    auto tag = [&](const char* text) {
        for (int i = 0; i < 4; ++i) wav.push_back(std::uint8_t(text[i]));
    };
    auto u16 = [&](std::uint32_t v) { appendU16LE(wav, std::uint16_t(v)); };
    auto u32 = [&](std::uint32_t v) { appendU32LE(wav, v); };
    tag("RIFF"), u32(36 + (junkBytes ? 8 + junkBytes : 0) + dataBytes), tag("WAVE");
    tag("fmt "), u32(16), u16(1), u16(channels), u32(44100), u32(44100 * channels), u16(channels), u16(8);
    if (junkBytes != 0) tag("junk"), u32(junkBytes), wav.resize(wav.size() + junkBytes, 0);
    tag("data"), u32(dataBytes);
    wav.resize(wav.size() + dataBytes, 128);
    return wav;
}

/// A zip of the entries, made by the archive writer.
inline Bytes zipOf(const std::vector<ZipEntry>& entries) {
    const ZipWriteResult result = writeZip(entries, nullptr);
    EXPECT_TRUE(result.ok);
    return result.bytes;
}

/// Where the central record of the entry `name` begins, in a zip of our writer's; 0 (and a failure)
/// when there is none.
inline std::size_t centralRecordOf(const Bytes& zip, const std::string& name) {
    const std::size_t end = zip.size() - 22;
    for (std::size_t q = readU32LE(zip.data(), end + 16); q + 46 <= end;) {
        const std::uint16_t length = readU16LE(zip.data(), q + 28);
        if (length == name.size() && std::equal(name.begin(), name.end(), zip.begin() + std::ptrdiff_t(q + 46),
                                                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) return q;
        q += 46 + length + readU16LE(zip.data(), q + 30) + readU16LE(zip.data(), q + 32);
    }
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

/// Gives the record and local header of the entry named `from` the name `to`, of the same length:
/// the writer refuses two entries of one name, or a name with a backslash, which an archive of
/// another tool's may hold.
inline void renameZipEntry(Bytes& zip, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    const std::size_t central = centralRecordOf(zip, from);
    const std::size_t local = readU32LE(zip.data(), central + 42);
    std::copy(to.begin(), to.end(), zip.begin() + std::ptrdiff_t(central + 46));
    std::copy(to.begin(), to.end(), zip.begin() + std::ptrdiff_t(local + 30));
}

/// Damages the entry `name` as the directory tells it: its checksum flipped.
inline void flipChecksum(Bytes& zip, const std::string& name) { zip[centralRecordOf(zip, name) + 16] ^= 1; }

/// Damages the entry `name` as the directory tells it: its stored bytes cut to `length`.
inline void cutStoredBytes(Bytes& zip, const std::string& name, std::uint32_t length) {
    const std::size_t q = centralRecordOf(zip, name) + 20;
    for (int i = 0; i < 4; ++i) zip[q + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
}

/// The entry `name` as the zip stores it.
inline ZipStoredEntry storedEntryNamed(const Bytes& zip, const std::string& name) {
    const ZipReadResult read = readZip(zip.data(), zip.size(), nullptr, ZipLimits{});
    const ZipRecord* record = findZipRecord(read.records, name);
    if (record == nullptr) {
        ADD_FAILURE() << "no entry " << name;
        return {};
    }
    return storedEntryOf(zip.data(), *record);
}

/// Parses bytes that must be one JSON document.
inline JsonValue parseBytes(const Bytes& bytes) {
    const std::string text = textOf(bytes);
    JsonParser parser(text);
    JsonValue value;
    std::string message;
    EXPECT_TRUE(parseJsonDocument(parser, value, message)) << message;
    return value;
}

/// The JSON document of a text, or nothing when the text is not one.
inline std::optional<JsonValue> parseText(const std::string& text) {
    JsonParser parser(text);
    JsonValue value;
    std::string message;
    if (!parseJsonDocument(parser, value, message)) return std::nullopt;
    return value;
}

/// Runs a shell command; its exit status.
inline int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace tavi::tm::testing
