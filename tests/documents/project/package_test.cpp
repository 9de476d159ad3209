/*
 * Saves packages to bytes in memory and reads them again, checking both directions of the format
 * without touching the disk. A typical test fills a Package or builds a zip by hand, passes it
 * through writePackage or readPackage, then compares the document, assets, other entries and
 * diagnostics. Where entry order or compression matters, the saved bytes are also opened as a bare
 * zip, because readPackage sorts entries into groups. An asset is named by the lower-case sha256
 * of its data, so expected names are computed from the bytes.
 */
#include "documents/project/package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "storage/json/json_writer.h"
#include "storage/sha256.h"
#include "storage/zip/zip_reader.h"
#include "tests/documents/project_file_support.h"

namespace tavi::tm {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::parseBytes;
using testing::zipOf;

// Passed to readPackage as the entry to look for. writePackage is not given it, yet must name its
// first entry the same.
const std::string kDoc = "instance.json";
// The trailing zero in 1.50 matters: a reader that kept just the numeric value would write 1.5 and
// fail the comparison after the round trip.
const std::string kDocText = R"({"kind": "instance", "n": 1.50})";

std::string hashOf(const Bytes& b) { return sha256Hex(b.data(), b.size()); }

// Shows the raw entries in archive order with their deflate flags. It uses EXPECT because ASSERT
// cannot be used in a function that returns a value, so a failed read is recorded and the test
// goes on.
std::vector<ZipEntry> readBack(const Bytes& archive) {
    ZipReadResult result = readZip(archive.data(), archive.size(), nullptr, ZipLimits{});
    EXPECT_TRUE(result.ok);
    return result.entries;
}

TEST(Package, DocumentAloneIsIndentedJsonAndReadsBack) {
    Package package;
    package.document = parseBytes(bytesOf(kDocText));
    // With no assets and no other entries the result is plain JSON text, not a zip.
    const auto bytes = writePackage(package, nullptr);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(testing::textOf(*bytes), toPrettyJson(package.document));

    const auto back = readPackage(*bytes, kDoc, nullptr, ZipLimits{});
    ASSERT_TRUE(back);
    EXPECT_EQ(writeJson(back->document), R"({"kind":"instance","n":1.50})");
    EXPECT_TRUE(back->assets.empty());
    EXPECT_TRUE(back->otherEntries.empty());
}

TEST(Package, AssetsAreSortedStoredAndFollowedByOtherEntries) {
    Package package;
    package.document = parseBytes(bytesOf(kDocText));
    // Find data whose hashes begin with c, 0 and a, and add them in that order.
    std::vector<Bytes> picked;
    for (char want : {'c', '0', 'a'}) {
        // The loop has no upper bound: about one hash in sixteen starts with a given hex digit, so
        // a match turns up after a few tries.
        for (int i = 0;; ++i) {
            Bytes data = bytesOf("asset " + std::to_string(i));
            if (hashOf(data)[0] == want) {
                picked.push_back(data);
                break;
            }
        }
    }
    // Passes a copy, since picked is still needed for the comparisons below.
    for (const Bytes& data : picked) assetRefFor(package, Bytes(data));
    package.otherEntries.push_back({"readme.txt", bytesOf("hello hello hello hello"), true});
    package.otherEntries.push_back({"assets/notes.txt", bytesOf("notes"), false});

    const auto bytes = writePackage(package, nullptr);
    ASSERT_TRUE(bytes);
    const std::vector<ZipEntry> entries = readBack(*bytes);
    // One document, three assets and two other entries.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].name, kDoc);
    EXPECT_TRUE(entries[0].deflate);
    // The hashes were added as c, 0, a and must come out as 0, a, c, which is picked[1],
    // picked[2], picked[0].
    EXPECT_EQ(entries[1].name, "assets/" + hashOf(picked[1]));
    EXPECT_EQ(entries[2].name, "assets/" + hashOf(picked[2]));
    EXPECT_EQ(entries[3].name, "assets/" + hashOf(picked[0]));
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(entries[static_cast<std::size_t>(i)].deflate);
    EXPECT_EQ(entries[4].name, "readme.txt");
    EXPECT_TRUE(entries[4].deflate);
    // Being under assets/ does not make an entry an asset: notes.txt is no hash, so it keeps its
    // place among the other entries and its own deflate flag.
    EXPECT_EQ(entries[5].name, "assets/notes.txt");
    EXPECT_FALSE(entries[5].deflate);

    // Reading sorts them out again: three assets under their bare names, two others as they were.
    Diagnostics diagnostics;
    const auto back = readPackage(*bytes, kDoc, &diagnostics, ZipLimits{});
    ASSERT_TRUE(back);
    EXPECT_TRUE(diagnostics.empty());
    ASSERT_EQ(back->assets.size(), 3u);
    EXPECT_EQ(back->assets[0].name, hashOf(picked[1]));
    ASSERT_EQ(back->otherEntries.size(), 2u);
    EXPECT_EQ(back->otherEntries[0].name, "readme.txt");
    EXPECT_EQ(back->otherEntries[1].name, "assets/notes.txt");
    EXPECT_EQ(*findPackageAsset(*back, hashOf(picked[2])), picked[2]);
    // Sixty-four zeros is a well-formed name that no asset here has, so the lookup gives null.
    EXPECT_EQ(findPackageAsset(*back, std::string(64, '0')), nullptr);
}

TEST(Package, SameBytesGiveOneAssetAndOneReference) {
    Package package;
    const Bytes data = bytesOf("same audio");
    const std::string first = assetRefFor(package, Bytes(data));
    // The second call finds the asset by its hash and adds nothing, so the list stays at one.
    const std::string second = assetRefFor(package, Bytes(data));
    EXPECT_EQ(first, "asset:" + hashOf(data));
    EXPECT_EQ(first, second);
    EXPECT_EQ(package.assets.size(), 1u);
}

// An asset whose data is not what its name says is not read as that asset, and a save writes it
// back as the archive stored it; the document and the other assets read.
TEST(Package, ACorruptAssetIsNotReadAndIsWrittenBackAsStored) {
    const Bytes good = bytesOf("good audio");
    const Bytes other = bytesOf("other audio");
    const std::string corrupt = "assets/" + hashOf(other);
    // Right CRC, wrong name: the data is intact but is not what the name promises.
    const Bytes archive = zipOf({{kDoc, bytesOf(kDocText), true},
                                 {corrupt, bytesOf("not the other audio"), false},
                                 {"assets/" + hashOf(good), good, false}});
    Diagnostics diagnostics;
    const auto package = readPackage(archive, kDoc, &diagnostics, ZipLimits{});
    ASSERT_TRUE(package);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].severity, Severity::Warning);
    EXPECT_EQ(diagnostics[0].code, "asset-corrupt");
    EXPECT_EQ(diagnostics[0].pointer, "/" + corrupt);
    EXPECT_EQ(diagnostics[0].message, "The asset does not match its name; kept as stored, not read");
    ASSERT_EQ(package->assets.size(), 1u);
    EXPECT_EQ(package->assets[0].name, hashOf(good));
    // The corrupt entry is in neither list, so code that walks assets and otherEntries does not
    // see it; the save below still writes it.
    EXPECT_TRUE(package->otherEntries.empty());

    const auto saved = writePackage(*package, nullptr);
    ASSERT_TRUE(saved);
    // A fresh list, so that the count of one below belongs to the second read alone.
    Diagnostics again;
    const auto back = readPackage(*saved, kDoc, &again, ZipLimits{});
    ASSERT_TRUE(back);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].message, diagnostics[0].message);
    const std::vector<ZipEntry> entries = readBack(*saved);
    // The document, the good asset, then the corrupt entry after the assets that were read.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, corrupt);
    EXPECT_EQ(entries[2].data, bytesOf("not the other audio"));
}

