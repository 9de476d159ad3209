#pragma once

// Deterministic test data and small process helpers shared by the tests (and benchmarks) of the
// DEFLATE, hash and zip code. zlib appears here only as an independent reference.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/storage/zip/many_records.h"

namespace tavi::tm::test {

using Bytes = std::vector<std::uint8_t>;

/// xorshift32: a fixed sequence for a seed, the same on every machine.
class TestRandom {
public:
    explicit TestRandom(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint32_t state_;
};

inline Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    TestRandom r(seed);
    Bytes b(n);
    for (auto& x : b) x = std::uint8_t(r.next() >> 24);
    return b;
}

/// Text, number lists, runs, noisy 16-bit audio and random bytes in chunks of varying length:
/// something like what a project file holds, with every kind of DEFLATE block worth making.
inline Bytes mixedBytes(std::size_t n, std::uint32_t seed) {
    static const char* const kWords[] = {"kick ", "snare ", "hat ", "\"decay\": ", "0.25, ", "tone ",
                                         "{\"id\": ", "voice ", "\n", "sample ", "swing ", "tune "};
    TestRandom r(seed);
    Bytes b;
    b.reserve(n);
    double phase = 0.0;
    while (b.size() < n) {
        const std::size_t chunk = std::min<std::size_t>(n - b.size(), 256 + r.below(48 * 1024));
        const std::size_t end = b.size() + chunk;
        switch (r.below(5)) {
            case 0:
                while (b.size() < end) {
                    const char* w = kWords[r.below(12)];
                    while (*w && b.size() < end) b.push_back(std::uint8_t(*w++));
                }
                break;
            case 1:
                while (b.size() < end) {
                    const std::string num = std::to_string(r.below(100000)) + ", ";
                    for (char c : num)
                        if (b.size() < end) b.push_back(std::uint8_t(c));
                }
                break;
            case 2: b.resize(end, std::uint8_t(r.next())); break;
            case 3:
                while (b.size() + 1 < end) {
                    phase += 0.031;
                    const auto s = std::int16_t(12000 * std::sin(phase) + int(r.below(512)) - 256);
                    b.push_back(std::uint8_t(s));
                    b.push_back(std::uint8_t(std::uint16_t(s) >> 8));
                }
                b.resize(end, 0);
                break;
            default:
                while (b.size() < end) b.push_back(std::uint8_t(r.next() >> 24));
                break;
        }
    }
    return b;
}

/// A raw DEFLATE stream (no zlib wrapper) made by zlib.
inline Bytes zlibDeflateRaw(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    Bytes out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

/// zlib's reading of a raw DEFLATE stream; false when it finds the stream broken.
inline bool zlibInflateRaw(const Bytes& stream, std::size_t expected, Bytes& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    out.assign(expected + 1, 0);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

/// Writes DEFLATE streams bit by bit, for streams no encoder would make.
class StreamBits {
public:
    /// n bits of a number, least significant first (header fields, extra bits).
    StreamBits& bits(std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i) bit((value >> i) & 1u);
        return *this;
    }
    /// A Huffman code of the given length, most significant bit first.
    StreamBits& code(std::uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1u);
        return *this;
    }
    /// A literal/length symbol under the fixed code.
    StreamBits& fixedSymbol(int s) {
        if (s < 144) return code(0x30 + s, 8);
        if (s < 256) return code(0x190 + s - 144, 9);
        if (s < 280) return code(s - 256, 7);
        return code(0xC0 + s - 280, 8);
    }
    StreamBits& fixedLiteral(char c) { return fixedSymbol(std::uint8_t(c)); }
    /// A distance symbol under the fixed code.
    StreamBits& fixedDistance(int s) { return code(s, 5); }
    StreamBits& byte(std::uint8_t b) { return bits(b, 8); }
    Bytes bytes() const { return out_; }

private:
    void bit(std::uint32_t b) {
        if (count_ % 8 == 0) out_.push_back(0);
        out_.back() |= std::uint8_t(b << (count_ % 8));
        ++count_;
    }
    Bytes out_;
    std::size_t count_ = 0;
};

/// An archive whose `records` central records all name the bytes of the one entry of `single`
/// (an archive of one entry named "e0"), as "e0", "e1", ...: a small file that, read naively,
/// unpacks the same stream once per record.
inline Bytes recordsSharingOneEntry(const Bytes& single, int records) {
    return many_records::recordsNamingOnePlace(single, std::size_t(records), {});
}

#ifdef TAVI_TEST_OUTPUT_DIR
inline std::filesystem::path outputPath(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(TAVI_TEST_OUTPUT_DIR) / "storage";
    std::filesystem::create_directories(dir);
    return dir / name;
}
#endif

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

/// Runs a shell command; its standard output and error, and its exit status.
inline std::string runCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return output;
}

inline bool haveTool(const std::string& tool) {
    int status = 0;
    runCommand("command -v " + tool, &status);
    return status == 0;
}

}  // namespace tavi::tm::test
