/*
 * Fits texts and lists into fixed-size records and words the warnings about what was left out. A
 * text is copied first and then compared with what the field really holds, so the message quotes
 * the result and not a prediction; the list helpers supply the counts and the choice of wording.
 */
#include "documents/state/text_cuts.h"

#include <algorithm>

#include "documents/state/record_text.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {

void readIntoField(char* field, std::size_t width, std::string_view text, std::string_view what, Diagnostics* sink,
                   const std::string& pointer, bool listKept) {
    copyToField(field, width, text);
    // The length stops at the first NUL, so a text with a NUL inside also comes out shorter than
    // it was. With a width of 8, a 10-byte text leaves at most 7 bytes held.
    const std::string_view held(field, std::char_traits<char>::length(field));
    if (held.size() == text.size()) return;
    const std::string saved = writeJsonString(held);
    addWarning(sink, "text-does-not-fit", pointer,
               "The " + std::string(what) + " " + valueAsRead(makeJsonStringCopy(text)) + " does not fit (" +
                   std::to_string(width - 1) + " bytes at most, no NUL); " +
                   (listKept ? "read as " + saved + ", kept as written with the list" : "read and saved as " + saved));
}

void tellDropped(Diagnostics* sink, const std::string& pointer, const ListRoom& room, std::size_t after,
                 bool listKept) {
    const std::string which = after == 0 ? "this one is" : "this one and the " + std::to_string(after) + " after it are";
    addWarning(sink, "too-many-" + std::string(room.items), pointer,
               std::string(room.holder) + " holds " + std::to_string(room.most) + " " + std::string(room.items) + "; " +
                   which + (listKept ? " not played; kept as written with the list" : " left out: not played, not saved"));
}

std::size_t itemsAfter(const JsonValue& array, std::size_t index, bool (*counts)(const JsonValue&)) {
    // Keeps the start iterator below from passing the end; for the last item the range is empty
    // and the count 0.
    if (index >= array.items.size()) return 0;
    return static_cast<std::size_t>(
        std::count_if(array.items.begin() + static_cast<std::ptrdiff_t>(index) + 1, array.items.end(), counts));
}

bool isJsonText(const JsonValue& value) { return value.kind == JsonKind::String; }

bool holdsOtherKinds(const JsonValue& array, JsonKind kind) {
    return std::any_of(array.items.begin(), array.items.end(), [&](const JsonValue& item) { return item.kind != kind; });
}

}  // namespace tavi::tm
