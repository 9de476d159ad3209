/*
 * Converts a clip document to a Clip and back without dropping what it could not interpret.
 * readClip takes members through an ObjectReader and marks those it understood; whatever stays
 * unmarked is collected in keptMembers, and writeClip merges it back into the output. Extensions
 * the content needs but the document does not declare are only reported on reading, then added to
 * the list on writing.
 */
#include "clip/clip_document.h"

#include <algorithm>
#include <string>
#include <utility>

#include "clip/clip_feature_extensions.h"
#include "clip/clip_lanes_json.h"
#include "clip/clip_maps_json.h"
#include "clip/clip_note_json.h"
#include "clip/grid_text.h"
#include "clip/hex64.h"
#include "clip/index_pointer.h"
#include "clip/json_members.h"
#include "clip/kept_members.h"
#include "clip/named_values.h"
#include "clip/whole_number.h"
#include "storage/json/document_header.h"
#include "storage/json/object_reader.h"
#include "storage/seed_text.h"

namespace tavi::tm {

namespace {

// Only names are compared, so a declaration of another version of the same extension counts too.
bool declaresName(const std::vector<ExtensionId>& ids, const std::string& name) {
    return std::any_of(ids.begin(), ids.end(), [&](const ExtensionId& id) { return id.name == name; });
}

// The seed is marked as read only once it has parsed. A seed of the wrong kind or with bad text
// reaches the warning unmarked, so it lands in keptMembers while clip.seed stays unset.
void readSeed(ObjectReader& r, Clip& clip, Diagnostics* sink) {
    const JsonValue* seed = r.find("seed");
    if (seed == nullptr) return;
    if (seed->kind == JsonKind::String) {
        if (auto value = parseSeed(seed->text)) {
            clip.seed = *value;
            r.markRead("seed");
            return;
        }
    }
    addWarning(sink, "bad-seed", "/seed", "A seed is 16 hex digits; kept as written, not used");
}

void readGrid(ObjectReader& r, Clip& clip, Diagnostics* sink) {
    const JsonValue* grid = r.find("grid");
    if (grid == nullptr) return;
    // The text is parsed only to check it and then stored as written. On failure clip.grid keeps
    // its default of "1/16".
    if (grid->kind == JsonKind::String && parseGrid(grid->text)) {
        clip.grid = grid->text;
        r.markRead("grid");
        return;
    }
    addWarning(sink, "bad-grid", "/grid", "Unreadable grid; kept as written");
}

// "source" and "ext" belong to others; they travel whole, whatever they hold.
void copyWhole(ObjectReader& r, std::string_view key, JsonValue& field) {
    // Marking the member keeps it out of keptMembers, so it is held in one place only.
    if (const JsonValue* value = r.find(key)) {
        field = *value;
        r.markRead(key);
    }
}

void reportUndeclared(const Clip& clip, Diagnostics* sink) {
    for (const ExtensionId& needed : clipFeatureExtensions(clip)) {
        if (declaresName(clip.extensions, needed.name)) continue;
        addInfo(sink, "extension-undeclared", "/extensions",
                "The clip uses " + formatExtensionId(needed) +
                    " without declaring it; read as declared");
    }
}

// Declared ids keep their order and missing ones follow. Testing against the growing list means
// that a name needed twice is added once.
std::vector<ExtensionId> extensionsToWrite(const Clip& clip) {
    std::vector<ExtensionId> ids = clip.extensions;
    for (ExtensionId& needed : clipFeatureExtensions(clip)) {
        if (!declaresName(ids, needed.name)) ids.push_back(std::move(needed));
    }
    return ids;
}

}  // namespace

// Only a header that cannot be read gives nullopt. Bad or absent members further on leave defaults
// or empty lists in the clip.
std::optional<Clip> readClip(const JsonValue& document, Diagnostics* sink) {
    std::optional<DocumentHeader> header = readDocumentHeader(document, "clip", sink);
    if (!header) return std::nullopt;

    // The empty base pointer stands for the document root, which is why the pointers below start
    // at "/".
    ObjectReader r(&document, std::string(), sink);
    // The header reader has dealt with these two and writeClip produces its own, so they must not
    // count as unread.
    r.markRead("kind");
    r.markRead("spec");
    // An "extensions" that is no array stays unread, so it is written back as it stood.
    if (header->extensionsRead) r.markRead("extensions");

    Clip clip;
    // A full copy, because writeClip needs the original again when it merges the kept members.
    clip.sourceDocument = document;
    clip.specMajor = header->specMajor;
    clip.specMinor = header->specMinor;
    clip.extensions = std::move(header->extensions);

    clip.id = r.string("id").value_or(std::string());
    clip.plugin = r.string("plugin").value_or(std::string());
    if (auto version = r.number("formatVersion")) clip.formatVersion = truncateToInt32(*version);
    readSeed(r, clip, sink);
    // A clip without a length gets four beats, the same as the default in Clip.
    clip.length = r.number("length").value_or(4.0);
    readGrid(r, clip, sink);
    if (const JsonValue* tempo = r.array("tempo")) clip.tempo = readTempoMap(*tempo, "/tempo", sink);
    if (const JsonValue* meter = r.array("meter")) clip.meter = readMeterMap(*meter, "/meter", sink);
    if (const JsonValue* swing = r.array("swing")) clip.swing = readSwingMap(*swing, "/swing", sink);
    if (const JsonValue* voices = readObjectMember(r, "voices"))
        clip.voices = readNamedValues(*voices, "/voices", sink, NamedValueKind::Names);
    if (const JsonValue* sounds = readObjectMember(r, "sounds"))
        clip.sounds = readNamedValues(*sounds, "/sounds", sink, NamedValueKind::Names);
    if (const JsonValue* notes = r.array("notes")) {
        clip.notes.reserve(notes->items.size());
        for (std::size_t i = 0; i < notes->items.size(); ++i)
            clip.notes.push_back(readClipNote(notes->items[i], indexPointer("/notes", i), sink));
    }
    if (const JsonValue* lanes = r.array("lanes")) clip.lanes = readClipLanes(*lanes, "/lanes", sink);
    copyWhole(r, "source", clip.source);
    copyWhole(r, "ext", clip.ext);

    // Has to follow every read above: a member consumed after this point would also be taken for
    // unknown.
    clip.keptMembers = r.unreadMembers();
    clip.unreadableExtensions = std::move(header->unreadableExtensions);
    // Runs last because the needed extensions are worked out from the filled clip.
    reportUndeclared(clip, sink);
    return clip;
}

// Members appear in the order of these calls. Optional parts are left out when empty, while kind,
// spec, length, grid and notes are always written.
JsonValue writeClip(const Clip& clip) {
    JsonValue out = makeJsonObject();
    putString(out, "kind", "clip");
    // The version comes from the writer, not from the specMajor and specMinor that were read.
    putString(out, "spec", specVersionText());
    if (!clip.id.empty()) putString(out, "id", clip.id);
    if (!clip.plugin.empty()) putString(out, "plugin", clip.plugin);
    if (clip.formatVersion) putNumber(out, "formatVersion", *clip.formatVersion);
    // Tests presence, not value, so a seed of 0 is still written.
    if (clip.seed) putString(out, "seed", hex64(*clip.seed));
    const std::vector<ExtensionId> ids = extensionsToWrite(clip);
    // Entries that were no id are enough to write the list, so they survive even when no extension
    // is declared.
    if (!ids.empty() || !clip.unreadableExtensions.empty())
        setJsonMember(out, "extensions", writeExtensionIds(ids, clip.unreadableExtensions));
    putNumber(out, "length", clip.length);
    putString(out, "grid", clip.grid);
    if (!clip.tempo.empty()) setJsonMember(out, "tempo", writeTempoMap(clip.tempo));
    if (!clip.meter.empty()) setJsonMember(out, "meter", writeMeterMap(clip.meter));
    if (!clip.swing.empty()) setJsonMember(out, "swing", writeSwingMap(clip.swing));
    if (!clip.voices.empty()) setJsonMember(out, "voices", writeNamedValues(clip.voices));
    if (!clip.sounds.empty()) setJsonMember(out, "sounds", writeNamedValues(clip.sounds));
    // Written even when empty; writeAudition looks this array up to compute its fingerprint.
    JsonValue notes = makeJsonArray();
    notes.items.reserve(clip.notes.size());
    for (const ClipNote& note : clip.notes) notes.items.push_back(writeClipNote(note));
    setJsonMember(out, "notes", std::move(notes));
    if (!clip.lanes.empty()) setJsonMember(out, "lanes", writeClipLanes(clip.lanes));
    if (clip.source.kind != JsonKind::Null) setJsonMember(out, "source", JsonValue(clip.source));
    if (clip.ext.kind == JsonKind::Object && !clip.ext.members.empty())
        setJsonMember(out, "ext", JsonValue(clip.ext));
    // Comes last, when all members the clip itself supplies are in place. A clip built in memory
    // has neither kept members nor a source document to merge.
    mergeKeptMembers(out, clip.keptMembers, clip.sourceDocument);
    return out;
}

}  // namespace tavi::tm
