#include "storage/zip/zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "storage/deflate/inflate.h"
#include "storage/zip/crc32.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_name.h"
#include "storage/zip/zip_writer.h"
#include "tests/storage/codec_test_support.h"
#include "tests/storage/zip/many_records.h"

namespace tavi::tm {
namespace {

using test::Bytes;

const ZipLimits kLimits{10000, 0x40000000, 0x80000000};

ZipEntry entry(std::string name, Bytes data, bool deflate = false) {
    ZipEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.deflate = deflate;
    return e;
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

/// An archive of our writer's, with the field offsets a test needs to damage it.
struct Archive {
    Bytes bytes;

    std::size_t endRecord() const { return bytes.size() - 22; }
    std::size_t central(int index) const {
        std::size_t q = readU32LE(bytes.data(), endRecord() + 16);
        for (int i = 0; i < index; ++i)
            q += 46 + readU16LE(bytes.data(), q + 28) + readU16LE(bytes.data(), q + 30) + readU16LE(bytes.data(), q + 32);
        return q;
    }
    std::size_t local(int index) const { return readU32LE(bytes.data(), central(index) + 42); }
    std::size_t data(int index) const {
        const std::size_t l = local(index);
        return l + 30 + readU16LE(bytes.data(), l + 26) + readU16LE(bytes.data(), l + 28);
    }
    void put16(std::size_t at, std::uint16_t v) {
        bytes[at] = std::uint8_t(v);
        bytes[at + 1] = std::uint8_t(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, std::uint16_t(v));
        put16(at + 2, std::uint16_t(v >> 16));
    }
    // Writes the central records in the opposite order; the entries' bytes stay where they are.
    void reverseDirectory() {
        const std::size_t count = readU16LE(bytes.data(), endRecord() + 10);
        Bytes reversed;
        for (std::size_t i = count; i-- > 0;)
            reversed.insert(reversed.end(), bytes.begin() + std::ptrdiff_t(central(int(i))),
                            bytes.begin() + std::ptrdiff_t(i + 1 < count ? central(int(i + 1)) : endRecord()));
        std::copy(reversed.begin(), reversed.end(), bytes.begin() + std::ptrdiff_t(central(0)));
    }
    // Renames an entry in the central directory, the only name the reader uses.
    void rename(int index, const std::string& name) {
        ASSERT_EQ(name.size(), readU16LE(bytes.data(), central(index) + 28));
        std::copy(name.begin(), name.end(), bytes.begin() + std::ptrdiff_t(central(index) + 46));
    }
};

Archive archiveOf(const std::vector<ZipEntry>& entries) {
    ZipWriteResult written = writeZip(entries, nullptr);
    EXPECT_TRUE(written.ok);
    return Archive{std::move(written.bytes)};
}

struct ReadOutcome {
    ZipReadResult result;
    Diagnostics diagnostics;
};

ReadOutcome read(const Bytes& bytes, const ZipLimits& limits = kLimits) {
    ReadOutcome o;
    o.result = readZip(bytes.data(), bytes.size(), &o.diagnostics, limits);
    return o;
}

std::vector<std::string> namesOf(const ZipReadResult& r) {
    std::vector<std::string> names;
    for (const ZipEntry& e : r.entries) names.push_back(e.name);
    return names;
}

// An archive written back as a save does: what was read afresh, then each record that was not,
// as it was stored, where it has bytes and a safe name no entry written before holds. Empty when
// the write fails.
Bytes writtenBack(const ZipReadResult& read, const Bytes& bytes) {
    std::set<std::string> names;
    for (const ZipEntry& e : read.entries) names.insert(e.name);
    std::vector<ZipStoredEntry> kept;
    for (const ZipRecord& record : read.records) {
        ZipStoredEntry stored = storedEntryOf(bytes.data(), record);
        if (!record.skipped.empty() && !stored.stored.empty() && isSafeZipName(record.name) &&
            names.insert(record.name).second)
            kept.push_back(std::move(stored));
    }
    return writeZip(read.entries, kept, nullptr).bytes;
}

// Reads an archive, checks what was read, and writes it back as a save does, four times in a
// row: from the second write on, each archive written is the one written before.
void readAndWriteBack(Bytes archive, const std::function<void(const ReadOutcome&, const Bytes&, int round)>& check) {
    Bytes previous;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round == 0 ? std::string("as damaged") : "written back " + std::to_string(round));
        const ReadOutcome o = read(archive);
        ASSERT_TRUE(o.result.ok);
        check(o, archive, round);
        if (round > 1) {
            EXPECT_EQ(archive, previous);
        }
        previous = std::move(archive);
        archive = writtenBack(o.result, previous);
        ASSERT_FALSE(archive.empty());
    }
}

// ---- One bad entry among good ones --------------------------------------------------------

// The middle entry of the damage tests: a thousand bytes that deflate well.
Bytes middleBytes() {
    Bytes middle(1000);
    for (std::size_t i = 0; i < middle.size(); ++i) middle[i] = std::uint8_t("stored "[i % 7]);
    return middle;
}

// The middle entry is damaged; the other two must still be read. Entry 1 is stored ("stored")
// or deflated ("deflated"), both with six-letter names so that renames keep the length.
TEST(ZipReader, SkipsOneBadEntryAndReadsTheRest) {
    struct Case {
        const char* what;
        bool deflated;
        std::function<void(Archive&)> damage;
        const char* code;       // nullptr: skipped without a diagnostic
        std::string message;
        std::string pointer;
    };
    const Case cases[] = {
        {"dot-dot segment", false, [](Archive& a) { a.rename(1, "a/../b"); }, "zip-unsafe-name",
         "The entry name leaves the archive; skipped", "/a/../b"},
        {"absolute", false, [](Archive& a) { a.rename(1, "/abs12"); }, "zip-unsafe-name",
         "The entry name leaves the archive; skipped", "/\x2f" "abs12"},
        {"drive prefix", false, [](Archive& a) { a.rename(1, "C:x123"); }, "zip-unsafe-name",
         "The entry name leaves the archive; skipped", "/C:x123"},
        // Backslashes are read as slashes; a name that leaves the archive with slashes still does.
        {"backslash up a folder", false, [](Archive& a) { a.rename(1, "..\\x12"); }, "zip-unsafe-name",
         "The entry name leaves the archive; skipped", "/..\\x12"},
        {"backslash at the start", false, [](Archive& a) { a.rename(1, "\\abs12"); }, "zip-unsafe-name",
         "The entry name leaves the archive; skipped", "/\\abs12"},
        {"backslash after a drive", false, [](Archive& a) { a.rename(1, "C:\\x12"); }, "zip-unsafe-name",
         "The entry name leaves the archive; skipped", "/C:\\x12"},
        {"tab", false, [](Archive& a) { a.rename(1, "tab\t12"); }, "zip-unsafe-name",
         "The entry name leaves the archive; skipped", "/tab\t12"},
        // Named as a folder, yet it holds data: told, not read.
        {"folder name", false, [](Archive& a) { a.rename(1, "dir12/"); }, "zip-folder-with-data",
         "The name ends in a separator, as a folder's does, yet the entry holds data; skipped", "/dir12/"},
        {"encrypted", false, [](Archive& a) { a.put16(a.central(1) + 8, 0x0801); }, "zip-encrypted",
         "Encrypted entries are not supported; skipped", "/stored"},
        {"unknown method", false, [](Archive& a) { a.put16(a.central(1) + 10, 12); }, "zip-method",
         "Entries are stored or deflated; skipped", "/stored"},
        {"local signature", false, [](Archive& a) { a.bytes[a.local(1)] = 'X'; }, "zip-damaged-entry",
         "The entry's header is damaged; skipped", "/stored"},
        // A Zip64 marker without the Zip64 field that would hold the real offset: a wrong offset.
        {"offset marker without its Zip64 field", false, [](Archive& a) { a.put32(a.central(1) + 42, 0xFFFFFFFF); },
         "zip-damaged-entry", "The entry's header is damaged; skipped", "/stored"},
        {"local header outside", false, [](Archive& a) { a.put32(a.central(1) + 42, std::uint32_t(a.bytes.size() - 10)); },
         "zip-damaged-entry", "The entry's header is damaged; skipped", "/stored"},
        {"data runs past the end", false,
         [](Archive& a) {
             a.put32(a.central(1) + 20, std::uint32_t(a.bytes.size()));
             a.put32(a.central(1) + 24, std::uint32_t(a.bytes.size()));
         },
         "zip-damaged-entry", "The entry runs past the archive; skipped", "/stored"},
        {"local name runs past the end", false, [](Archive& a) { a.put16(a.local(1) + 26, 0xFFFF); },
         "zip-damaged-entry", "The entry runs past the archive; skipped", "/stored"},
        // Neither size gives the bytes the checksum is of.
        {"stored sizes disagree", false,
         [](Archive& a) {
             a.put32(a.central(1) + 20, 999);
             a.put32(a.central(1) + 24, 5);
         },
         "zip-damaged-entry", "Stored sizes disagree; skipped", "/stored"},
        {"stored bytes changed", false, [](Archive& a) { a.bytes[a.data(1) + 3] ^= 1; }, "zip-checksum",
         "Checksum mismatch; skipped", "/stored"},
        {"deflated, stream cut", true, [](Archive& a) { a.put32(a.central(1) + 20, 3); }, "zip-damaged-entry",
         "Cannot decompress: stream ends early; skipped", "/deflat"},
        {"deflated, checksum", true, [](Archive& a) { a.put32(a.central(1) + 16, 0); }, "zip-checksum",
         "Checksum mismatch; skipped", "/deflat"},
        {"shares the first entry's bytes", false, [](Archive& a) { a.put32(a.central(1) + 42, std::uint32_t(a.local(0))); },
         "zip-damaged-entry", "The entry overlaps another; skipped", "/stored"},
    };
    for (const Case& c : cases) {
        const Bytes middle = middleBytes();
        Archive a = archiveOf({entry("first", bytesOf("one")), entry(c.deflated ? "deflat" : "stored", middle, c.deflated),
                               entry("last", bytesOf("three"))});
        ASSERT_EQ(readU16LE(a.bytes.data(), a.central(1) + 10), c.deflated ? 8 : 0) << c.what;
        c.damage(a);
        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok) << c.what;
        EXPECT_EQ(namesOf(o.result), (std::vector<std::string>{"first", "last"})) << c.what;
        EXPECT_EQ(o.result.entries[1].data, bytesOf("three")) << c.what;
        if (!c.code) {
            EXPECT_TRUE(o.diagnostics.empty()) << c.what;
            continue;
        }
        // The directory's record of the skipped entry is listed with the reason.
        ASSERT_EQ(o.result.records.size(), 3u) << c.what;
        EXPECT_EQ(o.result.records[1].skipped + "; skipped", c.message) << c.what;
        ASSERT_EQ(o.diagnostics.size(), 1u) << c.what;
        const Diagnostic& d = o.diagnostics[0];
        EXPECT_EQ(d.severity, Severity::Warning) << c.what;
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.message, c.message) << c.what;
        EXPECT_EQ(d.pointer, c.pointer) << c.what;
    }
}

