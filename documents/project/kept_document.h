#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/model/part.h"
#include "engine/model/sample_pool.h"
#include "storage/diagnostics.h"
#include "storage/json/extension_id.h"
#include "storage/json/json_value.h"
#include "storage/json/preserved_field.h"

namespace tavi::tm {

// What an opened project file held that this build could not take, and how saves write it back
// as it was read. An open names each such thing "kept"; these make the word true for every later
// save, and keep the file steady: open, save, open and save again writes the same bytes.

/// The notes of the opened audition that the loaded groove does not make again: notes of voices
/// that did not load, notes off the grid or on a step another note holds, notes that are not
/// notes. Each note the rewrite makes (the same voice, at the same time) takes one read note.
std::vector<JsonValue> collectKeptNotes(const JsonValue& read, const JsonValue& rewrite);

/// The values that the open's diagnostics call kept but that the rewrite `written` holds in
/// another form (a parameter's default in place of a value it does not take, the list of zones
/// that loaded in place of all of them). Members the rewrite lacks are preserved fields instead.
std::vector<KeptValue> collectKeptValues(std::span<const Diagnostic> diagnostics, const JsonValue& read,
                                         const JsonValue& written);

/// Leaves out the preserved members of the step grid that an open placing the notes set aside:
/// the grid's own members and the steps of the voices it loaded. What the grid holds for voices
/// that did not load, and members this build does not read, stay. Without this, the next save
/// would carry the old grid beside the notes and its reopen would take the grid's road.
void dropSupersededGrid(std::vector<PreservedField>& preserved, const JsonValue& rewrite);

/// Whether what the opened file kept of its kit still belongs to the part: no kit was loaded
/// over it since the open (or an undo took the loads back).
bool kitKeptSinceOpen(const Part& part, const SamplePool& pool);

/// Puts the preserved members and the kept notes of the opened document into a fresh one; kept
/// voices keep their read "order" and the loaded ones take the free whole orders in track order,
/// and the audition's steps fingerprint covers the notes as written. Without `withKit` what belonged to the opened kit is left out.
void restoreKeptMembers(JsonValue& document, const std::vector<PreservedField>& preserved,
                        const std::vector<JsonValue>& keptNotes, bool withKit);

/// Writes each kept value as read where the document still holds what a save wrote right after
/// the open. Without `withKit` the values of the opened kit are left as written.
void restoreKeptValues(JsonValue& document, const std::vector<KeptValue>& kept, bool withKit);

/// The extensions a document as this build writes it declares, at its top and in its audition:
/// what the save's own content uses.
struct UsedExtensions {
    std::vector<ExtensionId> document;
    std::vector<ExtensionId> audition;
};
UsedExtensions usedExtensions(const JsonValue& written);

/// Gives a save's document and its audition the extension lists their reopen finds whole: each
/// list the opened file gave, kept as written (entries this build cannot read included), followed
/// by every extension of `used` that it does not name; with `keptNotes`, also what the notes put
/// back into the audition need. A list the file gave as no array stays as the save has it.
void declareUsedExtensions(JsonValue& document, const JsonValue& opened, const UsedExtensions& used, bool keptNotes);

/// Appends every member of `read` that `rewritten` lacks, with its path and the key before it.
void collectUnknownFields(std::vector<PreservedField>& out, const JsonValue& read, const JsonValue& rewritten,
                          const std::vector<std::string>& path);

}  // namespace tavi::tm
