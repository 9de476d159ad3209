/*
 * Feeds small JSON documents to readDocumentHeader and checks both the header it returns and the
 * diagnostics it adds. A wrong root or kind gives no header, while trouble with the spec version
 * or the extensions is reported and the header still comes back. Diagnostics pile up in the
 * caller's list, so a test either clears it between calls or counts across them. Extension entries
 * that cannot be read are held apart, so that writing the list again does not lose them.
 */
#include "storage/json/document_header.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/json/json_writer.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

TEST(DocumentHeader, RefusesWhatIsNotADocumentOfTheKind) {
    Diagnostics list;
    EXPECT_FALSE(readDocumentHeader(parsedJson("[1]"), "clip", &list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].severity, Severity::Error);
    EXPECT_EQ(list[0].code, "not-a-document");
    EXPECT_EQ(list[0].pointer, "");
    EXPECT_EQ(list[0].message, "Expected a JSON object");

    // Told where the file holds its kind, as the file spells it, or at the document without one.
    struct Case {
        const char* doc;
        const char* pointer;
        const char* message;
    };
    // The kind must match exactly, including case. The message shows the found value as JSON, so 5
    // has no quotes and an empty string appears as "". A null kind counts as present and is
    // reported at /kind, unlike a missing one.
    const Case cases[] = {
        {"{\"spec\":\"1.0\"}", "", "Expected kind \"clip\"; the document has no \"kind\""},
        {"{\"kind\":5}", "/kind", "Expected kind \"clip\", found 5"},
        {"{\"kind\":null}", "/kind", "Expected kind \"clip\", found null"},
        {"{\"kind\":\"\"}", "/kind", "Expected kind \"clip\", found \"\""},
        {"{\"kind\":\"Clip\"}", "/kind", "Expected kind \"clip\", found \"Clip\""},
    };
    for (const Case& c : cases) {
        // The reader does not empty the list, so without this the count of one would fail from the
        // second case on.
        list.clear();
        EXPECT_FALSE(readDocumentHeader(parsedJson(c.doc), "clip", &list));
        ASSERT_EQ(list.size(), 1u) << c.doc;
        EXPECT_EQ(list[0].code, "wrong-kind");
        EXPECT_EQ(list[0].pointer, c.pointer) << c.doc;
        EXPECT_EQ(list[0].message, c.message) << c.doc;
    }
}

TEST(DocumentHeader, SpecVersion) {
    struct Case {
        const char* spec;  // the "spec" member as JSON text; null for none
        int major;
        int minor;
        const char* code;  // the one diagnostic expected, or "" for none
    };
    // Both parts are read as numbers, so "01.00" is 1 and 0. A higher minor passes silently; a
    // higher major is kept as read and reported. Everything malformed falls back to 1.0, including
    // the JSON number 1.0, which is not a string. 99999999999 does not fit a 32-bit int (at most
    // 2147483647), so it counts as unreadable, not as a newer major.
    const Case cases[] = {
        {"\"1.0\"", 1, 0, ""},
        {"\"1.7\"", 1, 7, ""},
        {"\"01.00\"", 1, 0, ""},
        {"\"2.0\"", 2, 0, "spec-newer-major"},
        {"\"1\"", 1, 0, "bad-spec-version"},
        {"\"1.0.0\"", 1, 0, "bad-spec-version"},
        {"\"v1.0\"", 1, 0, "bad-spec-version"},
        {"\"1.\"", 1, 0, "bad-spec-version"},
        {"\"-1.0\"", 1, 0, "bad-spec-version"},
        {"\" 1.0\"", 1, 0, "bad-spec-version"},
        {"\"99999999999.0\"", 1, 0, "bad-spec-version"},
        {"1.0", 1, 0, "bad-spec-version"},
        {nullptr, 1, 0, "spec-missing"},
    };
    for (const Case& c : cases) {
        std::string doc = "{\"kind\":\"clip\"";
        // A null spec leaves the member out altogether, which is not the same as writing a JSON
        // null.
        if (c.spec != nullptr) doc += std::string(",\"spec\":") + c.spec;
        doc += "}";
        Diagnostics list;
        const auto header = readDocumentHeader(parsedJson(doc), "clip", &list);
        ASSERT_TRUE(header) << doc;
        EXPECT_EQ(header->kind, "clip");
        EXPECT_EQ(header->specMajor, c.major) << doc;
        EXPECT_EQ(header->specMinor, c.minor) << doc;
        // Rows without a code expect silence; the list is empty there, so list[0] below must not
        // be reached.
        if (*c.code == '\0') {
            EXPECT_TRUE(list.empty()) << doc;
            continue;
        }
        ASSERT_EQ(list.size(), 1u) << doc;
        EXPECT_EQ(list[0].code, c.code) << doc;
        EXPECT_EQ(list[0].pointer, "/spec");
    }
}