// One size field of the middle entry is wrong, as one field of a record can be, while its bytes
// and checksum hold: the entry is read whole (stored, by whichever size gives the bytes its
// checksum is of; deflated, where its stream ends), and written back with sizes that agree.
TEST(ZipReader, AnEntryWhoseBytesCheckOutIsReadWhateverItsSizesState) {
    struct Case {
        const char* what;
        bool deflated;
        std::size_t field;  // within the directory record: 20 the stored size, 24 the unpacked size
        std::function<std::uint32_t(const Archive&)> value;
    };
    const auto fixed = [](std::uint32_t v) { return [v](const Archive&) { return v; }; };
    const auto plus = [](std::size_t field, std::uint32_t by) {
        return [field, by](const Archive& a) { return readU32LE(a.bytes.data(), a.central(1) + field) + by; };
    };
    const Case cases[] = {
        {"stored, size one more", false, 24, plus(24, 1)},
        {"stored, size one less", false, 24, plus(24, std::uint32_t(-1))},
        {"stored, size all ones", false, 24, fixed(0xFFFFFFFF)},
        {"stored, size past the entry limit", false, 24, fixed(0x40000001)},
        {"stored, stored size into the next header", false, 20, plus(20, 1)},
        {"stored, stored size all ones", false, 20, fixed(0xFFFFFFFF)},
        {"deflated, size one less", true, 24, plus(24, std::uint32_t(-1))},
        {"deflated, size one more", true, 24, plus(24, 1)},
        {"deflated, size all but the entry limit", true, 24, fixed(0x3FFFFFFF)},
        {"deflated, size past the entry limit", true, 24, fixed(0x40000001)},
        {"deflated, size all ones", true, 24, fixed(0xFFFFFFFF)},
        {"deflated, stored size all ones", true, 20, fixed(0xFFFFFFFF)},
        {"deflated, stored size into the next header", true, 20, plus(20, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes middle = middleBytes();
        Archive a = archiveOf({entry("first", bytesOf("one")), entry("middle", middle, c.deflated),
                               entry("last", bytesOf("three"))});
        a.put32(a.central(1) + c.field, c.value(a));
        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok);
        EXPECT_TRUE(o.diagnostics.empty());
        ASSERT_EQ(namesOf(o.result), (std::vector<std::string>{"first", "middle", "last"}));
        EXPECT_EQ(o.result.entries[1].data, middle);
        EXPECT_EQ(o.result.entries[1].deflate, c.deflated);
        const Archive saved = archiveOf(o.result.entries);
        EXPECT_EQ(readU32LE(saved.bytes.data(), saved.central(1) + 24), middle.size());
    }
}

// An entry whose bytes are more than one entry may unpack to is refused alone, told, and kept as it
// stands; the limit on the whole counts what the entries unpack to, whatever their sizes state, so
// a small stream stating a small size cannot unpack past it.
TEST(ZipReader, AnEntryPastItsLimitCostsItselfAndTheWholeCountsWhatIsRead) {
    const Bytes middle = middleBytes();
    for (const bool deflated : {false, true}) {
        SCOPED_TRACE(deflated ? "deflated" : "stored");
        const Archive a = archiveOf({entry("first", bytesOf("one")), entry("middle", middle, deflated),
                                     entry("last", bytesOf("three"))});
        const ReadOutcome over = read(a.bytes, ZipLimits{10, 999, 0x80000000});
        ASSERT_TRUE(over.result.ok);
        EXPECT_EQ(namesOf(over.result), (std::vector<std::string>{"first", "last"}));
        ASSERT_EQ(over.diagnostics.size(), 1u);
        EXPECT_EQ(over.diagnostics[0].severity, Severity::Warning);
        EXPECT_EQ(over.diagnostics[0].code, "zip-too-large");
        EXPECT_EQ(over.diagnostics[0].pointer, "/middle");
        EXPECT_EQ(over.diagnostics[0].message, "The entry unpacks to more than allowed; skipped");
        const Bytes kept(a.bytes.begin() + std::ptrdiff_t(a.local(1)), a.bytes.begin() + std::ptrdiff_t(a.local(2)));
        EXPECT_EQ(storedEntryOf(a.bytes.data(), over.result.records[1]).stored, kept);
        // Within the limit it reads.
        EXPECT_EQ(read(a.bytes, ZipLimits{10, 1000, 1008}).result.entries.size(), 3u);

        // Stating 10 bytes, it unpacks to 1000 all the same: past a whole of 1007 the read fails.
        Archive small = a;
        small.put32(small.central(1) + 24, 10);
        if (!deflated) small.put32(small.central(1) + 20, 10);
        const ReadOutcome total = read(small.bytes, ZipLimits{10, 1000, 1007});
        if (!deflated) {
            // Stored bytes are as long as a size states: ten bytes fail their checksum, and unpack
            // to no more than ten.
            EXPECT_TRUE(total.result.ok);
            continue;
        }
        EXPECT_FALSE(total.result.ok);
        ASSERT_EQ(total.diagnostics.size(), 1u);
        EXPECT_EQ(total.diagnostics[0].severity, Severity::Error);
        EXPECT_EQ(total.diagnostics[0].message, "The archive unpacks to more than allowed");
        EXPECT_EQ(read(small.bytes, ZipLimits{10, 1000, 1008}).result.entries.size(), 3u);
    }
}

// Names as other tools spell them: a leading "./" is the archive's top, backslashes separate
// folders; each is told. Of two records that differ only so, the one named exactly is read,
// whichever comes first, and the other is told as a second of the name, its data at hand. A folder
// record is passed over without a word, unless it holds data: that is told, not read, and kept.
TEST(ZipReader, NamesAsOtherToolsSpellThem) {
    constexpr const char* kTop = "The name begins with ./, as some tools write; read from the archive's top";
    constexpr const char* kSecond = "A second entry of the same name; skipped";
    using Said = std::vector<std::tuple<std::string, std::string, std::string>>;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;  // name as stored, data
        std::vector<std::pair<std::string, std::string>> read;     // name read, data
        Said said;
    };
    const Case cases[] = {
        {"from the top", {{"./doc.json", "a"}, {"././x/y", "b"}}, {{"doc.json", "a"}, {"x/y", "b"}},
         {{"zip-name-top", "/./doc.json", kTop}, {"zip-name-top", "/././x/y", kTop}}},
        {"named exactly after", {{"./doc.json", "a"}, {"doc.json", "b"}}, {{"doc.json", "b"}},
         {{"zip-name-top", "/./doc.json", kTop}, {"zip-duplicate-name", "/doc.json", kSecond}}},
        {"named exactly before", {{"doc.json", "b"}, {"./doc.json", "a"}}, {{"doc.json", "b"}},
         {{"zip-name-top", "/./doc.json", kTop}, {"zip-duplicate-name", "/doc.json", kSecond}}},
        {"backslashes before the name exactly", {{"a\\b", "a"}, {"a/b", "b"}}, {{"a/b", "b"}},
         {{"zip-name-separator", "/a\\b",
           "The name separates its folders with backslashes, as some Windows tools write; read with slashes"},
          {"zip-duplicate-name", "/a/b", kSecond}}},
        {"folders", {{"empty/", ""}, {"./", ""}, {"notes\\", "27 bytes a folder should not"}, {"x", "b"}}, {{"x", "b"}},
         {{"zip-name-separator", "/notes\\",
           "The name separates its folders with backslashes, as some Windows tools write; read with slashes"},
          {"zip-folder-with-data", "/notes/",
           "The name ends in a separator, as a folder's does, yet the entry holds data; skipped"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written under stand-in names of the same length, then renamed: the writer refuses these.
        std::vector<ZipEntry> entries;
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            entries.push_back(entry(std::string(c.entries[i].first.size() - 1, 'q') + char('0' + i), bytesOf(c.entries[i].second)));
        Archive a = archiveOf(entries);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const std::string& name = c.entries[i].first;
            a.rename(int(i), name);
            std::copy(name.begin(), name.end(), a.bytes.begin() + std::ptrdiff_t(a.local(int(i)) + 30));
        }
        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok);
        std::vector<std::pair<std::string, std::string>> read;
        for (const ZipEntry& e : o.result.entries) read.emplace_back(e.name, std::string(e.data.begin(), e.data.end()));
        EXPECT_EQ(read, c.read);
        Said said;
        for (const Diagnostic& d : o.diagnostics) said.emplace_back(d.code, d.pointer, d.message);
        EXPECT_EQ(said, c.said);
        for (const ZipRecord& record : o.result.records)
            if (record.skipped == kZipSecondOfAName) {
                EXPECT_EQ(record.unpacked, bytesOf("a"));
            }
    }
}

// A record kept as it was stored, under a name read otherwise than it is stored, is written back
// with the name it is read by in its own header as in the directory, so that readers that compare
// the two take it; it fails again as it did, and keeps the same bytes through every save.
TEST(ZipReader, AKeptHeaderCarriesTheNameItsRecordCarries) {
    struct Case {
        const char* stored;
        const char* read;
    };
    for (const Case& c : {Case{"notes\\readme.txt", "notes/readme.txt"}, Case{"./notes/readme.txt", "notes/readme.txt"},
                          Case{"notes\\", "notes/"}}) {
        SCOPED_TRACE(c.stored);
        const std::string stored = c.stored;
        Archive a = archiveOf({entry("first", bytesOf("one")), entry(std::string(stored.size(), 'q'), middleBytes(), true),
                               entry("last", bytesOf("three"))});
        a.rename(1, stored);
        std::copy(stored.begin(), stored.end(), a.bytes.begin() + std::ptrdiff_t(a.local(1) + 30));
        a.bytes[a.central(1) + 16] ^= 1;  // its checksum: kept, not read
        readAndWriteBack(a.bytes, [&](const ReadOutcome& o, const Bytes& archive, int round) {
            ASSERT_EQ(o.result.records.size(), 3u);
            const ZipRecord* record = findZipRecord(o.result.records, c.read);
            ASSERT_NE(record, nullptr);
            EXPECT_FALSE(record->skipped.empty());
            if (round == 0) return;
            const Archive saved{archive};
            for (int i = 0; i < 3; ++i) {
                const std::size_t length = readU16LE(archive.data(), saved.central(i) + 28);
                EXPECT_EQ(readU16LE(archive.data(), saved.local(i) + 26), length);
                EXPECT_TRUE(std::equal(archive.begin() + std::ptrdiff_t(saved.central(i) + 46),
                                       archive.begin() + std::ptrdiff_t(saved.central(i) + 46 + length),
                                       archive.begin() + std::ptrdiff_t(saved.local(i) + 30)));
            }
        });
    }
}

// Names whose folders are separated by backslashes, as some Windows tools write them, are read
// with slashes, told, and written back with slashes. Where that makes two records of one name, the
// first is read and the second skipped, as for any two records of one name.
TEST(ZipReader, BackslashSeparatorsAreReadAsSlashes) {
    constexpr const char* kSeparator =
        "The name separates its folders with backslashes, as some Windows tools write; read with slashes";
    for (const bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "after a record of the slashed name" : "alone");
        // The writer refuses two records of a name, so the last is renamed once written.
        std::vector<ZipEntry> entries = {entry("first", bytesOf("one")), entry("dir/a/f2", bytesOf("two"), true)};
        if (twin) entries.insert(entries.begin() + 1, entry("dir/a/fi", bytesOf("older")));
        Archive a = archiveOf(entries);
        const int backslashed = twin ? 2 : 1;
        a.rename(backslashed, "dir\\a\\fi");
        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok);
        EXPECT_EQ(namesOf(o.result), (std::vector<std::string>{"first", "dir/a/fi"}));
        EXPECT_EQ(o.result.entries[1].data, bytesOf(twin ? "older" : "two"));
        std::vector<std::tuple<std::string, std::string, std::string>> said;
        for (const Diagnostic& d : o.diagnostics) said.emplace_back(d.code, d.pointer, d.message);
        std::vector<std::tuple<std::string, std::string, std::string>> expected = {
            {"zip-name-separator", "/dir\\a\\fi", kSeparator}};
        if (twin) expected.emplace_back("zip-duplicate-name", "/dir/a/fi", "A second entry of the same name; skipped");
        EXPECT_EQ(said, expected);
        ZipWriteResult saved = writeZip(o.result.entries, nullptr);
        ASSERT_TRUE(saved.ok);
        const ReadOutcome again = read(saved.bytes);
        EXPECT_EQ(namesOf(again.result), (std::vector<std::string>{"first", "dir/a/fi"}));
        EXPECT_TRUE(again.diagnostics.empty());
    }
}