// A hash written in upper-case hex names the asset of its digits, which saves name in lower case.
// Where the archive holds the name in lower case too, that entry is the asset and the other is
// carried along as any other entry.
TEST(Package, AssetNamesInUpperCaseAreReadInLowerCase) {
    const Bytes a = bytesOf("audio a"), b = bytesOf("audio b");
    const auto upperCase = [](std::string text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string upperA = "assets/" + upperCase(hashOf(a)), upperB = "assets/" + upperCase(hashOf(b));
    // Audio a is present in upper case alone, b in both spellings. The upper-case b comes first,
    // so the lower-case entry must win by its spelling and not by its position.
    const Bytes archive = zipOf({{kDoc, bytesOf(kDocText), true},
                                 {upperA, a, false},
                                 {upperB, b, false},
                                 {"assets/" + hashOf(b), b, false}});
    Diagnostics diagnostics;
    const auto package = readPackage(archive, kDoc, &diagnostics, ZipLimits{});
    ASSERT_TRUE(package);
    std::vector<std::string> told;
    for (const Diagnostic& d : diagnostics) told.push_back(d.code + " " + d.pointer + " " + d.message);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "asset-name-case /" + upperA +
                            " The asset's name gives its hash in upper-case digits; read in lower case, as saves write it",
                        "asset-name-case /" + upperB +
                            " Another entry gives this asset's name in lower case and is the one read; this one is "
                            "kept, not read"}));
    ASSERT_EQ(package->assets.size(), 2u);
    EXPECT_EQ(package->assets[0].name, hashOf(a));
    EXPECT_EQ(package->assets[1].name, hashOf(b));
    ASSERT_EQ(package->otherEntries.size(), 1u);
    EXPECT_EQ(package->otherEntries[0].name, upperB);

    const auto saved = writePackage(*package, nullptr);
    ASSERT_TRUE(saved);
    std::vector<std::string> names;
    for (const ZipEntry& entry : readBack(*saved)) names.push_back(entry.name);
    // Saves sort assets by name, and which of the two hashes is smaller cannot be seen from the
    // texts, so min and max work it out.
    const std::string first = std::min(hashOf(a), hashOf(b)), second = std::max(hashOf(a), hashOf(b));
    EXPECT_EQ(names, (std::vector<std::string>{kDoc, "assets/" + first, "assets/" + second, upperB}));
}

