/*
 * Turns a JSON document of kind "instance" into an InstanceDocument and back again. The read goes
 * through an ObjectReader that tracks which members were understood: what is marked read lives in
 * a field, and what stays unmarked is collected at the end as kept members. The write builds a new
 * object from the fields and then merges the kept members back in, so a value the read could not
 * use can still reach the next file. Apart from an unusable header, problems are reported as
 * warnings and do not stop the read.
 */
#include "documents/state/instance_document.h"

#include <algorithm>
#include <utility>

#include "clip/clip_document.h"
#include "clip/hex64.h"
#include "clip/kept_members.h"
#include "documents/state/document_numbers.h"
#include "storage/asset_ref.h"
#include "storage/json/document_header.h"
#include "storage/json/json_member_index.h"
#include "storage/json/object_reader.h"
#include "storage/seed_text.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kInstanceKind = "instance";
// Declared by writeInstance when the document carries an audition and its extension list does not
// name this one yet.
constexpr std::string_view kAuditionExtension = "com.orvandell.audition";
constexpr std::int32_t kAuditionExtensionVersion = 1;

bool isValueOrChoice(const JsonValue& value) {
    return value.kind == JsonKind::Number || value.kind == JsonKind::String;
}

bool isAssetRef(const JsonValue& value) {
    return value.kind == JsonKind::String && parseAssetRef(value.text).has_value();
}

// Reads the members of "params" or "assets": every one is stored as written, and those the
// check refuses are reported.
void readMemberList(ObjectReader& reader, std::string_view key, bool (*usable)(const JsonValue&),
                    std::string_view code, std::string_view message,
                    std::vector<JsonMember>& out) {
    // Null also when the member has another kind; `out` is then left untouched.
    const JsonValue* object = reader.member(key, JsonKind::Object, "an object");
    if (object == nullptr) return;
    const std::string base = childPointer("", key);
    for (const JsonMember& m : object->members) {
        if (!usable(m.value))
            addWarning(reader.sink, std::string(code), childPointer(base, m.key), std::string(message));
    }
    // The whole list is stored, refused members included, so the warnings above change nothing in
    // what is written back.
    setMembersIn(out, object->members);
}

// The clip reader's findings, re-based under "/audition" so they point into this document.
void rebaseDiagnostics(const Diagnostics& inner, Diagnostics* sink) {
    if (sink == nullptr) return;
    for (const Diagnostic& d : inner) {
        Diagnostic moved = d;
        // A finding at "/notes/0" becomes "/audition/notes/0"; one about the clip itself, with an
        // empty pointer, becomes "/audition".
        moved.pointer = "/audition" + d.pointer;
        sink->push_back(std::move(moved));
    }
}

JsonValue objectOf(const std::vector<JsonMember>& members) {
    JsonValue object = makeJsonObject();
    setMembersIn(object.members, members);
    return object;
}

}  // namespace

// Gives nothing only when the header cannot be read. With `keepSource` the result also holds a
// copy of the whole document, which writeInstance passes on when it merges the kept members.
std::optional<InstanceDocument> readInstance(const JsonValue& document, Diagnostics* sink, bool keepSource) {
    std::optional<DocumentHeader> header = readDocumentHeader(document, kInstanceKind, sink);
    if (!header) return std::nullopt;

    InstanceDocument doc;
    if (keepSource) doc.sourceDocument = document;
    doc.specMajor = header->specMajor;
    doc.specMinor = header->specMinor;
    doc.extensions = std::move(header->extensions);
    doc.unreadableExtensions = std::move(header->unreadableExtensions);

    ObjectReader reader(&document, "", sink);
    reader.markRead("kind");
    reader.markRead("spec");
    // Left unmarked when the header could not read the list, so that the member is kept as it was
    // written.
    if (header->extensionsRead) reader.markRead("extensions");

    doc.id = reader.string("id").value_or("");
    doc.plugin = reader.string("plugin").value_or("");
    if (doc.plugin.empty())
        addWarning(sink, "instance-without-plugin", "/plugin", "An instance names its plugin");

    if (const std::optional<double> version = reader.number("formatVersion")) {
        // The fraction is dropped, so 2.9 gives 2; a number outside the 32-bit range, such as
        // 1e10, or one that is not finite gives 1.
        doc.formatVersion = static_cast<std::int32_t>(
            truncatedWithin(*version, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max())
                .value_or(1));
    }
    doc.pluginVersion = reader.string("pluginVersion").value_or("");
    doc.scope = reader.string("scope").value_or("complete");

    // Looked up with find() and marked only once parsed: a seed of the wrong kind or with bad text
    // stays unread and so ends up in keptMembers.
    if (const JsonValue* seed = reader.find("seed")) {
        std::optional<std::uint64_t> parsed;
        if (seed->kind == JsonKind::String) parsed = parseSeed(seed->text);
        if (parsed) {
            doc.seed = parsed;
            reader.markRead("seed");
        } else {
            addWarning(sink, "bad-seed", "/seed", "A seed is 16 hex digits; kept as written, not used");
        }
    }

    // Members copied whole, without a look inside. A new row here is enough to read one, but
    // writeInstance needs its own line to write it.
    const std::pair<std::string_view, JsonValue InstanceDocument::*> wholeMembers[] = {
        {"meta", &InstanceDocument::meta},
        {"provenance", &InstanceDocument::provenance},
        {"state", &InstanceDocument::state},
        {"hints", &InstanceDocument::hints},
        {"ext", &InstanceDocument::ext},
    };
    for (const auto& [key, field] : wholeMembers) {
        if (const JsonValue* value = reader.find(key)) {
            reader.markRead(key);
            doc.*field = *value;
        }
    }

    readMemberList(reader, "params", isValueOrChoice, "wrong-type",
                   "Expected a value or choice id; kept as written, not applied", doc.params);
    readMemberList(reader, "assets", isAssetRef, "bad-asset-ref",
                   "Expected factory:<name> or asset:<sha256>; kept as written, not loaded",
                   doc.assets);

    if (const JsonValue* audition = reader.find("audition")) {
        // The clip reader knows nothing of the enclosing document, so its findings go to a list of
        // their own first. They are passed on even when no clip comes out, ahead of the warning
        // that says so.
        Diagnostics clipFindings;
        std::optional<Clip> clip = readClip(*audition, &clipFindings);
        rebaseDiagnostics(clipFindings, sink);
        if (clip) {
            doc.audition = std::move(clip);
            reader.markRead("audition");
        } else {
            addWarning(sink, "bad-audition", "/audition",
                       "The audition is not a clip; kept as written, not offered");
        }
    }

    // Must follow every markRead() call: a member marked later would be both in its field and
    // among the kept ones.
    doc.keptMembers = reader.unreadMembers();
    return doc;
}