TEST(DocumentHeader, SpecMessages) {
    // One list takes the output of three calls that report once each, so entry n belongs to call
    // n.
    Diagnostics list;
    readDocumentHeader(parsedJson("{\"kind\":\"k\",\"spec\":\"3.1\"}"), "k", &list);
    readDocumentHeader(parsedJson("{\"kind\":\"k\",\"spec\":\"x\"}"), "k", &list);
    readDocumentHeader(parsedJson("{\"kind\":\"k\"}"), "k", &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].severity, Severity::Warning);
    EXPECT_EQ(list[0].message,
              "Document uses spec 3.1, newer than 1.0; known fields are read and the rest is kept");
    EXPECT_EQ(list[1].message, "Unreadable spec version, read as 1.0");
    EXPECT_EQ(list[2].severity, Severity::Info);
    EXPECT_EQ(list[2].message, "No spec version, read as 1.0");
    EXPECT_EQ(specVersionText(), "1.0");
}

TEST(DocumentHeader, ExtensionsKeepUnreadableEntries) {
    Diagnostics list;
    const auto header = readDocumentHeader(
        parsedJson("{\"kind\":\"clip\",\"spec\":\"1.0\",\"extensions\":[\"com.x.voices/1\",5,\"x/0\","
               "\"com.x.slide/2\"]}"),
        "clip", &list);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->extensionsRead);
    ASSERT_EQ(header->extensions.size(), 2u);
    // Readable ids are packed together: the fourth entry of the file has index 1 here. The
    // pointers in the diagnostics keep the position in the file instead, so 5 is at /extensions/1
    // and "x/0" at /extensions/2.
    EXPECT_EQ(header->extensions[1].name, "com.x.slide");
    EXPECT_EQ(header->extensions[1].version, 2);
    ASSERT_EQ(header->unreadableExtensions.size(), 2u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].code, "bad-extension-id");
    EXPECT_EQ(list[0].pointer, "/extensions/1");
    EXPECT_EQ(list[0].message, "Unreadable extension id, ignored and kept");
    EXPECT_EQ(list[1].pointer, "/extensions/2");

    // Readable ids are written first and the unreadable entries after them, so 5 moves from second
    // place to third. It stays a number and is not turned into a string.
    EXPECT_EQ(writeJson(writeExtensionIds(header->extensions, header->unreadableExtensions)),
              "[\"com.x.voices/1\",\"com.x.slide/2\",5,\"x/0\"]");
}

TEST(DocumentHeader, ExtensionsOfTheWrongKindStayUnread) {
    Diagnostics list;
    const auto header =
        readDocumentHeader(parsedJson("{\"kind\":\"clip\",\"spec\":\"1.0\",\"extensions\":{}}"), "clip",
                           &list);
    ASSERT_TRUE(header);
    // An empty extensions list alone could also mean that the file held []. The flag tells the two
    // apart, so a caller can know that the member was there in a form that was not read.
    EXPECT_FALSE(header->extensionsRead);
    EXPECT_TRUE(header->extensions.empty());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].code, "wrong-type");
    EXPECT_EQ(list[0].pointer, "/extensions");
    EXPECT_EQ(list[0].message, "Expected a list of extension ids; kept as written");
}

TEST(DocumentHeader, DiagnosticsComeInStepOrderAndNullSinkIsFine) {
    // Both steps have something to report here: the spec is missing and the extension entry is a
    // number. The null sink below therefore passes through both reporting paths.
    const JsonValue doc = parsedJson("{\"kind\":\"clip\",\"extensions\":[1]}");
    Diagnostics list;
    ASSERT_TRUE(readDocumentHeader(doc, "clip", &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].code, "spec-missing");
    EXPECT_EQ(list[1].code, "bad-extension-id");
    EXPECT_TRUE(readDocumentHeader(doc, "clip", nullptr));
}

}  // namespace
}  // namespace tavi::tm