TEST(Package, UnreadableInputs) {
    struct Case {
        const char* what;
        Bytes input;
        const char* code;
        const char* pointer;
        const char* message;  // the beginning of it
    };
    // Text that opens with a brace is taken as a document and fails as bad JSON; the other plain
    // inputs are not recognised at all. The pointer is empty for plain input and names the entry
    // once an archive has been opened.
    const Case cases[] = {
        {"empty", {}, "package-unreadable", "", "Neither a JSON document nor a zip archive"},
        {"blank", bytesOf(" \r\n\t"), "package-unreadable", "", "Neither a JSON document nor a zip archive"},
        {"array", bytesOf("[1]"), "package-unreadable", "", "Neither a JSON document nor a zip archive"},
        {"bad json", bytesOf("{\"a\": }"), "document-unreadable", "", "The document is not valid JSON: "},
        {"no document", zipOf({{"readme.txt", bytesOf("x"), false}}), "document-missing", "/instance.json",
         "The archive has no instance.json"},
        {"bad document", zipOf({{kDoc, bytesOf("{"), true}}), "document-unreadable", "/instance.json",
         "The document is not valid JSON: "},
    };
    for (const Case& c : cases) {
        Diagnostics diagnostics;
        EXPECT_FALSE(readPackage(c.input, kDoc, &diagnostics, ZipLimits{})) << c.what;
        ASSERT_FALSE(diagnostics.empty()) << c.what;
        // The error that ended the read is the last one told; earlier diagnostics may stand before
        // it.
        const Diagnostic& d = diagnostics.back();
        EXPECT_EQ(d.severity, Severity::Error) << c.what;
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.pointer, c.pointer) << c.what;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that leaves the parser's own detail free.
        EXPECT_EQ(d.message.rfind(c.message, 0), 0u) << c.what << ": " << d.message;
    }
}

TEST(Package, ByteOrderMarkAndBlankLinesBeforeJson) {
    Bytes input = {0xEF, 0xBB, 0xBF};
    // The blanks follow the byte order mark, so the reader must skip the mark first and then the
    // white space.
    const Bytes rest = bytesOf("\r\n\n  {\"kind\": \"instance\"}");
    input.insert(input.end(), rest.begin(), rest.end());
    const auto package = readPackage(input, kDoc, nullptr, ZipLimits{});
    ASSERT_TRUE(package);
    EXPECT_EQ(jsonStringOr(package->document, "kind", ""), "instance");
}

TEST(Package, AssetNamesThatAreNoHashAreNotWritten) {
    // One digit short, upper case, one character that is not hex, and empty. Reading accepts
    // upper-case names and lowers them, but writing refuses them.
    for (const std::string& name : {std::string(63, 'a'), std::string(64, 'A'), std::string(63, 'a') + "g", std::string()}) {
        Package package;
        package.document = makeJsonObject();
        package.assets.push_back({name, bytesOf("x"), false});
        Diagnostics diagnostics;
        EXPECT_FALSE(writePackage(package, &diagnostics)) << name;
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].code, "asset-name");
        EXPECT_EQ(diagnostics[0].pointer, "/" + name);
        EXPECT_EQ(diagnostics[0].message, "An asset is named by the sha256 of its data");
    }
}

TEST(Package, Sha256Names) {
    // The check is of form alone: 64 lower-case hex digits, whether or not any data has that hash.
    EXPECT_TRUE(isSha256Name(std::string(64, '0')));
    EXPECT_TRUE(isSha256Name(hashOf(bytesOf("x"))));
    EXPECT_FALSE(isSha256Name(std::string(65, '0')));
    EXPECT_FALSE(isSha256Name(std::string(64, 'F')));
    // The slash comes just before '0' in ASCII, so this catches a digit range that starts one too
    // low.
    EXPECT_FALSE(isSha256Name(std::string(63, '0') + "/"));
}

}  // namespace
}  // namespace tavi::tm
