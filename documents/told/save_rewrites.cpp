#include "documents/told/save_rewrites.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "clip/told_values.h"
#include "documents/state/json_pointer.h"
#include "storage/json/json_writer.h"
#include "storage/key_hash.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kNotes = "/audition/notes/";

struct Rewrites {
    const JsonValue& document;
    const ValueFinder& written;
    const std::unordered_map<std::string, std::size_t, KeyHasher, std::equal_to<>>& told;  // the first finding at each pointer
    Diagnostics* sink;
    mutable std::optional<std::unordered_map<std::string, std::size_t, KeyHasher, std::equal_to<>>> savedNotes;  // by their text

    // JSON text of what the save holds at `pointer`: "none" where it holds no member.
    std::string savedAt(const std::string& pointer) const {
        const JsonValue* saved = written.atPointer(savedPlace(pointer));
        if (saved == nullptr) return "none";
        if (saved->kind == JsonKind::Number && !std::isfinite(saved->number)) return "null";
        return writeJson(*saved);
    }

    // Where the save holds what the file holds at `pointer`. A note the groove does not make again
    // is saved as read, among the groove's notes in time order: found by its text, not its place.
    std::string savedPlace(const std::string& pointer) const {
        if (!pointer.starts_with(kNotes)) return pointer;
        const std::size_t end = pointer.find('/', kNotes.size());
        const std::string notePointer = pointer.substr(0, end);
        const JsonValue* note = valueAtPointer(document, notePointer);
        if (note == nullptr) return pointer;
        if (!savedNotes) {
            savedNotes.emplace();
            const JsonValue* notes = written.atPointer("/audition/notes");
            for (std::size_t i = 0; notes != nullptr && i < notes->items.size(); ++i)
                savedNotes->try_emplace(writeJson(notes->items[i]), i);
        }
        const auto found = savedNotes->find(writeJson(*note));
        if (found == savedNotes->end()) return pointer;
        return std::string(kNotes) + std::to_string(found->second) +
               (end == std::string::npos ? std::string() : pointer.substr(end));
    }

    // The open's own word about the member, when it said one.
    Diagnostic* wordAt(const std::string& pointer) const {
        const auto found = told.find(pointer);
        return found != told.end() ? &(*sink)[found->second] : nullptr;
    }

    // A member keeps one word: where the open said why it did not take the number, that word
    // names the number and what the save holds.
    void nonFinite(const JsonValue& value, const std::string& pointer) const {
        if (value.kind == JsonKind::Number && !std::isfinite(value.number)) {
            Diagnostic* word = wordAt(pointer);
            if (word == nullptr) {
                addWarning(sink, "not-finite", pointer,
                           "Not a finite number (" + valueAsRead(value) + "); saved as " + savedAt(pointer));
            } else if (word->message.find("saved as ") == std::string::npos) {
                const std::size_t clause = word->message.find("; ");
                if (clause != std::string::npos && word->message[clause - 1] != ')')
                    word->message.insert(clause, " (" + valueAsRead(value) + ")");
                word->message += "; saved as " + savedAt(pointer);
            }
            return;
        }
        for (const JsonMember& m : value.members) nonFinite(m.value, childPointer(pointer, m.key));
        for (std::size_t i = 0; i < value.items.size(); ++i) nonFinite(value.items[i], pointer + "/" + std::to_string(i));
    }

    // Voices are ordered by the tracks they load into and samples by their slots; an order that
    // names another place (a fraction, a gap, a repeat, another kind) is saved as the place.
    void orders(const JsonValue& document, const char* section) const {
        const JsonValue* state = findJsonMember(document, "state");
        const JsonValue* entries = state != nullptr ? findJsonMember(*state, section) : nullptr;
        if (entries == nullptr || entries->kind != JsonKind::Object) return;
        const std::string sectionPointer = childPointer("/state", section);
        for (const JsonMember& entry : entries->members) {
            const JsonValue* order = entry.value.kind == JsonKind::Object ? findJsonMember(entry.value, "order") : nullptr;
            const std::string pointer = childPointer(childPointer(sectionPointer, entry.key), "order");
            if (order == nullptr || told.contains(pointer)) continue;
            if (order->kind == JsonKind::Number && !std::isfinite(order->number)) continue;  // told as not finite
            const JsonValue* saved = written.atPointer(pointer);
            if (saved == nullptr || saved->kind != JsonKind::Number) continue;
            if (order->kind == JsonKind::Number && order->number == saved->number) continue;
            addWarning(sink, "order-renumbered", pointer,
                       "Not the place it plays in (" + valueAsRead(*order) + "); played and saved as " +
                           writeJson(*saved));
        }
    }
};

}  // namespace

void tellRewrites(const JsonValue& document, const JsonValue& written, Diagnostics* sink, std::size_t firstFinding) {
    if (sink == nullptr) return;
    std::unordered_map<std::string, std::size_t, KeyHasher, std::equal_to<>> told;
    for (std::size_t i = firstFinding; i < sink->size(); ++i) told.try_emplace((*sink)[i].pointer, i);
    const ValueFinder inWritten(written);
    const Rewrites rewrites{document, inWritten, told, sink, std::nullopt};
    rewrites.nonFinite(document, "");
    rewrites.orders(document, "voices");
    rewrites.orders(document, "samples");
}

}  // namespace tavi::tm
