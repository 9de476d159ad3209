/*
 * Checks the zip writer from three sides: against exact bytes, through the project's own reader,
 * and through the external unzip tool. The round-trip and unzip tests write the same small set of
 * sample entries, chosen so that both stored and deflated data occur. The refusal tests expect a
 * failed result with a single diagnostic instead of an archive. The last test reads fields
 * straight out of the written bytes, so it depends on the zip record layout.
 */
#include "storage/zip/zip_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_reader.h"
#include "tests/storage/codec_test_support.h"

namespace tavi::tm {
namespace {

using test::Bytes;

ZipEntry member(std::string name, Bytes data, bool deflate) {
    ZipEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.deflate = deflate;
    return e;
}

Bytes jsonLike() {
    std::string text = "{\n  \"kind\": \"instance\",\n  \"voices\": [";
    // 500 nearly identical lines make the text highly repetitive, so deflating it is sure to save
    // space; the round-trip test counts on that.
    for (int i = 0; i < 500; ++i) text += "\n    {\"id\": \"v" + std::to_string(i) + "\", \"decay\": 0." + std::to_string(i * 7) + "},";
    text += "\n  ]\n}\n";
    return Bytes(text.begin(), text.end());
}

// The order matters: the round-trip test lists the expected deflate flags by position. The random
// data under "assets/noise" asks for deflate but does not shrink, and the empty entry has nothing
// to shrink.
std::vector<ZipEntry> sampleEntries() {
    return {member("instance.json", jsonLike(), true),
            member("assets/" + std::string(64, 'a'), test::randomBytes(3000, 62), false),
            member("assets/noise", test::randomBytes(3000, 63), true), member("empty", {}, true)};
}

TEST(ZipWriter, EmptyArchiveIsOneEndRecord) {
    const ZipWriteResult w = writeZip({}, nullptr);
    ASSERT_TRUE(w.ok);
    // The end record is 22 bytes long: a four-byte signature, then 18 zero bytes because the
    // counts, the directory's size and offset, and the comment length are all zero.
    const Bytes expected = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(w.bytes, expected);
}

// Deflate is kept only where it is shorter; reading back tells which entries were deflated.
TEST(ZipWriter, RoundTripsAndIsByteStable) {
    const std::vector<ZipEntry> entries = sampleEntries();
    Diagnostics diagnostics;
    const ZipWriteResult first = writeZip(entries, &diagnostics);
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(diagnostics.empty());
    // A second write of the same entries must match byte for byte, so nothing that varies between
    // calls, such as the current time, may get into the output.
    EXPECT_EQ(writeZip(entries, nullptr).bytes, first.bytes);

    const ZipReadResult back = readZip(first.bytes.data(), first.bytes.size(), &diagnostics, ZipLimits{});
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(diagnostics.empty());
    // A fatal check, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(back.entries.size(), entries.size());
    const bool deflated[] = {true, false, false, false};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].name, entries[i].name);
        EXPECT_TRUE(back.entries[i].data == entries[i].data) << entries[i].name;
        EXPECT_EQ(back.entries[i].deflate, deflated[i]) << entries[i].name;
    }
}

TEST(ZipWriter, UnzipTestsAndExtractsWithoutWarnings) {
    if (!test::haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
    const std::vector<ZipEntry> entries = sampleEntries();
    const auto path = test::outputPath("written.zip");
    test::writeFile(path, writeZip(entries, nullptr).bytes);

    int status = 0;
    const std::string log = test::runCommand("unzip -t '" + path.string() + "'", &status);
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("No errors detected"), std::string::npos) << log;
    EXPECT_EQ(log.find("warning"), std::string::npos) << log;

    for (const ZipEntry& e : entries) {
        // With -p, unzip prints just the entry's data, so the output can be compared directly. The
        // name goes inside single quotes and unzip treats it as a pattern, so sample names must
        // contain no quotes or wildcards.
        const std::string data = test::runCommand("unzip -p '" + path.string() + "' '" + e.name + "'", &status);
        EXPECT_EQ(status, 0) << e.name;
        EXPECT_TRUE(Bytes(data.begin(), data.end()) == e.data) << e.name;
    }
}