// An entry that is read is located; written back as it was stored, it reads exactly as it did.
// One that is not keeps the bytes from where its header should be to the next entry, its own
// header included, and written back fails as it did; one that has no bytes of its own (it shares
// another's) points at no header once written back.
TEST(ZipReader, EntriesWriteBackExactlyAsTheyWereStored) {
    struct Case {
        const char* what;
        bool deflated;
        std::function<void(Archive&)> damage;
        bool located;
        const char* againSkipped;  // why it is skipped once written back; null: as it was first
    };
    const Case cases[] = {
        {"intact, stored", false, [](Archive&) {}, true, nullptr},
        {"intact, deflated", true, [](Archive&) {}, true, nullptr},
        {"stored bytes changed", false, [](Archive& a) { a.bytes[a.data(1) + 3] ^= 1; }, false, nullptr},
        {"stored sizes disagree", false,
         [](Archive& a) {
             a.put32(a.central(1) + 20, 999);
             a.put32(a.central(1) + 24, 5);
         },
         false, nullptr},
        {"deflated, stream cut", true, [](Archive& a) { a.put32(a.central(1) + 20, 3); }, false, nullptr},
        {"deflated, checksum", true, [](Archive& a) { a.put32(a.central(1) + 16, 0); }, false, nullptr},
        {"local signature", false, [](Archive& a) { a.bytes[a.local(1)] = 'X'; }, false, nullptr},
        {"data runs past the end", false,
         [](Archive& a) {
             a.put32(a.central(1) + 20, std::uint32_t(a.bytes.size()));
             a.put32(a.central(1) + 24, std::uint32_t(a.bytes.size()));
         },
         false, nullptr},
        {"encrypted", true, [](Archive& a) { a.put16(a.central(1) + 8, 0x0801); }, false, nullptr},
        {"unknown method", false, [](Archive& a) { a.put16(a.central(1) + 10, 12); }, false, nullptr},
        {"shares the first entry's bytes", false, [](Archive& a) { a.put32(a.central(1) + 42, std::uint32_t(a.local(0))); },
         false, "The entry's header is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes middle = middleBytes();
        Archive a = archiveOf({entry("first", bytesOf("one")), entry("middle", middle, c.deflated),
                               entry("last", bytesOf("three"))});
        c.damage(a);
        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok);
        ASSERT_EQ(o.result.records.size(), 3u);
        const ZipRecord& record = o.result.records[1];
        EXPECT_EQ(record.name, "middle");
        EXPECT_EQ(record.located, c.located);
        EXPECT_EQ(record.method, readU16LE(a.bytes.data(), a.central(1) + 10));
        EXPECT_EQ(record.crc, readU32LE(a.bytes.data(), a.central(1) + 16));
        EXPECT_EQ(findZipRecord(o.result.records, "middle"), &record);
        EXPECT_EQ(findZipRecord(o.result.records, "absent"), nullptr);
        const ZipStoredEntry stored = storedEntryOf(a.bytes.data(), record);
        const std::size_t from = c.located ? a.data(1) : a.local(1);
        const std::size_t to = c.located ? from + record.dataLength : c.againSkipped ? from : a.local(2);
        EXPECT_EQ(stored.stored, Bytes(a.bytes.begin() + std::ptrdiff_t(from), a.bytes.begin() + std::ptrdiff_t(to)));

        // Written back after a fresh entry: the same fields and bytes, and the same outcome.
        const ZipWriteResult again = writeZip({entry("fresh", bytesOf("new"), true)}, {stored}, nullptr);
        ASSERT_TRUE(again.ok);
        const Archive b{again.bytes};
        const ReadOutcome o2 = read(b.bytes);
        ASSERT_TRUE(o2.result.ok);
        ASSERT_EQ(o2.result.records.size(), 2u);
        EXPECT_EQ(o2.result.records[1].skipped, c.againSkipped ? c.againSkipped : record.skipped);
        const ZipStoredEntry back = storedEntryOf(b.bytes.data(), o2.result.records[1]);
        EXPECT_TRUE(std::tie(back.name, back.method, back.crc, back.size, back.stored, back.withHeader) ==
                    std::tie(stored.name, stored.method, stored.crc, stored.size, stored.stored, stored.withHeader));
        EXPECT_EQ(o2.result.entries.size(), record.skipped.empty() ? 2u : 1u);
    }
}

