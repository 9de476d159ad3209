#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// An open never replaces or moves a value of a file without saying so. These readers of one
// member give the value the record takes and tell, at the member's pointer, what the file held
// and what is played: a value of another kind is kept as read for the next save and the
// member's default is used; a number is brought to a whole number within the field's range and
// is played and saved so.

/// The value as the file spells it, for a message: compact JSON with numbers in their own
/// spelling, cut at 40 bytes (never inside a character).
std::string valueAsRead(const JsonValue& value);

/// Says that `value` is no value its member takes, is kept as read and `used` plays instead.
void tellNotTaken(Diagnostics* sink, const std::string& pointer, const JsonValue& value, std::string_view used);

/// Says why a number read as `asRead` was moved ("Out of range", "Not a number", "Not a whole
/// number") and that it plays, and saves, as `played`: the value as JSON (a number, a token in
/// quotes), or words that name no value ("no group") where the save writes no member at all.
void tellMoved(Diagnostics* sink, const std::string& pointer, std::string_view why, std::string_view asRead,
               std::string_view played, std::string_view code = "out-of-range");

/// What a finding says the save writes at its pointer, read back from its words.
struct ToldSave {
    bool told = false;               // the finding says "played and saved as"
    std::optional<JsonValue> value;  // the value it names; none where its words name no value
};

/// Says that a number stands where the file writes a name (a choice's token, a sample's id), read
/// as `asRead`, and that it plays, and saves, as the name `saved`: JSON text, in quotes.
void tellNumberForName(Diagnostics* sink, const std::string& pointer, const JsonValue& asRead, std::string_view saved);

/// The save that a finding of `tellMoved` (or of the same words) promises; `told` is false for
/// every other finding. Saves are made to keep these promises, so the words decide.
ToldSave toldSaveOf(const Diagnostic& finding);

/// The range of a whole-number field and what an absent member gives.
struct WholeRange {
    long lo;
    long hi;
    long fallback;
};

/// The member `key` of the object as a whole number: absent gives the fallback silently; a value
/// of another kind gives the fallback and is kept; a NaN gives the fallback, a number past an end
/// that end, a fraction the nearest whole number (halves away from zero), each told.
long readWholeMember(const JsonValue& object, std::string_view key, const WholeRange& range, Diagnostics* sink,
                     const std::string& objectPointer);

/// The member `key` of the object as a float field's value: absent gives the fallback silently;
/// a value of another kind gives the fallback and is kept; a NaN gives the fallback, told. A
/// number past the float range is the largest float of its sign (`documentFloat`); the open
/// brings it into the field's range afterwards and tells that.
float readFloatMember(const JsonValue& object, std::string_view key, float fallback, Diagnostics* sink,
                      const std::string& objectPointer);

/// The member `key` of the object as a bool: absent gives the fallback silently, a value of
/// another kind the fallback, kept and told.
bool readBoolMember(const JsonValue& object, std::string_view key, bool fallback, Diagnostics* sink,
                    const std::string& objectPointer);

/// The member `key` of the object when it is of `kind`: absent gives null silently; a value of
/// another kind gives null, is kept and told with `used` as what plays in its place.
const JsonValue* readKindMember(const JsonValue& object, std::string_view key, JsonKind kind, std::string_view used,
                                Diagnostics* sink, const std::string& objectPointer);

/// The member `key` of the object as text: absent gives the fallback silently, a value of
/// another kind the fallback, kept and told.
std::string readTextMember(const JsonValue& object, std::string_view key, std::string_view fallback,
                           Diagnostics* sink, const std::string& objectPointer);

/// The shortest text that reads back as the float.
std::string floatText(float value);

}  // namespace tavi::tm