// Writes "kind", "spec", "plugin", "formatVersion", "scope", "params" and "state" whatever the
// document holds; the others are left out when empty or unset. "spec" is the version this build
// writes, not the specMajor and specMinor that were read.
JsonValue writeInstance(const InstanceDocument& doc) {
    JsonValue out = makeJsonObject();
    setJsonMember(out, "kind", makeJsonStringCopy(kInstanceKind));
    setJsonMember(out, "spec", makeJsonStringCopy(specVersionText()));
    if (!doc.id.empty()) setJsonMember(out, "id", makeJsonStringCopy(doc.id));
    setJsonMember(out, "plugin", makeJsonStringCopy(doc.plugin));
    setJsonMember(out, "formatVersion", makeJsonNumber(doc.formatVersion));
    if (!doc.pluginVersion.empty())
        setJsonMember(out, "pluginVersion", makeJsonStringCopy(doc.pluginVersion));
    setJsonMember(out, "scope", makeJsonStringCopy(doc.scope));
    // Written as text because a double, which is how numbers are read here, holds whole numbers
    // exactly only up to 2^53, and a seed uses all 64 bits.
    if (doc.seed) setJsonMember(out, "seed", makeJsonString(hex64(*doc.seed)));

    std::vector<ExtensionId> extensions = doc.extensions;
    // Compared by name alone, so a declaration read with another version stays as it is and no
    // second one is added.
    const bool declared =
        std::any_of(extensions.begin(), extensions.end(),
                    [](const ExtensionId& id) { return id.name == kAuditionExtension; });
    if (doc.audition && !declared)
        extensions.push_back({std::string(kAuditionExtension), kAuditionExtensionVersion});
    // Entries the header could not read are enough to write the member, even when no readable
    // extension is left.
    if (!extensions.empty() || !doc.unreadableExtensions.empty())
        setJsonMember(out, "extensions", writeExtensionIds(extensions, doc.unreadableExtensions));

    if (doc.meta.kind != JsonKind::Null) setJsonMember(out, "meta", JsonValue(doc.meta));
    if (doc.provenance.kind != JsonKind::Null)
        setJsonMember(out, "provenance", JsonValue(doc.provenance));
    setJsonMember(out, "params", objectOf(doc.params));
    // A null state becomes an empty object, so the member is present in every written instance.
    setJsonMember(out, "state",
                  doc.state.kind == JsonKind::Null ? makeJsonObject() : JsonValue(doc.state));
    if (doc.hints.kind != JsonKind::Null) setJsonMember(out, "hints", JsonValue(doc.hints));
    if (!doc.assets.empty()) setJsonMember(out, "assets", objectOf(doc.assets));
    if (doc.audition) setJsonMember(out, "audition", writeClip(*doc.audition));
    if (doc.ext.kind == JsonKind::Object && !doc.ext.members.empty())
        setJsonMember(out, "ext", JsonValue(doc.ext));

    // Comes last, once the fields have given `out` their members. A refused seed or an audition
    // that was no clip has no field to be written from and returns only through this call.
    mergeKeptMembers(out, doc.keptMembers, doc.sourceDocument);
    return out;
}

}  // namespace tavi::tm