// An entry's bytes end where the next header begins. A record whose stated data reaches past that
// claims none of what follows, so the entry after it is read or kept whole; a record that points
// into the data of an entry read whole gets none of it, and is not written back. Written back
// three times in a row, as a save keeps what it could not read, every archive reads as the one
// before and keeps the same bytes.
TEST(ZipReader, AnEntryKeepsItsOwnBytesWhateverItsSizesClaim) {
    constexpr const char* kPast = "The entry runs past the archive";
    constexpr const char* kHeader = "The entry's header is damaged";
    constexpr const char* kChecksum = "Checksum mismatch";
    struct Case {
        const char* what;
        std::function<void(Archive&)> damage;
        std::string middle, last;  // why each is skipped, every time it is read; empty: read
        // Why the middle is skipped once written back: at the end, where what its sizes claim
        // reaches into the directory, or, where it kept all its stated data, as the first time.
        std::string middleSaved;
        // Whether the middle keeps its stated data through to its end: it lay within the entries,
        // and was checked there.
        bool keepsStatedData = false;
    };
    const auto stateSizes = [](Archive& a, int index, std::size_t size) {
        a.put32(a.central(index) + 20, std::uint32_t(size));
        a.put32(a.central(index) + 24, std::uint32_t(size));
    };
    const auto directory = [](const Archive& a) { return std::size_t(readU32LE(a.bytes.data(), a.endRecord() + 16)); };
    const Case cases[] = {
        {"middle reaches into the last", [&](Archive& a) { stateSizes(a, 1, a.local(2) - a.data(1) + 10); },
         kChecksum, "", kChecksum, true},
        {"middle reaches over a damaged last into the directory",
         [&](Archive& a) {
             stateSizes(a, 1, directory(a) - a.data(1) + 5);
             a.bytes[a.local(2)] = 'X';
         },
         kPast, kHeader, kPast},
        // Its data fails, and reaches over the place of the last: it overlaps that.
        {"middle's stated data holds a damaged last and fails",
         [&](Archive& a) {
             stateSizes(a, 1, directory(a) - a.data(1));
             a.bytes[a.local(2)] = 'X';
         },
         kChecksum, kHeader, kChecksum, true},
        {"last points into the middle's data",
         [](Archive& a) { a.put32(a.central(2) + 42, std::uint32_t(a.data(1) + 100)); }, "", kHeader, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes middle = middleBytes();
        Archive a = archiveOf({entry("first", bytesOf("one")), entry("middle", middle), entry("last", bytesOf("three"))});
        const std::size_t middleAt = a.local(1), lastAt = a.local(2), end = directory(a);
        c.damage(a);
        // What each damaged entry keeps, taken from the archive before it is read: the middle one up
        // to the header of the last or through its stated data, the last up to the directory.
        const std::size_t middleClaim = zipLocalDataStart(a.bytes.data(), middleAt) + readU32LE(a.bytes.data(), a.central(1) + 20);
        const Bytes ownMiddle(a.bytes.begin() + std::ptrdiff_t(middleAt),
                              a.bytes.begin() + std::ptrdiff_t(c.keepsStatedData ? middleClaim : lastAt));
        const Bytes ownLast(a.bytes.begin() + std::ptrdiff_t(lastAt), a.bytes.begin() + std::ptrdiff_t(end));
        // The last one is not written back when its header lies in the middle one's data.
        const bool lastKept = !c.last.empty() && !c.middle.empty();

        readAndWriteBack(a.bytes, [&](const ReadOutcome& o, const Bytes& archive, int round) {
            const ZipRecord* middleRecord = findZipRecord(o.result.records, "middle");
            const ZipRecord* lastRecord = findZipRecord(o.result.records, "last");
            ASSERT_NE(middleRecord, nullptr);
            EXPECT_EQ(middleRecord->skipped, round == 0 ? c.middle : c.middleSaved);
            std::vector<std::string> read{"first"};
            if (c.middle.empty()) {
                read.push_back("middle");
                EXPECT_EQ(o.result.entries[1].data, middle);
            } else {
                EXPECT_EQ(storedEntryOf(archive.data(), *middleRecord).stored, ownMiddle);
            }
            if (c.last.empty()) {
                read.push_back("last");
                EXPECT_EQ(o.result.entries.back().data, bytesOf("three"));
            } else if (round > 0 && !lastKept) {
                EXPECT_EQ(lastRecord, nullptr);
            } else {
                ASSERT_NE(lastRecord, nullptr);
                EXPECT_EQ(lastRecord->skipped, c.last);
                EXPECT_EQ(storedEntryOf(archive.data(), *lastRecord).stored, lastKept ? ownLast : Bytes{});
            }
            EXPECT_EQ(namesOf(o.result), read);
        });
    }
}

// A record that is not read keeps the bytes of its place, from its header to the next header, or
// through its stated data where that reached over other entries and failed there, so that written
// back it is found again, fails again and keeps the same bytes, whatever its stated sizes leave out
// or reach over; the archives written back are the same from the first on. The
// second record of a name whose first has no bytes (its header past the archive) is tried as the
// first would be, and fails for what it holds from the first read on.
TEST(ZipReader, AnEntryNotReadKeepsItsPlaceThroughEverySave) {
    constexpr const char* kChecksum = "Checksum mismatch";
    const auto stateSizes = [](Archive& a, int index, std::size_t size) {
        a.put32(a.central(index) + 20, std::uint32_t(size));
        a.put32(a.central(index) + 24, std::uint32_t(size));
    };
    const auto secondOfItsName = [](Archive& a) {
        a.rename(0, "middle");
        a.put32(a.central(0) + 42, std::uint32_t(a.bytes.size() + 100));
    };
    struct Case {
        const char* what;
        std::function<void(Archive&)> damage;
        std::vector<std::string> read;
        std::string skipped, skippedAgain;  // why the middle one is skipped, as damaged and written back
        std::size_t cut = 0;  // where the directory names a header within the middle one's; 0: nowhere
        // Whether it keeps its stated data through to its end, past its place: that lay within the
        // entries, and was checked there.
        bool keepsStatedData = false;
    };
    const Case cases[] = {
        {"stated short, its checksum fails", [&](Archive& a) { stateSizes(a, 1, 500); }, {"before", "last"}, kChecksum,
         kChecksum},
        {"second of a name, stated short",
         [&](Archive& a) {
             stateSizes(a, 1, 500);
             secondOfItsName(a);
         },
         {"last"}, kChecksum, kChecksum},
        {"second of a name, its bytes changed",
         [&](Archive& a) {
             a.bytes[a.data(1) + 3] ^= 1;
             secondOfItsName(a);
         },
         {"last"}, kChecksum, kChecksum},
        {"second of a name, encrypted",
         [&](Archive& a) {
             a.put16(a.central(1) + 8, 0x0801);
             secondOfItsName(a);
         },
         {"last"}, "Encrypted entries are not supported", "Encrypted entries are not supported"},
        // Kept from its header on, the middle one once went behind the first, which runs past the
        // archive, and so reached into it; then ahead of the others, and so on at every save.
        {"its data reaches over a damaged last and fails; the first runs past the archive; listed in reverse",
         [&](Archive& a) {
             stateSizes(a, 1, std::size_t(readU32LE(a.bytes.data(), a.endRecord() + 16)) - a.data(1));
             a.bytes[a.local(2)] = 'X';
             stateSizes(a, 0, a.bytes.size());
             a.reverseDirectory();
         },
         {}, kChecksum, kChecksum, 0, true},
        // Its place is two bytes, the rest of its header the last one's: once written back apart,
        // the two went together only every other time.
        {"the last points into its header, and its data fails",
         [](Archive& a) {
             a.bytes[a.data(1) + 3] ^= 1;
             a.put32(a.central(2) + 42, std::uint32_t(a.local(1) + 2));
         },
         {"before"}, "The entry overlaps another", "The entry overlaps another", 2},
        // The entry it reaches into is not written back; it keeps the bytes it reaches over.
        {"its data reaches into a last of an unsafe name, and nothing is read",
         [&](Archive& a) {
             stateSizes(a, 1, a.local(2) - a.data(1) + 10);
             a.bytes[a.local(0)] = 'X';
             a.rename(2, "../x");
         },
         {}, kChecksum, kChecksum, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Archive a = archiveOf({entry("before", bytesOf("one")), entry("middle", middleBytes()), entry("last", bytesOf("three"))});
        // Its place: from its header up to that of the last one; or through its stated data.
        const std::size_t from = a.local(1), ownTo = c.cut != 0 ? from + c.cut : a.local(2);
        c.damage(a);
        const std::size_t to = c.keepsStatedData
                                   ? zipLocalDataStart(a.bytes.data(), from) + readU32LE(a.bytes.data(), a.central(1) + 20)
                                   : ownTo;
        const Bytes place(a.bytes.begin() + std::ptrdiff_t(from), a.bytes.begin() + std::ptrdiff_t(to));
        // The middle one's record, whose fields it keeps (the damage leaves it second in the directory).
        const std::size_t record = a.central(1);
        ASSERT_EQ(readU32LE(a.bytes.data(), record + 42), from);

        readAndWriteBack(a.bytes, [&](const ReadOutcome& o, const Bytes& archive, int round) {
            EXPECT_EQ(namesOf(o.result), c.read);
            // The last record of the name: the second one as damaged, the only one once written back.
            const auto last = std::find_if(o.result.records.rbegin(), o.result.records.rend(),
                                           [](const ZipRecord& r) { return r.name == "middle"; });
            ASSERT_NE(last, o.result.records.rend());
            EXPECT_EQ(last->skipped, round == 0 ? c.skipped : c.skippedAgain);
            const ZipStoredEntry kept = storedEntryOf(archive.data(), *last);
            EXPECT_TRUE(kept.withHeader);
            EXPECT_EQ(kept.stored, place);
            EXPECT_EQ(kept.flags, readU16LE(a.bytes.data(), record + 8));
            EXPECT_EQ(kept.compressedSize, readU32LE(a.bytes.data(), record + 20));
        });
    }
}

// Kept entries whose stated data ran past the entries, given in another order than their headers
// lay in: written at the end in the order their headers lay in, each reaches into the directory
// again, fails again and keeps its bytes, so the next save lays them out the same. The checksum of
// r is that of the bytes its data would cover in the order given, where it would end within q.
TEST(ZipReader, KeptEntriesRunningPastTheirBytesAreWrittenAsTheNextSaveWritesThem) {
    const Archive a = archiveOf({entry("p", bytesOf("alpha")), entry("q", bytesOf("bravo")), entry("r", bytesOf("charlie"))});
    const std::size_t directory = readU32LE(a.bytes.data(), a.endRecord() + 16);
    const std::size_t ends[] = {a.local(1), a.local(2), directory};
    std::vector<ZipStoredEntry> kept;
    for (const int i : {2, 1, 0}) {
        ZipStoredEntry& e = kept.emplace_back();
        e.name = std::string(1, char('p' + i));
        e.stored = Bytes(a.bytes.begin() + std::ptrdiff_t(a.local(i)), a.bytes.begin() + std::ptrdiff_t(ends[i]));
        e.withHeader = true;
        e.flags = readU16LE(a.bytes.data(), a.central(i) + 8);
        e.size = e.compressedSize = std::uint32_t(directory - a.data(i) + 10);
        e.headerAt = a.local(i);
    }
    Bytes given;  // r, q and p one after another
    for (const ZipStoredEntry& e : kept) given.insert(given.end(), e.stored.begin(), e.stored.end());
    ZipStoredEntry& r = kept[0];
    const std::size_t rData = zipLocalDataStart(r.stored.data(), 0);
    ASSERT_LT(rData + r.compressedSize, r.stored.size() + kept[1].stored.size());
    r.crc = crc32(given.data() + rData, r.compressedSize);
    const ZipWriteResult written = writeZip({}, kept, nullptr);
    ASSERT_TRUE(written.ok);
    const ReadOutcome o = read(written.bytes);
    ASSERT_TRUE(o.result.ok);
    EXPECT_TRUE(o.result.entries.empty());
    EXPECT_EQ(writtenBack(o.result, written.bytes), written.bytes);
}

// Entries that fail where their stated data runs on over others keep that data, up to twice the
// archive and a margin in all: four stored entries of 1 MiB, the first three stating sizes up to
// the directory, keep 3, 2 and 1 MiB past their own bytes, 6 MiB of the 9 the cap allows.
TEST(ZipReader, EveryFailedEntryWithinTheCapKeepsItsStatedData) {
    constexpr std::size_t kMiB = 1 << 20;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 4; ++i) entries.push_back(entry("e" + std::to_string(i), test::mixedBytes(kMiB, std::uint32_t(i))));
    Archive a = archiveOf(entries);
    const std::size_t directory = readU32LE(a.bytes.data(), a.endRecord() + 16);
    for (int i = 0; i < 3; ++i) {
        a.put32(a.central(i) + 20, std::uint32_t(directory - a.data(i)));
        a.put32(a.central(i) + 24, std::uint32_t(directory - a.data(i)));
    }
    const ReadOutcome o = read(a.bytes);
    ASSERT_TRUE(o.result.ok);
    EXPECT_EQ(namesOf(o.result), std::vector<std::string>{"e3"});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ZipRecord& record = o.result.records[std::size_t(i)];
        EXPECT_EQ(record.skipped, "Checksum mismatch");
        EXPECT_EQ(storedEntryOf(a.bytes.data(), record).stored.size(), directory - a.local(i));
    }
}

