// Packages with one field of one record changed, each judged against a reader written here: it
// reads each record on its own, its data bounded only by the file (never by other records), a
// deflated stream ending where zlib finds its end. Whatever entry it reads whole the open must
// not lose: the document opens, every other entry is in the save with the same bytes, the save
// opens, and the next save is the same bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/project_state.h"
#include "storage/sha256.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_reader.h"
#include "tests/documents/demo_document.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project_file_support.h"

// A namespace of its own: the folder's tests are compiled together.
namespace tavi::tm::one_field_damage {
namespace {

using testing::Bytes;

std::uint32_t le16(const Bytes& b, std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8; }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// ---- The judge -----------------------------------------------------------------------------

// One record of the directory as the judge reads it: its data when its entry reads whole.
struct Judged {
    std::string name;
    std::size_t central = 0;  // where its directory record begins
    std::optional<Bytes> data;
};

std::optional<Bytes> judgeEntry(const Bytes& file, std::uint32_t flags, std::uint32_t method, std::uint32_t crc,
                                std::uint64_t compressed, std::uint64_t size, std::uint64_t at) {
    if ((flags & 1) != 0 || at + 30 > file.size() || le32(file, at) != 0x04034B50) return std::nullopt;
    const std::uint64_t start = at + 30 + le16(file, at + 26) + le16(file, at + 28);
    if (start > file.size()) return std::nullopt;
    Bytes data;
    if (method == 0) {
        if (compressed != size || start + compressed > file.size()) return std::nullopt;
        data.assign(file.begin() + std::ptrdiff_t(start), file.begin() + std::ptrdiff_t(start + compressed));
    } else if (method == 8) {
        const std::uint64_t available = std::min<std::uint64_t>(start + compressed, file.size()) - start;
        z_stream z{};
        inflateInit2(&z, -15);
        data.assign(size + 1, 0);
        z.next_in = const_cast<Bytef*>(file.data() + start);
        z.avail_in = uInt(available);
        z.next_out = data.data();
        z.avail_out = uInt(data.size());
        const int rc = inflate(&z, Z_FINISH);
        data.resize(z.total_out);
        inflateEnd(&z);
        if (rc != Z_STREAM_END || data.size() != size) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (::crc32(0, data.data(), uInt(data.size())) != crc) return std::nullopt;
    return data;
}

std::vector<Judged> judge(const Bytes& file) {
    std::vector<Judged> records;
    if (file.size() < 22) return records;
    std::size_t end = file.size() - 22;
    while (le32(file, end) != 0x06054B50 || end + 22 + le16(file, end + 20) != file.size()) {
        if (end == 0) return records;
        --end;
    }
    std::size_t q = le32(file, end + 16);
    for (std::uint32_t i = 0, count = le16(file, end + 10); i < count; ++i) {
        if (q + 46 > end || le32(file, q) != 0x02014B50) break;
        Judged& r = records.emplace_back();
        r.central = q;
        r.name.assign(file.begin() + std::ptrdiff_t(q + 46), file.begin() + std::ptrdiff_t(q + 46 + le16(file, q + 28)));
        r.data = judgeEntry(file, le16(file, q + 8), le16(file, q + 10), le32(file, q + 16), le32(file, q + 20),
                            le32(file, q + 24), le32(file, q + 42));
        q += 46 + le16(file, q + 28) + le16(file, q + 30) + le16(file, q + 32);
    }
    return records;
}

// Of each name, the data of the first record the judge reads whole.
std::map<std::string, Bytes> judgedWhole(const Bytes& file) {
    std::map<std::string, Bytes> whole;
    for (Judged& r : judge(file))
        if (r.data) whole.emplace(r.name, std::move(*r.data));
    return whole;
}

// ---- The packages --------------------------------------------------------------------------

// A project of two slots, "a.wav" a WAV of noise and "b.wav" one of silence, which deflates.
struct TwoSamples {
    Bytes a = testing::testWav(1, 600);
    Bytes b = testing::eightBitWav(3000);
    Bytes document = testing::demoDocumentWith({{"a.wav", a}, {"b.wav", b}}, 9);
    std::string nameA = "assets/" + sha256Hex(a.data(), a.size());
    std::string nameB = "assets/" + sha256Hex(b.data(), b.size());
};

struct Layout {
    const char* what;
    Bytes file;
};

std::vector<Layout> layouts(const TwoSamples& s) {
    const Bytes notes = testing::bytesOf(std::string(700, 'n') + " notes another tool left in the package");
    std::vector<Layout> all;
    all.push_back({"document deflated first, assets stored then deflated",
                   testing::zipOf({{"instance.json", s.document, true}, {s.nameA, s.a, false}, {s.nameB, s.b, true}})});
    all.push_back({"assets deflated then stored, document stored last",
                   testing::zipOf({{s.nameB, s.b, true}, {s.nameA, s.a, false}, {"instance.json", s.document, false}})});
    all.push_back({"an entry this build does not read before the document",
                   testing::zipOf({{"notes/readme.txt", notes, true}, {"instance.json", s.document, true},
                                   {s.nameA, s.a, false}})});
    const std::string standIn = "assets/" + std::string(64, 'f');
    Bytes twice = testing::zipOf(
        {{"instance.json", s.document, true}, {s.nameA, s.a, false}, {s.nameB, s.b, true}, {standIn, s.a, false}});
    testing::renameZipEntry(twice, standIn, s.nameA);
    all.push_back({"two records of one asset's name", std::move(twice)});
    return all;
}

// ---- The changes ---------------------------------------------------------------------------

enum class FieldKind { Checksum, Size, Offset };

struct Field {
    const char* what;
    bool local;         // in the local header; else in the directory record
    std::size_t at;     // within its record
    FieldKind kind;
};

const Field kFields[] = {
    {"local checksum", true, 14, FieldKind::Checksum},       {"local compressed size", true, 18, FieldKind::Size},
    {"local size", true, 22, FieldKind::Size},               {"checksum", false, 16, FieldKind::Checksum},
    {"compressed size", false, 20, FieldKind::Size},         {"size", false, 24, FieldKind::Size},
    {"local header offset", false, 42, FieldKind::Offset},
};

struct Change {
    std::string what;
    Bytes file;
};

// Every change of one field of the record whose directory entry is at `central`.
std::vector<Change> changesOf(const Bytes& file, std::size_t central) {
    const std::size_t local = le32(file, central + 42);
    const std::size_t start = local + 30 + le16(file, local + 26) + le16(file, local + 28);
    // Where the bytes after this entry's begin: the next header, or the directory.
    std::size_t next = le32(file, file.size() - 22 + 16);
    for (const Judged& other : judge(file)) {
        const std::size_t at = le32(file, other.central + 42);
        if (at > local && at < next) next = at;
    }
    std::vector<Change> changes;
    for (const Field& field : kFields) {
        const std::size_t at = (field.local ? local : central) + field.at;
        const std::uint32_t value = le32(file, at);
        std::vector<std::pair<std::string, std::uint32_t>> values;
        if (field.kind == FieldKind::Checksum) {
            values = {{"one bit", value ^ 0x00010000u}};
        } else {
            values = {{"+1", value + 1}, {"-1", value - 1}, {"+64", value + 64}, {"+2000", value + 2000}};
            // A size reaching past the next entry's header, an offset at that header; and either
            // past the end of the file.
            if (field.kind == FieldKind::Size) {
                values.emplace_back("past the next header", std::uint32_t(next + 40 - start));
                values.emplace_back("past the file", std::uint32_t(file.size() + 5 - start));
            } else {
                values.emplace_back("at the next header", std::uint32_t(next));
                values.emplace_back("past the file", std::uint32_t(file.size() + 5));
            }
        }
        for (const auto& [how, changed] : values) {
            Change& c = changes.emplace_back();
            c.what = std::string(field.what) + " " + how;
            c.file = file;
            put32(c.file, at, changed);
        }
    }
    return changes;
}

using Opened = testing::OpenedRecords;

Opened openBytes(const Bytes& bytes) {
    Opened o;
    o.ok = loadProjectBytes(bytes, *o.project, o.pool, &o.error, &o.diagnostics);
    return o;
}

// One damaged file: what the judge reads whole of it is opened and saved, and the save is steady.
void checkDamaged(const Bytes& file) {
    const std::map<std::string, Bytes> whole = judgedWhole(file);
    Opened opened = openBytes(file);
    if (whole.contains("instance.json")) {
        ASSERT_TRUE(opened.ok) << opened.error;
    }
    if (!opened.ok) return;
    const Bytes saved = serialiseProjectPackage(*opened.project, opened.pool);
    const std::map<std::string, Bytes> inSave = judgedWhole(saved);
    for (const auto& [name, data] : whole) {
        if (name == "instance.json") continue;  // written afresh by every save
        const auto found = inSave.find(name);
        ASSERT_NE(found, inSave.end()) << name << " is not in the save";
        EXPECT_TRUE(found->second == data) << name << " changes in the save";
    }
    Opened again = openBytes(saved);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(serialiseProjectPackage(*again.project, again.pool) == saved);
}

TEST(OneFieldDamage, EveryEntryAnotherReaderReadsWholeReachesTheSave) {
    const TwoSamples samples;
    int cases = 0;
    for (const Layout& layout : layouts(samples)) {
        SCOPED_TRACE(layout.what);
        const std::vector<Judged> records = judge(layout.file);
        // The package as written reads whole to the judge, every record of it.
        ASSERT_GE(records.size(), 3u);
        for (const Judged& r : records) ASSERT_TRUE(r.data.has_value()) << r.name;
        for (std::size_t index = 0; index < records.size(); ++index)
            for (const Change& change : changesOf(layout.file, records[index].central)) {
                SCOPED_TRACE(records[index].name + ", " + change.what);
                ++cases;
                checkDamaged(change.file);
            }
    }
    // Four layouts, 13 records, 32 changes of each.
    EXPECT_EQ(cases, 13 * 32);
}

}  // namespace
}  // namespace tavi::tm::one_field_damage
