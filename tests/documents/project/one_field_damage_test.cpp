// Packages with one field of one record changed, each judged against a reader written here that
// shares no code with the program's archive reader and writer. It reads the archive's frame as
// strictly as the program (the end record, the directory), and each entry on its own, its data
// bounded only by the file (never by other records): stored data by either size whose bytes its
// checksum holds for, a deflated stream where zlib finds its end. Whatever entry it reads whole
// the open must not lose: the document opens, every other entry is in the save with the same
// bytes, every record of the save agrees with its local header, the save opens, and the next save
// is the same bytes. The packages are the program's own and two of other writers': a streamed one
// whose entries carry their sizes behind their data, and a Windows-style one with backslash names.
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
#include "tests/documents/demo_document.h"
#include "tests/documents/opened_records.h"
#include "tests/documents/project_file_support.h"
#include "tests/storage/codec_test_support.h"

// A namespace of its own: the folder's tests are compiled together.
namespace tavi::tm::one_field_damage {
namespace {

using testing::Bytes;

std::uint32_t le16(const Bytes& b, std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8; }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
void put(Bytes& b, std::size_t at, int width, std::uint32_t v) {
    for (int i = 0; i < width; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void add(Bytes& b, int width, std::uint32_t v) {
    b.resize(b.size() + std::size_t(width));
    put(b, b.size() - std::size_t(width), width, v);
}

// The name as other tools take it: backslashes separate folders, and "./" is the top.
std::string nameAsTaken(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    while (name.size() > 2 && name.starts_with("./")) name.erase(0, 2);
    return name;
}

// ---- The judge -----------------------------------------------------------------------------

constexpr std::uint64_t kMostUnpacked = 64 << 20;  // far more than any entry here holds

// One record of the directory as the judge reads it: its data when its entry reads whole.
struct Judged {
    std::string name;         // as stored
    std::size_t central = 0;  // where its directory record begins
    std::optional<Bytes> data;
};

std::optional<Bytes> inflated(const Bytes& file, std::uint64_t start, std::uint64_t available) {
    Bytes data;
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(file.data() + start);
    z.avail_in = uInt(available);
    int rc = Z_OK;
    while (rc == Z_OK && data.size() < kMostUnpacked) {
        data.resize(data.size() + 65536);
        z.next_out = data.data() + z.total_out;
        z.avail_out = 65536;
        rc = inflate(&z, Z_NO_FLUSH);
    }
    data.resize(z.total_out);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return data;
}

std::optional<Bytes> judgeEntry(const Bytes& file, std::uint32_t flags, std::uint32_t method, std::uint32_t crc,
                                std::uint64_t compressed, std::uint64_t size, std::uint64_t at) {
    if ((flags & 1) != 0 || at + 30 > file.size() || le32(file, at) != 0x04034B50) return std::nullopt;
    const std::uint64_t start = at + 30 + le16(file, at + 26) + le16(file, at + 28);
    if (start > file.size()) return std::nullopt;
    const auto holds = [&](const Bytes& data) { return ::crc32(0, data.data(), uInt(data.size())) == crc; };
    if (method == 0) {
        for (const std::uint64_t length : {compressed, size}) {
            if (start + length > file.size() || length > kMostUnpacked) continue;
            Bytes data(file.begin() + std::ptrdiff_t(start), file.begin() + std::ptrdiff_t(start + length));
            if (holds(data)) return data;
        }
        return std::nullopt;
    }
    if (method != 8) return std::nullopt;
    std::optional<Bytes> data = inflated(file, start, std::min<std::uint64_t>(start + compressed, file.size()) - start);
    if (!data || !holds(*data)) return std::nullopt;
    return data;
}

// Where the end record is: the one whose comment ends the file, else the last within reach.
std::optional<std::size_t> endRecordOf(const Bytes& file) {
    if (file.size() < 22) return std::nullopt;
    const std::size_t lowest = file.size() > 22 + 0x10000 ? file.size() - 22 - 0x10000 : 0;
    std::optional<std::size_t> last;
    for (std::size_t at = file.size() - 22;; --at) {
        if (le32(file, at) == 0x06054B50) {
            if (at + 22 + le16(file, at + 20) == file.size()) return at;
            if (!last) last = at;
        }
        if (at == lowest) return last;
    }
}

// Every record, or none where the archive as a whole is not one this program takes: split, Zip64,
// or its directory damaged.
std::vector<Judged> judge(const Bytes& file) {
    const std::optional<std::size_t> end = endRecordOf(file);
    if (!end) return {};
    const std::uint32_t count = le16(file, *end + 10);
    const std::uint64_t offset = le32(file, *end + 16), directoryEnd = offset + le32(file, *end + 12);
    if (le16(file, *end + 4) != 0 || le16(file, *end + 6) != 0 || le16(file, *end + 8) != count || count == 0xFFFF ||
        offset == 0xFFFFFFFF || le32(file, *end + 12) == 0xFFFFFFFF || directoryEnd > *end)
        return {};
    std::vector<Judged> records;
    std::size_t q = std::size_t(offset);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (q + 46 > directoryEnd || le32(file, q) != 0x02014B50 || q + 46 + le16(file, q + 28) > directoryEnd) return {};
        Judged& r = records.emplace_back();
        r.central = q;
        r.name.assign(file.begin() + std::ptrdiff_t(q + 46), file.begin() + std::ptrdiff_t(q + 46 + le16(file, q + 28)));
        if (!r.name.ends_with('/') && !r.name.ends_with('\\'))
            r.data = judgeEntry(file, le16(file, q + 8), le16(file, q + 10), le32(file, q + 16), le32(file, q + 20),
                                le32(file, q + 24), le32(file, q + 42));
        q += 46 + le16(file, q + 28) + le16(file, q + 30) + le16(file, q + 32);
    }
    return records;
}

// Of each name as taken, the data of the first record the judge reads whole; an asset whose data is
// not what its name says is no slot's audio, and left out.
std::map<std::string, Bytes> judgedWhole(const std::vector<Judged>& records) {
    std::map<std::string, Bytes> whole;
    for (const Judged& r : records) {
        // A record without a name names no file.
        if (!r.data || r.name.empty()) continue;
        const std::string name = nameAsTaken(r.name);
        if (name.starts_with("assets/") && name != "assets/" + sha256Hex(r.data->data(), r.data->size())) continue;
        whole.emplace(name, *r.data);
    }
    return whole;
}

// Every record of a save agrees with its local header: the name as the directory gives it, and, of
// an entry read whole that gives its sizes in its header, the method, checksum and sizes. A record
// kept as it was stored may keep a header damaged otherwise, but never one spelling its name
// otherwise.
void expectConsistent(const Bytes& saved, const std::vector<Judged>& records) {
    for (const Judged& r : records) {
        SCOPED_TRACE("saved " + r.name);
        const std::size_t q = r.central, local = le32(saved, q + 42);
        if (local + 30 > saved.size() || le32(saved, local) != 0x04034B50) {
            EXPECT_FALSE(r.data.has_value()) << "read whole without a header";
            continue;
        }
        const std::size_t length = le16(saved, local + 26);
        const std::string name(saved.begin() + std::ptrdiff_t(local + 30),
                               saved.begin() + std::ptrdiff_t(std::min(local + 30 + length, saved.size())));
        if (nameAsTaken(name) == r.name) {
            EXPECT_EQ(name, r.name);
        }
        if (!r.data) continue;
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(le16(saved, local + 8), le16(saved, q + 10)) << "method";
        if ((le16(saved, local + 6) & 8) != 0) continue;
        for (const std::size_t field : {14, 18, 22}) EXPECT_EQ(le32(saved, local + field), le32(saved, q + field + 2)) << field;
    }
}

// ---- The packages --------------------------------------------------------------------------

// A project of two slots, "a.wav" a WAV of noise and "b.wav" one of silence, which deflates.
struct TwoSamples {
    Bytes a = testing::testWav(1, 600);
    Bytes b = testing::eightBitWav(3000);
    Bytes document = testing::demoDocumentWith({{"a.wav", a}, {"b.wav", b}}, 9);
    std::string hashA = sha256Hex(a.data(), a.size());
    std::string hashB = sha256Hex(b.data(), b.size());
    std::string nameA = "assets/" + hashA;
    std::string nameB = "assets/" + hashB;
    Bytes notes = testing::bytesOf(std::string(700, 'n') + " notes another tool left in the package");
};

// An archive as other tools write it, made here with zlib: a Unix tool streaming to a pipe (each
// entry's sizes and checksum in a descriptor behind its data, an extended-time field in every
// header) or a Windows tool (the names as given, a folder record, DOS attributes).
struct OtherEntry {
    std::string name;
    Bytes data;
    bool deflate = true;
};

Bytes otherToolsZip(const std::vector<OtherEntry>& entries, bool streamed) {
    const Bytes extendedTime = {0x55, 0x54, 0x05, 0x00, 0x01, 0x00, 0x5E, 0x10, 0x65};
    const Bytes extra = streamed ? extendedTime : Bytes{};
    Bytes file, directory;
    for (const OtherEntry& e : entries) {
        const bool folder = e.name.ends_with('/') || e.name.ends_with('\\');
        const bool deflated = e.deflate && !folder;
        const Bytes payload = deflated ? test::zlibDeflateRaw(e.data, 6) : e.data;
        const std::uint32_t crc = ::crc32(0, e.data.data(), uInt(e.data.size()));
        const std::uint16_t flags = streamed && !folder ? 0x0008 : 0;
        const std::size_t at = file.size();
        // The fields a local header and a directory record share, from the version needed on.
        const auto common = [&](Bytes& out, bool local) {
            add(out, 2, deflated ? 20 : 10);
            add(out, 2, flags);
            add(out, 2, deflated ? 8 : 0);
            add(out, 2, 0x6A21);  // 13:17:02
            add(out, 2, 0x5A8F);  // 15 December 2024
            const bool later = local && flags != 0;
            add(out, 4, later ? 0 : crc);
            add(out, 4, later ? 0 : std::uint32_t(payload.size()));
            add(out, 4, later ? 0 : std::uint32_t(e.data.size()));
            add(out, 2, std::uint32_t(e.name.size()));
            add(out, 2, std::uint32_t(extra.size()));
        };
        add(file, 4, 0x04034B50);
        common(file, true);
        file.insert(file.end(), e.name.begin(), e.name.end());
        file.insert(file.end(), extra.begin(), extra.end());
        file.insert(file.end(), payload.begin(), payload.end());
        if (flags != 0) {
            add(file, 4, 0x08074B50);
            add(file, 4, crc);
            add(file, 4, std::uint32_t(payload.size()));
            add(file, 4, std::uint32_t(e.data.size()));
        }
        add(directory, 4, 0x02014B50);
        add(directory, 2, streamed ? 0x031E : 0x0014);  // made by: Unix 3.0, or DOS 2.0
        common(directory, false);
        add(directory, 2, 0);  // comment
        add(directory, 2, 0);  // disk
        add(directory, 2, 0);  // internal attributes
        add(directory, 4, streamed ? 0x81A40000 : (folder ? 0x10 : 0x20));
        add(directory, 4, std::uint32_t(at));
        directory.insert(directory.end(), e.name.begin(), e.name.end());
        directory.insert(directory.end(), extra.begin(), extra.end());
    }
    const std::size_t offset = file.size();
    file.insert(file.end(), directory.begin(), directory.end());
    add(file, 4, 0x06054B50);
    add(file, 2, 0);
    add(file, 2, 0);
    add(file, 2, std::uint32_t(entries.size()));
    add(file, 2, std::uint32_t(entries.size()));
    add(file, 4, std::uint32_t(directory.size()));
    add(file, 4, std::uint32_t(offset));
    add(file, 2, 0);
    return file;
}

struct Layout {
    const char* what;
    Bytes file;
};

std::vector<Layout> layouts(const TwoSamples& s) {
    std::vector<Layout> all;
    all.push_back({"document deflated first, assets stored then deflated",
                   testing::zipOf({{"instance.json", s.document, true}, {s.nameA, s.a, false}, {s.nameB, s.b, true}})});
    all.push_back({"assets deflated then stored, document stored last",
                   testing::zipOf({{s.nameB, s.b, true}, {s.nameA, s.a, false}, {"instance.json", s.document, false}})});
    all.push_back({"an entry this build does not read before the document",
                   testing::zipOf({{"notes/readme.txt", s.notes, true}, {"instance.json", s.document, true},
                                   {s.nameA, s.a, false}})});
    const std::string standIn = "assets/" + std::string(64, 'f');
    Bytes twice = testing::zipOf(
        {{"instance.json", s.document, true}, {s.nameA, s.a, false}, {s.nameB, s.b, true}, {standIn, s.a, false}});
    testing::renameZipEntry(twice, standIn, s.nameA);
    all.push_back({"two records of one asset's name", std::move(twice)});
    all.push_back({"streamed, sizes behind the data",
                   otherToolsZip({{"instance.json", s.document}, {s.nameA, s.a, false}, {s.nameB, s.b}}, true)});
    all.push_back({"Windows-style, backslash names and a folder",
                   otherToolsZip({{"instance.json", s.document}, {"notes\\", {}}, {"notes\\readme.txt", s.notes},
                                  {"assets\\" + s.hashA, s.a, false}},
                                 false)});
    return all;
}

// ---- The changes ---------------------------------------------------------------------------

enum class Kind { Checksum, Size, Offset, Length, Flags, Method, Plain };
enum class In { Local, Directory, Both, End };

struct Field {
    const char* what;
    In in;
    std::size_t at;  // within the directory record, or the end record; `local` within the local header
    std::size_t local;
    int width;
    Kind kind;
};

// Every field of every record. Those a local header shares with its directory record are changed in
// either alone and in both at once.
const Field kFields[] = {
    {"made by", In::Directory, 4, 0, 2, Kind::Plain},
    {"version needed", In::Both, 6, 4, 2, Kind::Plain},
    {"flags", In::Both, 8, 6, 2, Kind::Flags},
    {"method", In::Both, 10, 8, 2, Kind::Method},
    {"time", In::Both, 12, 10, 2, Kind::Plain},
    {"date", In::Both, 14, 12, 2, Kind::Plain},
    {"checksum", In::Both, 16, 14, 4, Kind::Checksum},
    {"compressed size", In::Both, 20, 18, 4, Kind::Size},
    {"size", In::Both, 24, 22, 4, Kind::Size},
    {"name length", In::Both, 28, 26, 2, Kind::Length},
    {"extra length", In::Both, 30, 28, 2, Kind::Length},
    {"comment length", In::Directory, 32, 0, 2, Kind::Length},
    {"disk", In::Directory, 34, 0, 2, Kind::Plain},
    {"internal attributes", In::Directory, 36, 0, 2, Kind::Plain},
    {"external attributes", In::Directory, 38, 0, 4, Kind::Plain},
    {"local header offset", In::Directory, 42, 0, 4, Kind::Offset},
};

const Field kEndFields[] = {
    {"end: disk", In::End, 4, 0, 2, Kind::Plain},
    {"end: directory's disk", In::End, 6, 0, 2, Kind::Plain},
    {"end: entries here", In::End, 8, 0, 2, Kind::Plain},
    {"end: entries", In::End, 10, 0, 2, Kind::Plain},
    {"end: directory size", In::End, 12, 0, 4, Kind::Size},
    {"end: directory offset", In::End, 16, 0, 4, Kind::Offset},
    {"end: comment length", In::End, 20, 0, 2, Kind::Length},
};

struct Change {
    std::string what;
    Bytes file;
};

// The values a field of that kind is given, from its value and, for sizes and offsets, where the
// bytes after its entry begin (`next`) and its data (`start`).
std::vector<std::pair<std::string, std::uint32_t>> valuesFor(const Field& field, std::uint32_t value, std::size_t next,
                                                             std::size_t start, std::size_t fileSize) {
    const std::uint32_t ones = field.width == 2 ? 0xFFFF : 0xFFFFFFFF;
    switch (field.kind) {
        case Kind::Checksum: return {{"one bit", value ^ 0x00010000u}, {"0", 0}, {"all ones", ones}};
        case Kind::Size:
            return {{"+1", value + 1},          {"-1", value - 1}, {"+64", value + 64},
                    {"+2000", value + 2000},    {"0", 0},          {"all ones", ones},
                    {"one bit", value ^ 0x00010000u},             {"past the entry limit", 0x40000001},
                    {"past the next header", std::uint32_t(next + 40 - start)},
                    {"past the file", std::uint32_t(fileSize + 5 - start)}};
        case Kind::Offset:
            return {{"+1", value + 1}, {"-1", value - 1},  {"+64", value + 64},
                    {"+2000", value + 2000}, {"0", 0}, {"all ones", ones},
                    {"at the next header", std::uint32_t(next)}, {"past the file", std::uint32_t(fileSize + 5)}};
        case Kind::Length: return {{"+1", value + 1}, {"-1", value - 1}, {"+64", value + 64}, {"0", 0}, {"all ones", ones}};
        case Kind::Flags:
            return {{"encrypted", value ^ 1}, {"sizes behind", value ^ 8}, {"UTF-8", value ^ 0x800}, {"all ones", ones}};
        case Kind::Method: return {{"stored", 0}, {"deflated", 8}, {"12", 12}, {"all ones", ones}};
        case Kind::Plain: return {{"+1", value + 1}, {"one bit", value ^ 0x10}, {"all ones", ones}};
    }
    return {};
}

// Every change of one field of the record whose directory entry is at `central` (none: of the end
// record), alone and, for the fields the headers share, in both headers at once.
std::vector<Change> changesOf(const Bytes& file, std::optional<std::size_t> central) {
    const std::size_t endAt = file.size() - 22;
    const std::size_t directory = le32(file, endAt + 16);
    std::size_t local = 0, start = directory, next = directory;
    if (central) {
        local = le32(file, *central + 42);
        start = local + 30 + le16(file, local + 26) + le16(file, local + 28);
        // Where the bytes after this entry's begin: the next header, or the directory.
        for (const Judged& other : judge(file)) {
            const std::size_t at = le32(file, other.central + 42);
            if (at > local && at < next) next = at;
        }
    }
    std::vector<Change> changes;
    const auto change = [&](const Field& field, const std::vector<std::size_t>& places, const std::string& where) {
        const std::uint32_t value = field.width == 2 ? le16(file, places[0]) : le32(file, places[0]);
        for (const auto& [how, changed] : valuesFor(field, value, next, start, file.size())) {
            Change& c = changes.emplace_back();
            c.what = where + std::string(field.what) + " " + how;
            c.file = file;
            for (const std::size_t at : places) put(c.file, at, field.width, changed);
        }
    };
    if (!central) {
        for (const Field& field : kEndFields) change(field, {endAt + field.at}, "");
        return changes;
    }
    for (const Field& field : kFields) {
        change(field, {*central + field.at}, "");
        if (field.in != In::Both) continue;
        change(field, {local + field.local}, "local ");
        change(field, {*central + field.at, local + field.local}, "both ");
    }
    return changes;
}

using Opened = testing::OpenedRecords;

Opened openBytes(const Bytes& bytes) {
    Opened o;
    o.ok = loadProjectBytes(bytes, *o.project, o.pool, &o.error, &o.diagnostics);
    return o;
}

// One damaged file: what the judge reads whole of it is opened and saved, every record of the save
// agrees with its header, and the save is steady.
void checkDamaged(const Bytes& file) {
    const std::map<std::string, Bytes> whole = judgedWhole(judge(file));
    Opened opened = openBytes(file);
    if (whole.contains("instance.json")) {
        ASSERT_TRUE(opened.ok) << opened.error;
    }
    if (!opened.ok) return;
    const Bytes saved = serialiseProjectPackage(*opened.project, opened.pool);
    const std::vector<Judged> savedRecords = judge(saved);
    expectConsistent(saved, savedRecords);
    const std::map<std::string, Bytes> inSave = judgedWhole(savedRecords);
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

// The sanitizer builds run every ninth change, the release build all of them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kEveryNth = 9;
#else
constexpr int kEveryNth = 1;
#endif

class OneFieldDamage : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OneFieldDamage, EveryEntryAnotherReaderReadsWholeReachesTheSave) {
    const TwoSamples samples;
    const Layout layout = std::move(layouts(samples)[GetParam()]);
    const std::vector<Judged> records = judge(layout.file);
    // The package as written reads whole to the judge, every record of it but a folder's.
    ASSERT_GE(records.size(), 3u);
    for (const Judged& r : records) EXPECT_TRUE(r.data.has_value() || r.name.ends_with('\\')) << r.name;
    int tried = 0;
    for (std::size_t index = 0; index <= records.size(); ++index) {
        const bool end = index == records.size();
        for (const Change& change : changesOf(layout.file, end ? std::nullopt : std::optional(records[index].central))) {
            if (tried++ % kEveryNth != 0) continue;
            SCOPED_TRACE((end ? std::string("end record") : records[index].name) + ", " + change.what);
            checkDamaged(change.file);
        }
    }
    // 16 fields of each record, 10 of them in the local header too, and 7 of the end record.
    EXPECT_EQ(tried, int(35 + 175 * records.size()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OneFieldDamage, ::testing::Range<std::size_t>(0, 6));

}  // namespace
}  // namespace tavi::tm::one_field_damage