// Of the records of one name the first whose entry reads is read, whatever made those before it
// fail, and said to be; every record after it is skipped as a second of its name, its data at
// hand when it was read whole. Of two that read, the first is read.
TEST(ZipReader, OfTheRecordsOfANameTheFirstThatReadsIsRead) {
    struct Case {
        const char* what;
        std::function<void(Archive&)> damage;  // of the first record of "x"
        std::vector<std::string> told;         // in order, at "/x"
        std::string read;                      // the data read for "x"
    };
    const Case cases[] = {
        {"both whole", [](Archive&) {}, {"zip-duplicate-name A second entry of the same name; skipped"}, "one"},
        {"the first encrypted", [](Archive& a) { a.put16(a.central(0) + 8, 1); },
         {"zip-encrypted Encrypted entries are not supported; skipped",
          "zip-duplicate-name An earlier entry of the same name is damaged; this one is read"},
         "two"},
        {"the first's checksum wrong", [](Archive& a) { a.put32(a.central(0) + 16, 0); },
         {"zip-checksum Checksum mismatch; skipped",
          "zip-duplicate-name An earlier entry of the same name is damaged; this one is read"},
         "two"},
        {"the first's header past the archive", [](Archive& a) { a.put32(a.central(0) + 42, 0x10000); },
         {"zip-damaged-entry The entry's header is damaged; skipped",
          "zip-duplicate-name An earlier entry of the same name is damaged; this one is read"},
         "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "x" twice, with "y" between them, so the second "x" is not the record after the first.
        Archive a = archiveOf({entry("x", bytesOf("one")), entry("y", bytesOf("yy")), entry("z", bytesOf("two"))});
        a.rename(2, "x");
        c.damage(a);
        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok);
        // Entries come in directory order: the first "x", or the second after "y".
        const std::vector<std::string> names =
            c.read == "one" ? std::vector<std::string>{"x", "y"} : std::vector<std::string>{"y", "x"};
        EXPECT_EQ(namesOf(o.result), names);
        std::vector<std::string> told;
        for (const Diagnostic& d : o.diagnostics) {
            EXPECT_EQ(d.pointer, "/x");
            told.push_back(d.code + " " + d.message);
        }
        EXPECT_EQ(told, c.told);
        const auto x = std::find_if(o.result.entries.begin(), o.result.entries.end(),
                                    [](const ZipEntry& e) { return e.name == "x"; });
        ASSERT_NE(x, o.result.entries.end());
        EXPECT_EQ(x->data, bytesOf(c.read));
        EXPECT_EQ(findZipRecord(o.result.records, "x")->skipped, "");
        // A second that reads keeps its data at hand.
        EXPECT_EQ(o.result.records[2].unpacked, c.read == "one" ? bytesOf("two") : Bytes{});
    }
}

// The data of a sample that happens to hold header bytes: 16 bytes, the four bytes of a local
// header's signature alone at 16, 40 bytes, a whole header at 60 (with its name and five bytes of
// data) and 60 bytes.
constexpr std::size_t kSignatureAlone = 16, kWholeHeader = 60;
Bytes dataHoldingHeaders() {
    Bytes data = bytesOf("RIFF....WAVEdata");
    const Bytes signature = {'P', 'K', 3, 4};
    data.insert(data.end(), signature.begin(), signature.end());
    data.resize(data.size() + 40, 's');
    const Bytes inner = archiveOf({entry("fake", bytesOf("inner"))}).bytes;  // a whole header and its data
    data.insert(data.end(), inner.begin(), inner.begin() + 30 + 4 + 5);
    data.resize(data.size() + 60, 't');
    return data;
}

// A stored entry whose data holds the four bytes of a local header's signature, and then a whole
// header, where no record points and where a damaged record points: the entry is read whole, the
// record pointing into it is skipped and keeps none of its bytes, and every archive written back
// holds the entry whole.
TEST(ZipReader, SignatureBytesInsideAnEntryMakeNoHeader) {
    const Bytes data = dataHoldingHeaders();
    for (const bool pointedAt : {false, true}) {
        SCOPED_TRACE(pointedAt ? "a damaged record points at the signature" : "no record points at it");
        Archive a = archiveOf({entry("first", bytesOf("one")), entry("audio", data), entry("other", bytesOf("x"))});
        const std::size_t signatureAt = a.data(1) + kSignatureAlone;
        ASSERT_EQ(readU32LE(a.bytes.data(), signatureAt), zip_signature::LocalHeader);
        if (pointedAt) a.put32(a.central(2) + 42, std::uint32_t(signatureAt));
        readAndWriteBack(a.bytes, [&](const ReadOutcome& o, const Bytes&, int round) {
            const std::vector<std::string> names =
                pointedAt ? std::vector<std::string>{"first", "audio"} : std::vector<std::string>{"first", "audio", "other"};
            EXPECT_EQ(namesOf(o.result), names);
            ASSERT_GE(o.result.entries.size(), 2u);
            EXPECT_EQ(o.result.entries[1].data, data);
            if (!pointedAt) {
                EXPECT_TRUE(o.diagnostics.empty());
                return;
            }
            // The damaged record is told and has no bytes to keep, so no save writes it.
            if (round == 0) {
                ASSERT_EQ(o.diagnostics.size(), 1u);
                EXPECT_EQ(o.diagnostics[0].pointer, "/other");
                // What the bytes there claim as a header runs far past them.
                EXPECT_EQ(o.diagnostics[0].message, "The entry runs past the archive; skipped");
                EXPECT_TRUE(storedEntryOf(a.bytes.data(), o.result.records[2]).stored.empty());
            } else {
                EXPECT_EQ(findZipRecord(o.result.records, "other"), nullptr);
            }
        });
    }
}

