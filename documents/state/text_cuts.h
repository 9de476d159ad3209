#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clip/index_pointer.h"
#include "clip/told_values.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// Texts and lists that an open fits to the record holding them. The record's size stays what it
// is; what it leaves out is told at its member, with what plays and what the next save writes.

/// Copies the text read at `pointer` into a field of `width` bytes (see `copyToField`) and, when
/// the field cannot hold it whole (too long, or holding a NUL), tells what was read and what is
/// played and saved in its place. `what` names the text ("name", "tag"). With `listKept` the text
/// is an item of a list that saves write back as read, and the message says so.
void readIntoField(char* field, std::size_t width, std::string_view text, std::string_view what, Diagnostics* sink,
                   const std::string& pointer, bool listKept = false);

template <std::size_t N>
void readIntoField(char (&field)[N], std::string_view text, std::string_view what, Diagnostics* sink,
                   const std::string& pointer, bool listKept = false) {
    readIntoField(field, N, text, what, sink, pointer, listKept);
}

/// The items a list holds at most.
struct ListRoom {
    std::string_view holder;  // "A sample"
    std::size_t most;         // 64
    std::string_view items;   // "slices"; the warning's code is "too-many-" and this
};

/// Tells, at the first item past the room (`pointer`), that it and the `after` items behind it
/// are not played; with `listKept` the list is written back as read, else saves leave them out.
void tellDropped(Diagnostics* sink, const std::string& pointer, const ListRoom& room, std::size_t after,
                 bool listKept);

/// How many items of the array after the one at `index` pass the test.
std::size_t itemsAfter(const JsonValue& array, std::size_t index, bool (*counts)(const JsonValue&));

/// Whether any item of the array is not of `kind`: such an item is kept, and with it the whole
/// list as read.
bool holdsOtherKinds(const JsonValue& array, JsonKind kind);

/// Whether the value is a string.
bool isJsonText(const JsonValue& value);

/// Reads the member `key` of the object, an array of texts, into a list of text fields (tags):
/// each item cut to its field, items of another kind kept and told, items past the room told.
template <std::size_t N, std::size_t W>
void readTextList(const JsonValue& object, std::string_view key, char (&fields)[N][W], std::uint8_t& count,
                  std::string_view holder, Diagnostics* sink, const std::string& objectPointer) {
    const JsonValue* list = readKindMember(object, key, JsonKind::Array, "no " + std::string(key), sink, objectPointer);
    if (list == nullptr) return;
    const std::string base = childPointer(objectPointer, key);
    const bool kept = holdsOtherKinds(*list, JsonKind::String);
    bool full = false;  // the texts past the room are told once, at the first
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const JsonValue& item = list->items[i];
        if (item.kind != JsonKind::String) {
            tellNotTaken(sink, indexPointer(base, i), item, "no tag");
        } else if (count < N) {
            readIntoField(fields[count++], item.text, "tag", sink, indexPointer(base, i), kept);
        } else if (!full) {
            full = true;
            tellDropped(sink, indexPointer(base, i), {holder, N, key}, itemsAfter(*list, i, isJsonText), kept);
        }
    }
}

}  // namespace tavi::tm
