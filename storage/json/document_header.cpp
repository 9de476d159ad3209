/*
 * Checks that a parsed value is a document of the expected kind and gathers its spec version and
 * extensions into one header. A root that is not an object, or a kind that does not match, is an
 * error and gives no header. Past that gate, readSpec and then readExtensions fill the same
 * header; what they cannot read leaves the defaults or is set aside, with a finding in the sink.
 */
#include "storage/json/document_header.h"

#include <charconv>
#include <utility>

#include "storage/json/json_writer.h"

namespace tavi::tm {

namespace {

// Must agree with the DocumentHeader defaults of 1 and 0: the findings that say "read as" this
// text rely on those defaults being left in place.
constexpr std::string_view kSpecVersion = "1.0";

// The first major version whose documents may hold fields this build does not know.
constexpr std::int32_t kNewerSpecMajor = 2;

// Reads "major.minor", both whole non-negative decimal integers.
bool parseSpecVersion(std::string_view text, std::int32_t& major, std::int32_t& minor) {
    const char* end = text.data() + text.size();
    // from_chars accepts a minus sign, hence the range check at the end. "2.10" gives 2 and 10;
    // "1" has no dot and "1.0.1" has text after the minor, so both fail. Major may already be
    // written by then, so the caller passes locals.
    const auto first = std::from_chars(text.data(), end, major, 10);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != '.') return false;
    const auto second = std::from_chars(first.ptr + 1, end, minor, 10);
    if (second.ec != std::errc() || second.ptr != end) return false;
    return major >= 0 && minor >= 0;
}

void readSpec(const JsonValue& document, DocumentHeader& header, Diagnostics* sink) {
    const JsonValue* spec = findJsonMember(document, "spec");
    if (spec == nullptr) {
        addInfo(sink, "spec-missing", "/spec",
                "No spec version, read as " + std::string(kSpecVersion));
        return;
    }
    std::int32_t major = 0;
    std::int32_t minor = 0;
    if (spec->kind != JsonKind::String || !parseSpecVersion(spec->text, major, minor)) {
        addWarning(sink, "bad-spec-version", "/spec",
                   "Unreadable spec version, read as " + std::string(kSpecVersion));
        return;
    }
    header.specMajor = major;
    header.specMinor = minor;
    if (major >= kNewerSpecMajor) {
        addWarning(sink, "spec-newer-major", "/spec",
                   "Document uses spec " + spec->text + ", newer than " +
                       std::string(kSpecVersion) +
                       "; known fields are read and the rest is kept");
    }
}

void readExtensions(const JsonValue& document, DocumentHeader& header, Diagnostics* sink) {
    const JsonValue* list = findJsonMember(document, "extensions");
    if (list == nullptr) return;
    if (list->kind != JsonKind::Array) {
        addWarning(sink, "wrong-type", "/extensions",
                   "Expected a list of extension ids; kept as written");
        // Tells an empty extensions vector that was never filled from a list that was really
        // empty.
        header.extensionsRead = false;
        return;
    }
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const JsonValue& entry = list->items[i];
        if (entry.kind == JsonKind::String) {
            if (auto id = parseExtensionId(entry.text)) {
                header.extensions.push_back(std::move(*id));
                continue;
            }
        }
        // Reached by entries that are not strings and by strings that do not parse. In ["a.b/2",
        // 5] the 5 lands here, with its warning at /extensions/1.
        header.unreadableExtensions.push_back(entry);
        addWarning(sink, "bad-extension-id", "/extensions/" + std::to_string(i),
                   "Unreadable extension id, ignored and kept");
    }
}

}  // namespace

std::string_view specVersionText() { return kSpecVersion; }

std::optional<DocumentHeader> readDocumentHeader(const JsonValue& document,
                                                 std::string_view expectedKind,
                                                 Diagnostics* sink) {
    if (document.kind != JsonKind::Object) {
        addError(sink, "not-a-document", "", "Expected a JSON object");
        return std::nullopt;
    }
    // A missing kind and one that is not a string both come back as the fallback, so one
    // comparison covers them; the second lookup below tells them apart for the message.
    std::string kind = jsonStringOr(document, "kind", "");
    if (kind != expectedKind) {
        // Told where the file holds its kind, as the file spells it; a document without one is
        // told at the document itself, since there is no member to point at.
        const JsonValue* member = findJsonMember(document, "kind");
        std::string message = "Expected kind \"";
        message += expectedKind;
        message += '"';
        if (member == nullptr) {
            message += "; the document has no \"kind\"";
            addError(sink, "wrong-kind", "", std::move(message));
            return std::nullopt;
        }
        message += ", found ";
        // For a member that is not a string, kind holds only the fallback, so the value itself is
        // written out.
        message += member->kind == JsonKind::String ? writeJsonString(kind) : writeJson(*member);
        addError(sink, "wrong-kind", "/kind", std::move(message));
        return std::nullopt;
    }
    DocumentHeader header;
    header.kind = std::move(kind);
    readSpec(document, header, sink);
    readExtensions(document, header, sink);
    return header;
}

}  // namespace tavi::tm