// An intact entry whose bytes hold the four bytes of a signature alone and, further on, a whole
// local header; a record pointing into its bytes; and damaged neighbours whose stated data reaches
// past a header, before the entry or after it. Each of the two alone left the entry read, and so do
// both together, however far the neighbours reach and in whichever order the directory lists them.
// Saved three times, the entry reads whole every time, and to Python's zipfile too; each damaged
// neighbour keeps the bytes of its place, or through its stated data where that lies within the
// entries (and fails its checksum there), and the record into the entry's bytes keeps none. The
// entry is stored, or deflated in stored blocks, which hold its bytes as they are.
TEST(ZipReader, AnIntactEntryIsReadWholeWhateverSurroundsIt) {
    constexpr const char* kOverlaps = "The entry overlaps another";
    constexpr const char* kChecksum = "Checksum mismatch";
    constexpr const char* kPast = "The entry runs past the archive";
    const Bytes data = dataHoldingHeaders();
    ASSERT_EQ(readU32LE(data.data(), kSignatureAlone), zip_signature::LocalHeader);
    ASSERT_EQ(readU32LE(data.data(), kWholeHeader), zip_signature::LocalHeader);
    constexpr std::size_t kBlockHeader = 5;  // a stored block's type bits, length and its complement
    const Bytes deflated = test::zlibDeflateRaw(data, 0);
    ASSERT_EQ(Bytes(deflated.begin() + kBlockHeader, deflated.end()), data);

    // The entries, in the order of their bytes: "first", "before", "audio", "after" and "inner",
    // whose record is made to point into the audio's bytes.
    constexpr int kAudio = 2;
    const std::vector<std::string> names = {"first", "before", "audio", "after"};
    const auto directory = [](const Archive& a) { return std::size_t(readU32LE(a.bytes.data(), a.endRecord() + 16)); };
    struct Neighbours {
        const char* what;
        std::vector<int> damaged;
        std::function<std::size_t(const Archive&, int damaged)> reach;  // where their stated data ends
        const char* skipped;
    };
    const Neighbours neighbours[] = {
        {"no damaged neighbour", {}, nullptr, ""},
        {"before, reaching into the audio's header", {1}, [](const Archive& a, int) { return a.local(kAudio) + 10; },
         kChecksum},
        {"before, reaching into the audio's data", {1}, [](const Archive& a, int) { return a.data(kAudio) + 8; },
         kChecksum},
        {"before, reaching past the signature alone", {1}, [](const Archive& a, int) { return a.data(kAudio) + 30; },
         kChecksum},
        {"before, reaching past the whole header", {1}, [](const Archive& a, int) { return a.data(kAudio) + 110; },
         kChecksum},
        {"before, reaching over the audio into the entry after", {1},
         [](const Archive& a, int) { return a.local(kAudio + 1) + 10; }, kChecksum},
        {"two before, both reaching past the whole header", {0, 1},
         [](const Archive& a, int) { return a.data(kAudio) + 110; }, kChecksum},
        // The second reaches less far than the first: the bytes both reach are fewer than either.
        {"two before, the first reaching over the audio, the second into its data", {0, 1},
         [](const Archive& a, int i) { return i == 0 ? a.local(kAudio + 1) + 10 : a.data(kAudio) + 8; }, kChecksum},
        {"after, reaching into the directory", {3}, [&](const Archive& a, int) { return directory(a) + 5; }, kPast},
    };
    struct Inner {
        const char* what;
        std::size_t at;  // into the audio's data as it reads; npos: no such record
        const char* skipped;
    };
    const Inner inners[] = {
        {"no record into the audio", std::string::npos, ""},
        {"a record at the whole header", kWholeHeader, kOverlaps},
        {"a record at the signature alone", kSignatureAlone, kPast},
        {"a record where no signature is", 5, "The entry's header is damaged"},
    };

    std::vector<std::pair<Bytes, Bytes>> saves;  // the first save of each case, and the audio it must hold
    for (const bool deflate : {false, true})
        for (const Neighbours& n : neighbours)
            for (const Inner& in : inners)
                for (const bool reversed : {false, true}) {
                    SCOPED_TRACE(std::string(deflate ? "deflated; " : "stored; ") + n.what + "; " + in.what +
                                 (reversed ? "; listed in reverse" : ""));
                    std::vector<ZipEntry> entries;
                    for (const std::string& name : names) entries.push_back(entry(name, bytesOf(name)));
                    entries[kAudio].data = deflate ? deflated : data;
                    if (in.at != std::string::npos) entries.push_back(entry("inner", bytesOf("inner")));
                    Archive a = archiveOf(entries);
                    const std::size_t shift = deflate ? kBlockHeader : 0;
                    if (deflate) {  // the stored stream made a deflated entry of the data it holds
                        a.put16(a.central(kAudio) + 10, zip_method::Deflated);
                        a.put32(a.central(kAudio) + 16, crc32(data.data(), data.size()));
                        a.put32(a.central(kAudio) + 24, std::uint32_t(data.size()));
                    }
                    if (in.at != std::string::npos)
                        a.put32(a.central(4) + 42, std::uint32_t(a.data(kAudio) + shift + in.at));
                    for (const int i : n.damaged) {
                        const std::size_t size = n.reach(a, i) - a.data(i);
                        a.put32(a.central(i) + 20, std::uint32_t(size));
                        a.put32(a.central(i) + 24, std::uint32_t(size));
                    }
                    // The spans the test expects, cut from the archive before it is read: the
                    // audio's data, and each damaged neighbour's place, from its header to the next
                    // one named, or through its stated data where that ends within the entries.
                    const Bytes audio(a.bytes.begin() + std::ptrdiff_t(a.data(kAudio) + shift),
                                      a.bytes.begin() + std::ptrdiff_t(a.data(kAudio) + shift + data.size()));
                    ASSERT_EQ(audio, data);
                    std::map<std::string, Bytes> places;
                    for (const int i : n.damaged) {
                        const std::size_t next = i + 1 < 4 ? a.local(i + 1) : directory(a), reach = n.reach(a, i);
                        places[names[std::size_t(i)]] =
                            Bytes(a.bytes.begin() + std::ptrdiff_t(a.local(i)),
                                  a.bytes.begin() + std::ptrdiff_t(reach <= directory(a) ? std::max(next, reach) : next));
                    }
                    if (reversed) a.reverseDirectory();

                    readAndWriteBack(a.bytes, [&](const ReadOutcome& o, const Bytes& archive, int round) {
                        const auto read = std::find_if(o.result.entries.begin(), o.result.entries.end(),
                                                       [](const ZipEntry& e) { return e.name == "audio"; });
                        ASSERT_NE(read, o.result.entries.end());
                        EXPECT_EQ(read->data, audio);
                        for (const Diagnostic& d : o.diagnostics) EXPECT_NE(d.pointer, "/audio") << d.message;
                        std::set<std::string> readNames, expected;
                        for (const ZipEntry& e : o.result.entries) readNames.insert(e.name);
                        for (const std::string& name : names)
                            if (places.count(name) == 0) expected.insert(name);
                        EXPECT_EQ(readNames, expected);
                        for (const auto& [name, place] : places) {
                            const ZipRecord* damaged = findZipRecord(o.result.records, name);
                            ASSERT_NE(damaged, nullptr);
                            // Written back at the end, what the sizes of one that runs into the
                            // directory claim reaches other bytes.
                            if (round == 0 || n.skipped != kPast) {
                                EXPECT_EQ(damaged->skipped, n.skipped) << name;
                            }
                            EXPECT_EQ(storedEntryOf(archive.data(), *damaged).stored, place) << name;
                        }
                        const ZipRecord* into = findZipRecord(o.result.records, "inner");
                        if (round == 0 && in.at != std::string::npos) {
                            ASSERT_NE(into, nullptr);
                            EXPECT_EQ(into->skipped, in.skipped);
                            EXPECT_TRUE(storedEntryOf(archive.data(), *into).stored.empty());
                        } else {
                            EXPECT_EQ(into, nullptr);
                        }
                        if (round == 1) saves.emplace_back(archive, audio);  // the saves after it are the same
                    });
                }

    // Another reader reads the audio of every save whole.
    if (!test::haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    std::string arguments;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        const auto save = test::outputPath("intact-entry-" + std::to_string(i) + ".zip");
        const auto audio = test::outputPath("intact-entry-" + std::to_string(i) + ".audio");
        test::writeFile(save, saves[i].first);
        test::writeFile(audio, saves[i].second);
        arguments += " '" + save.string() + "' '" + audio.string() + "'";
    }
    const auto program = test::outputPath("intact-entry.py");
    test::writeFile(program, bytesOf("import sys, zipfile\n"
                                     "args = sys.argv[1:]\n"
                                     "for save, audio in zip(args[::2], args[1::2]):\n"
                                     "    with zipfile.ZipFile(save) as z:\n"
                                     "        if z.read('audio') != open(audio, 'rb').read(): print('differs:', save)\n"));
    int status = 0;
    const std::string log = test::runCommand("python3 '" + program.string() + "'" + arguments, &status);
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log, "");
}

// Streams nested in one another, as a hostile archive builds them: each record's local header lies
// in a stored block of the streams before it, and its own stream goes on from there with theirs,
// through empty blocks (read without output) and every header after it to one final block; every
// checksum is wrong. Each stream alone reads the rest of the file; the streams that fail stop
// reading past the next header once they have read the file twice over and a margin, so the read
// costs a few times the file, not a hundred.
TEST(ZipReader, NestedStreamsThatFailReadTheFileAFewTimesAtMost) {
    constexpr int kRecords = 100;
    constexpr int kEmptyBlocks = 1000;  // 5 KB between two headers, read without output
    const Bytes emptyBlock = {0x00, 0x00, 0x00, 0xFF, 0xFF};
    Bytes file;
    std::vector<std::size_t> headers, starts;
    const auto u16 = [&](Bytes& out, std::uint32_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    const auto u32 = [&](Bytes& out, std::uint32_t v) {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    };
    const auto nameOf = [](int k) { return "r" + std::to_string(100 + k); };
    constexpr std::uint32_t kHeaderBytes = 30 + 4;
    for (int k = 0; k < kRecords; ++k) {
        if (k > 0) {  // a stored block of the streams before it holds it
            file.push_back(0x00);
            u16(file, kHeaderBytes);
            u16(file, ~kHeaderBytes & 0xFFFF);
        }
        headers.push_back(file.size());
        u32(file, zip_signature::LocalHeader);
        for (const std::uint32_t field : {20u, 0u, 8u, 0u, 0x21u}) u16(file, field);
        for (int i = 0; i < 3; ++i) u32(file, 0);
        u16(file, 4);
        u16(file, 0);
        const std::string name = nameOf(k);
        file.insert(file.end(), name.begin(), name.end());
        starts.push_back(file.size());
        for (int i = 0; i < kEmptyBlocks; ++i) file.insert(file.end(), emptyBlock.begin(), emptyBlock.end());
    }
    file.insert(file.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});  // the final block, empty
    const std::size_t directory = file.size();
    for (int k = 0; k < kRecords; ++k) {
        u32(file, zip_signature::CentralRecord);
        for (const std::uint32_t field : {20u, 20u, 0u, 8u, 0u, 0x21u}) u16(file, field);
        u32(file, 0);  // a wrong checksum
        u32(file, std::uint32_t(directory - starts[std::size_t(k)]));
        u32(file, std::uint32_t(kRecords - 1 - k) * kHeaderBytes);  // the headers after it, unpacked
        for (const std::uint32_t field : {4u, 0u, 0u, 0u, 0u}) u16(file, field);
        u32(file, 0);
        u32(file, std::uint32_t(headers[std::size_t(k)]));
        const std::string name = nameOf(k);
        file.insert(file.end(), name.begin(), name.end());
    }
    const std::size_t end = file.size();
    u32(file, zip_signature::EndRecord);
    for (const std::uint32_t field : {0u, 0u, std::uint32_t(kRecords), std::uint32_t(kRecords)}) u16(file, field);
    u32(file, std::uint32_t(end - directory));
    u32(file, std::uint32_t(directory));
    u16(file, 0);

    const std::uint64_t before = inflateInputBytesRead();
    const ReadOutcome o = read(file);
    const std::uint64_t work = inflateInputBytesRead() - before;
    ASSERT_TRUE(o.result.ok);
    // The last stream unpacks to nothing, whose checksum is 0: it alone holds.
    EXPECT_EQ(namesOf(o.result), std::vector<std::string>{nameOf(kRecords - 1)});
    ASSERT_EQ(o.result.records.size(), std::size_t(kRecords));
    // The first stream unpacks whole over the headers after it, and fails its checksum there.
    EXPECT_EQ(o.result.records[0].skipped, "Checksum mismatch");
    // Each stream reading the rest of the file would read about 50 times the file.
    EXPECT_LE(work, 4 * file.size() + (1u << 20)) << "read " << work << " bytes of a file of " << file.size();
}