TEST(ZipWriter, RefusesWhatTheReaderWouldRefuse) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* code;
        const char* message;
        // The expected pointer is a slash followed by the raw entry name, with slashes and
        // backslashes left unescaped: "../up" gives "/../up". It is empty when the archive as a
        // whole is refused.
        std::string pointer;
    };
    // The entry count in the end record has 16 bits, and 65535 is reserved to signal Zip64, so
    // 65534 is the most a plain zip can state. The 65535 default entries also share one name, so
    // getting just the size error requires the count to be checked before the names.
    const Case cases[] = {
        {"shared name", {member("a", {1}, false), member("b", {2}, false), member("a", {3}, true)}, "zip-duplicate-name",
         "Two entries share a name", "/a"},
        {"backslash", {member("ok", {1}, false), member("dir\\file", {2}, false)}, "zip-unsafe-name",
         "Unsafe entry name", "/dir\\file"},
        {"parent segment", {member("../up", {1}, false)}, "zip-unsafe-name", "Unsafe entry name", "/../up"},
        {"empty name", {member("", {1}, false)}, "zip-unsafe-name", "Unsafe entry name", "/"},
        {"65535 entries", std::vector<ZipEntry>(65535), "zip-too-large", "Too many entries for a zip without Zip64",
         ""},
    };
    for (const Case& c : cases) {
        Diagnostics diagnostics;
        const ZipWriteResult w = writeZip(c.entries, &diagnostics);
        EXPECT_FALSE(w.ok) << c.what;
        EXPECT_TRUE(w.bytes.empty()) << c.what;
        // Exactly one diagnostic is expected, and the check is fatal because element 0 is read
        // next.
        ASSERT_EQ(diagnostics.size(), 1u) << c.what;
        EXPECT_EQ(diagnostics[0].severity, Severity::Error) << c.what;
        EXPECT_EQ(diagnostics[0].code, c.code) << c.what;
        EXPECT_EQ(diagnostics[0].message, c.message) << c.what;
        EXPECT_EQ(diagnostics[0].pointer, c.pointer) << c.what;
    }
}

// Entries kept as another archive stored them follow the same name rules as the others.
TEST(ZipWriter, StoredEntriesFollowTheNameRules) {
    // Its name equals that of the ordinary entry written in the loop, which makes the first case a
    // clash between the two lists. The second case renames it to "../a", so that only the unsafe
    // name can be the reason for refusal.
    const ZipStoredEntry stored{"a", 8, 0x1234, 10, {1, 2, 3}};
    ZipStoredEntry unsafe = stored;
    unsafe.name = "../a";
    struct Case {
        const char* what;
        std::vector<ZipStoredEntry> stored;
        const char* code;
    };
    const Case cases[] = {
        {"a name an entry has", {stored}, "zip-duplicate-name"},
        {"unsafe", {unsafe}, "zip-unsafe-name"},
    };
    for (const Case& c : cases) {
        Diagnostics diagnostics;
        EXPECT_FALSE(writeZip({member("a", {1}, false)}, c.stored, &diagnostics).ok) << c.what;
        ASSERT_EQ(diagnostics.size(), 1u) << c.what;
        EXPECT_EQ(diagnostics[0].code, c.code) << c.what;
    }
}

// An entry kept as it was stored keeps the unpacked size it was read with, all ones included: the
// field is written as it stood, not taken for a size that would need Zip64.
TEST(ZipWriter, AKeptEntryKeepsTheSizeItStates) {
    for (const bool withHeader : {false, true}) {
        SCOPED_TRACE(withHeader ? "kept from its header" : "kept data");
        ZipStoredEntry stored{"a", 0, 0x1234, 0xFFFFFFFF, {1, 2, 3}};
        if (withHeader) {
            const ZipWriteResult source = writeZip({member("a", {1, 2, 3}, false)}, nullptr);
            // The first 34 bytes are the whole local record of "a": a 30-byte fixed header, 1 byte
            // of name and 3 bytes of stored data. What follows is the directory, which must not be
            // copied.
            stored.stored.assign(source.bytes.begin(), source.bytes.begin() + 34);
            stored.withHeader = true;
            // The stored bytes now include the header, so their count, 34, no longer gives the
            // length of the data; that is stated separately as 3.
            stored.compressedSize = 3;
        }
        Diagnostics diagnostics;
        const ZipWriteResult written = writeZip({member("b", {1}, false)}, {stored}, &diagnostics);
        ASSERT_TRUE(written.ok) << (diagnostics.empty() ? "" : diagnostics[0].message);
        // The end record is the last 22 bytes, as no archive comment follows it, and the
        // directory's offset sits 16 bytes into it.
        const std::size_t directory = readU32LE(written.bytes.data(), written.bytes.size() - 22 + 16);
        // Skips the directory record of "b", 46 fixed bytes plus a 1-byte name, then goes 24 bytes
        // into the record of "a" to its unpacked size: 71 bytes past the directory's start. A
        // longer first name, an extra field or another entry order would shift this position.
        EXPECT_EQ(readU32LE(written.bytes.data(), directory + 46 + 1 + 24), 0xFFFFFFFFu);
    }
}

}  // namespace
}  // namespace tavi::tm