// Eight records naming one deflated stream of zeros: the first is read, the other seven are
// skipped before their data is touched, so the stream is unpacked once however many point at it.
// That holds as well when every record's checksum is wrong, so that the first is skipped too.
TEST(ZipReader, RecordsSharingOneStreamUnpackItOnce) {
    const Bytes zeros(4 << 20, 0);
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "checksums flipped" : "checksums right");
        Archive a{test::recordsSharingOneEntry(archiveOf({entry("e0", zeros, true)}).bytes, 8)};
        ASSERT_LT(a.bytes.size(), zeros.size() / 100);
        if (flipped)
            for (int i = 0; i < 8; ++i) a.put32(a.central(i) + 16, readU32LE(a.bytes.data(), a.central(i) + 16) ^ 1u);

        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok);
        ASSERT_EQ(o.diagnostics.size(), flipped ? 8u : 7u);
        std::size_t overlaps = 0;
        if (flipped) {
            EXPECT_TRUE(o.result.entries.empty());
            EXPECT_EQ(o.diagnostics[0].code, "zip-checksum");
            EXPECT_EQ(o.diagnostics[0].pointer, "/e0");
            overlaps = 1;
        } else {
            ASSERT_EQ(namesOf(o.result), std::vector<std::string>{"e0"});
            EXPECT_EQ(o.result.entries[0].data, zeros);
        }
        for (std::size_t i = 1; i < 8; ++i, ++overlaps) {
            const Diagnostic& d = o.diagnostics[overlaps];
            EXPECT_EQ(d.severity, Severity::Warning);
            EXPECT_EQ(d.code, "zip-damaged-entry");
            EXPECT_EQ(d.message, "The entry overlaps another; skipped");
            EXPECT_EQ(d.pointer, "/e" + std::to_string(i));
        }
    }
}

// What a read of many records holds and checks, against what it unpacks and the file, at two
// sizes of each: many small entries, deflated or stored, or deflated and stating no size (their
// streams give more than stated); many records of one name, each its own deflated copy of one
// document (all but the first kept for a caller that cannot use the first); and many records all
// naming one stored entry, its sizes equal or one byte apart, its checksum right or wrong. Every
// buffer handed over holds at most twice its bytes and a few more, and no byte of the file is
// checksummed or inflated more than a few times, however many records name it.
TEST(ZipReader, ManyRecordsCostTheFileAndWhatTheyUnpack) {
    namespace mr = test::many_records;
    const auto smallEntries = [](std::size_t count, bool deflate, bool statingNoSize) {
        Archive a{mr::withNotes({}, count, deflate)};
        EXPECT_EQ(readU16LE(a.bytes.data(), a.central(0) + 10), deflate ? 8 : 0);
        for (std::size_t i = 0, q = a.central(0); i < count && statingNoSize; ++i, q += 46 + 15) a.put32(q + 24, 0);
        return a.bytes;
    };
    const Bytes document = mr::smallDocument(3000);
    const auto copies = [&](std::size_t count) {
        Archive a{mr::copiesOfOneName("instance.json", document, count)};
        EXPECT_EQ(readU16LE(a.bytes.data(), a.central(0) + 10), 8);
        return a.bytes;
    };
    const Bytes stored = archiveOf({entry("entry00000", test::randomBytes(1 << 20, 9))}).bytes;
    const auto namingOnePlace = [&](std::size_t count, std::uint32_t over, bool wrong) {
        return mr::recordsNamingOnePlace(stored, count, {over, wrong});
    };
    struct Case {
        std::string what;
        Bytes file;
        std::size_t entries;
    };
    const Case cases[] = {
        {"300 deflated notes", smallEntries(300, true, false), 300},
        {"3000 deflated notes", smallEntries(3000, true, false), 3000},
        {"3000 stored notes", smallEntries(3000, false, false), 3000},
        {"3000 deflated notes stating no size", smallEntries(3000, true, true), 3000},
        {"300 copies of a document", copies(300), 1},
        {"3000 copies of a document", copies(3000), 1},
        {"200 records, sizes apart, checksum wrong", namingOnePlace(200, 1, true), 0},
        {"2000 records, sizes apart, checksum wrong", namingOnePlace(2000, 1, true), 0},
        {"2000 records, sizes apart, checksum right", namingOnePlace(2000, 1, false), 1},
        {"2000 records, sizes equal, checksum wrong", namingOnePlace(2000, 0, true), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t checkedBefore = crc32BytesRead();
        const std::uint64_t inflatedBefore = inflateInputBytesRead();
        const ReadOutcome o = read(c.file);
        const std::uint64_t checked = crc32BytesRead() - checkedBefore;
        const std::uint64_t inflated = inflateInputBytesRead() - inflatedBefore;
        ASSERT_TRUE(o.result.ok);
        EXPECT_EQ(o.result.entries.size(), c.entries);

        std::uint64_t unpacked = 0;
        std::size_t oversized = 0;
        const auto weigh = [&](const Bytes& buffer) {
            unpacked += buffer.size();
            if (buffer.capacity() > 2 * buffer.size() + 64) ++oversized;
        };
        for (const ZipEntry& e : o.result.entries) weigh(e.data);
        for (const ZipRecord& r : o.result.records) weigh(r.unpacked);
        EXPECT_EQ(oversized, 0u) << "buffers holding more than twice their bytes and 64";
        const std::uint64_t bound = 4 * c.file.size() + unpacked + (1u << 20);
        EXPECT_LE(checked, bound) << "checksummed " << checked << " bytes of a file of " << c.file.size();
        EXPECT_LE(inflated, bound) << "inflated " << inflated << " bytes of a file of " << c.file.size();
    }
}

// Three stored entries as the writer lays them out, each ending where the next begins. Entries
// that only touch are all read; when the middle one is made to reach one byte into the last (its
// checksum made to cover that byte), the middle one, whose own header, sizes and checksum hold, is
// read whole, and the last, whose header now lies in its data, is skipped, whichever of the two
// comes first in the directory.
TEST(ZipReader, EntriesThatTouchAreReadAndOneSharedByteIsAnOverlap) {
    struct Case {
        const char* what;
        bool shareOneByte;
        bool reversed;
        std::vector<std::string> names;
        std::string skipped;  // empty: no diagnostic
    };
    const Case cases[] = {
        {"touching, file order", false, false, {"a", "b", "c"}, ""},
        {"touching, reversed", false, true, {"c", "b", "a"}, ""},
        {"one byte shared, file order", true, false, {"a", "b"}, "/c"},
        {"one byte shared, reversed", true, true, {"b", "a"}, "/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Archive a = archiveOf({entry("a", bytesOf("alpha")), entry("b", bytesOf("bravo")), entry("c", bytesOf("charlie"))});
        ASSERT_EQ(a.data(0) + 5, a.local(1));
        ASSERT_EQ(a.data(1) + 5, a.local(2));
        if (c.shareOneByte) {
            // "b" takes the first byte of the header of "c" as its sixth byte.
            const Bytes longer(a.bytes.begin() + std::ptrdiff_t(a.data(1)), a.bytes.begin() + std::ptrdiff_t(a.data(1) + 6));
            a.put32(a.central(1) + 16, crc32(longer.data(), longer.size()));
            a.put32(a.central(1) + 20, 6);
            a.put32(a.central(1) + 24, 6);
        }
        if (c.reversed) a.reverseDirectory();

        const ReadOutcome o = read(a.bytes);
        ASSERT_TRUE(o.result.ok);
        EXPECT_EQ(namesOf(o.result), c.names);
        if (c.skipped.empty()) {
            EXPECT_TRUE(o.diagnostics.empty());
            continue;
        }
        ASSERT_EQ(o.diagnostics.size(), 1u);
        EXPECT_EQ(o.diagnostics[0].code, "zip-damaged-entry");
        EXPECT_EQ(o.diagnostics[0].message, "The entry overlaps another; skipped");
        EXPECT_EQ(o.diagnostics[0].pointer, c.skipped);
    }
}

// ---- The archive as a whole ---------------------------------------------------------------

TEST(ZipReader, RefusesTheWholeArchive) {
    struct Case {
        const char* what;
        std::function<void(Archive&)> damage;
        ZipLimits limits;
        const char* code;
        std::string message;
        std::string pointer;
    };
    const Case cases[] = {
        {"too short", [](Archive& a) { a.bytes.resize(21); }, kLimits, "zip-unreadable",
         "Too short to be a zip archive", ""},
        {"cut in half", [](Archive& a) { a.bytes.resize(a.bytes.size() / 2); }, kLimits, "zip-unreadable",
         "No end-of-archive record", ""},
        {"disk number", [](Archive& a) { a.put16(a.endRecord() + 4, 1); }, kLimits, "zip-unsupported",
         "Archives split over several files are not supported", ""},
        {"entries on this disk", [](Archive& a) { a.put16(a.endRecord() + 8, 1); }, kLimits, "zip-unsupported",
         "Archives split over several files are not supported", ""},
        {"Zip64 entry count",
         [](Archive& a) {
             a.put16(a.endRecord() + 8, 0xFFFF);
             a.put16(a.endRecord() + 10, 0xFFFF);
         },
         kLimits, "zip-unsupported", "Zip64 archives are not supported", ""},
        {"Zip64 directory offset", [](Archive& a) { a.put32(a.endRecord() + 16, 0xFFFFFFFF); }, kLimits,
         "zip-unsupported", "Zip64 archives are not supported", ""},
        {"more entries than allowed", [](Archive&) {}, ZipLimits{1, 0x40000000, 0x80000000}, "zip-too-large",
         "More entries than allowed (1)", ""},
        {"directory past the end record", [](Archive& a) { a.put32(a.endRecord() + 12, 0x10000); }, kLimits,
         "zip-unreadable", "Central directory out of bounds", ""},
        {"record signature", [](Archive& a) { a.bytes[a.central(1)] = 'X'; }, kLimits, "zip-unreadable",
         "Damaged central directory", ""},
        {"name runs past the directory", [](Archive& a) { a.put16(a.central(1) + 28, 200); }, kLimits,
         "zip-unreadable", "Damaged central directory", ""},
        {"Zip64 entry",
         [](Archive& a) {
             const std::size_t q = a.central(1);
             a.put32(q + 20, 0xFFFFFFFF);
             // Its Zip64 field, with the real size, after the name.
             const Bytes zip64 = {0x01, 0x00, 0x08, 0x00, 5, 0, 0, 0, 0, 0, 0, 0};
             a.bytes.insert(a.bytes.begin() + std::ptrdiff_t(q + 46 + readU16LE(a.bytes.data(), q + 28)), zip64.begin(),
                            zip64.end());
             a.put16(q + 30, std::uint16_t(zip64.size()));
             a.put32(a.endRecord() + 12, readU32LE(a.bytes.data(), a.endRecord() + 12) + std::uint32_t(zip64.size()));
         },
         kLimits, "zip-unsupported", "Zip64 entries are not supported", "/b"},
        {"total over its limit", [](Archive&) {}, ZipLimits{10, 100, 6}, "zip-too-large",
         "The archive unpacks to more than allowed", "/b"},
    };
    for (const Case& c : cases) {
        Archive a = archiveOf({entry("a", bytesOf("abc")), entry("b", bytesOf("defg"))});
        c.damage(a);
        const ReadOutcome o = read(a.bytes, c.limits);
        EXPECT_FALSE(o.result.ok) << c.what;
        EXPECT_TRUE(o.result.entries.empty()) << c.what;
        ASSERT_EQ(o.diagnostics.size(), 1u) << c.what;
        EXPECT_EQ(o.diagnostics[0].severity, Severity::Error) << c.what;
        EXPECT_EQ(o.diagnostics[0].code, c.code) << c.what;
        EXPECT_EQ(o.diagnostics[0].message, c.message) << c.what;
        EXPECT_EQ(o.diagnostics[0].pointer, c.pointer) << c.what;
    }
}

// The limits hold what they name: the entries counted, each entry's bytes and all the bytes read.
// An entry past its own limit costs that entry alone; a folder record unpacks to nothing.
TEST(ZipReader, SizeLimitsAreInclusive) {
    const Archive a = archiveOf({entry("a", bytesOf("abc")), entry("dir/", {}), entry("b", bytesOf("defg"))});
    EXPECT_EQ(namesOf(read(a.bytes, ZipLimits{3, 4, 7}).result), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(read(a.bytes, ZipLimits{2, 4, 7}).result.ok);
    const ReadOutcome entryOver = read(a.bytes, ZipLimits{3, 3, 7});
    ASSERT_TRUE(entryOver.result.ok);
    EXPECT_EQ(namesOf(entryOver.result), std::vector<std::string>{"a"});
    EXPECT_FALSE(read(a.bytes, ZipLimits{3, 4, 6}).result.ok);
}

TEST(ZipReader, EndRecordSignatureInsideTheComment) {
    Archive a = archiveOf({entry("a", bytesOf("abc"))});
    // A comment that itself looks like an end record of an empty archive.
    const Bytes comment = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '!'};
    a.put16(a.endRecord() + 20, std::uint16_t(comment.size()));
    a.bytes.insert(a.bytes.end(), comment.begin(), comment.end());
    const ReadOutcome o = read(a.bytes);
    ASSERT_TRUE(o.result.ok);
    EXPECT_EQ(namesOf(o.result), std::vector<std::string>{"a"});
}

// The end record is sought where other readers seek it: within the longest comment a 16-bit length
// allows and one byte more from the end, its comment running to the end or not. Bytes after it
// are told; two bytes further back it is no archive.
TEST(ZipReader, TheEndRecordIsSoughtAsOtherReadersSeekIt) {
    constexpr const char* kTrailing = "Bytes follow the end of the archive; they are not read";
    struct Case {
        const char* what;
        std::uint16_t commentLength;
        std::size_t commentBytes;  // what follows the end record
        bool reads;
        bool told;
    };
    const Case cases[] = {
        {"the longest comment", 0xFFFF, 0xFFFF, true, false},
        {"seven bytes after the record", 0, 7, true, true},
        {"a comment cut short", 10, 4, true, false},
        {"one byte past the longest comment", 0xFFFF, 0x10000, true, true},
        {"two bytes past the longest comment", 0xFFFF, 0x10001, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Archive a = archiveOf({entry("a", bytesOf("abc"))});
        a.put16(a.endRecord() + 20, c.commentLength);
        a.bytes.resize(a.bytes.size() + c.commentBytes, 'c');
        const ReadOutcome o = read(a.bytes);
        ASSERT_EQ(o.result.ok, c.reads);
        if (!c.reads) {
            ASSERT_EQ(o.diagnostics.size(), 1u);
            EXPECT_EQ(o.diagnostics[0].message, "No end-of-archive record");
            continue;
        }
        EXPECT_EQ(namesOf(o.result), std::vector<std::string>{"a"});
        ASSERT_EQ(o.diagnostics.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(o.diagnostics[0].severity, Severity::Warning);
            EXPECT_EQ(o.diagnostics[0].code, "zip-trailing-bytes");
            EXPECT_EQ(o.diagnostics[0].message, kTrailing);
        }
    }
}

TEST(ZipReader, EmptyArchiveAndMagic) {
    const Archive a = archiveOf({});
    EXPECT_EQ(a.bytes.size(), 22u);
    EXPECT_TRUE(isZipMagic(a.bytes.data(), a.bytes.size()));
    const ReadOutcome o = read(a.bytes);
    EXPECT_TRUE(o.result.ok);
    EXPECT_TRUE(o.result.entries.empty());
    EXPECT_TRUE(o.diagnostics.empty());

    const Archive one = archiveOf({entry("a", bytesOf("abc"))});
    EXPECT_TRUE(isZipMagic(one.bytes.data(), one.bytes.size()));
    const std::string json = "{\"kind\": \"instance\"}";
    EXPECT_FALSE(isZipMagic(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    EXPECT_FALSE(isZipMagic(one.bytes.data(), 3));
}

// Random damage anywhere in an archive: never a crash, and every entry that comes back is one
// that was written (a CRC-checked copy).
TEST(ZipReader, SurvivesRandomDamage) {
    const std::vector<ZipEntry> entries = {entry("instance.json", test::mixedBytes(4000, 1), true),
                                           entry("assets/a", test::randomBytes(300, 2)),
                                           entry("assets/b", test::mixedBytes(2000, 3), true)};
    std::map<std::string, Bytes> written;
    for (const ZipEntry& e : entries) written[e.name] = e.data;
    const Archive a = archiveOf(entries);
    test::TestRandom r(5);
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = a.bytes;
        for (int f = 1 + int(r.below(3)); f > 0; --f) damaged[r.below(std::uint32_t(damaged.size()))] = std::uint8_t(r.next());
        const ReadOutcome o = read(damaged);
        for (const ZipEntry& e : o.result.entries) {
            const auto it = written.find(e.name);
            if (it != written.end()) {
                EXPECT_EQ(e.data, it->second) << e.name;
            }
        }
    }
}

// ---- Archives made by the zip tool ----------------------------------------------------------

TEST(ZipReader, ReadsArchivesOfTheZipTool) {
    if (!test::haveTool("zip")) GTEST_SKIP() << "zip is not installed";
    const auto dir = test::outputPath("zip_tool_input");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub");
    const std::map<std::string, Bytes> files = {
        {"instance.json", test::mixedBytes(300000, 41)},
        {"sub/random.bin", test::randomBytes(5000, 43)},
        {"sub/empty", {}},
        {"zeros", Bytes(200000, 0)},
    };
    for (const auto& [name, data] : files) test::writeFile(dir / name, data);

    for (const char* level : {"-0", "-6", "-9"}) {
        const auto archive = test::outputPath(std::string("tool") + level + ".zip");
        std::filesystem::remove(archive);
        int status = 0;
        const std::string log =
            test::runCommand("cd '" + dir.string() + "' && zip -q -X -r " + level + " '" + archive.string() + "' .", &status);
        ASSERT_EQ(status, 0) << log;
        const ReadOutcome o = read(test::readFile(archive));
        ASSERT_TRUE(o.result.ok) << level;
        EXPECT_TRUE(o.diagnostics.empty()) << level << ": " << o.diagnostics[0].message;
        std::map<std::string, Bytes> got;
        for (const ZipEntry& e : o.result.entries) got[e.name] = e.data;
        EXPECT_TRUE(got == files) << level;  // the "sub/" directory entry is left out
    }
}

TEST(ZipReader, ReadsArchivesOfPythonsZipfile) {
    if (!test::haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    const auto archive = test::outputPath("python-zipfile.zip");
    std::filesystem::remove(archive);
    // Stored and deflated entries, an empty one and a directory, as Python writes them.
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr('instance.json', '{\"kind\": \"instance\"}' * 500, zipfile.ZIP_DEFLATED)\n"
        "    z.writestr('assets/raw', bytes(range(256)) * 40, zipfile.ZIP_STORED)\n"
        "    z.writestr('sub/', '')\n"
        "    z.writestr('empty', b'', zipfile.ZIP_DEFLATED)\n";
    const auto program = test::outputPath("python-zipfile.py");
    test::writeFile(program, bytesOf(script));
    int status = 0;
    const std::string log = test::runCommand("python3 '" + program.string() + "' '" + archive.string() + "'", &status);
    ASSERT_EQ(status, 0) << log;
    const ReadOutcome o = read(test::readFile(archive));
    ASSERT_TRUE(o.result.ok);
    EXPECT_TRUE(o.diagnostics.empty()) << o.diagnostics[0].message;
    ASSERT_EQ(namesOf(o.result), (std::vector<std::string>{"instance.json", "assets/raw", "empty"}));
    std::string json;
    for (int i = 0; i < 500; ++i) json += "{\"kind\": \"instance\"}";
    EXPECT_EQ(o.result.entries[0].data, bytesOf(json));
    EXPECT_TRUE(o.result.entries[0].deflate);
    Bytes raw;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b) raw.push_back(std::uint8_t(b));
    EXPECT_EQ(o.result.entries[1].data, raw);
    EXPECT_FALSE(o.result.entries[1].deflate);
    EXPECT_TRUE(o.result.entries[2].data.empty());
}

}  // namespace
}  // namespace tavi::tm
