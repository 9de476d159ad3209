/*
 * Reads single members of a JSON object and words a warning when a value is of another kind, a NaN
 * or, for whole numbers, fractional or out of range. An absent member gives the fallback, or null
 * from readKindMember, without a warning. Findings about moved numbers and numbers for names end
 * with the phrase kSavedAs and the saved value. toldSaveOf splits a finding at that phrase and
 * parses the rest, so the writing and reading of these messages must change together.
 */
#include "clip/told_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "storage/json/json_number_text.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

// Enough of a value to recognise it in the file, short enough for a status line.
constexpr std::size_t kMostBytesTold = 40;
// What every finding of a moved number ends with, before the value it plays and saves as.
constexpr std::string_view kSavedAs = "; played and saved as ";

// True for the UTF-8 bytes 10xxxxxx that follow a lead byte. In the pair C3 A9, A9 masked with C0
// gives 80, while C3 gives C0.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

}  // namespace

std::string valueAsRead(const JsonValue& value) {
    // The source spelling is quoted where there is one; everything else goes through writeJson.
    std::string text = value.kind == JsonKind::Number && !value.numberText.empty() ? value.numberText : writeJson(value);
    if (text.size() <= kMostBytesTold) return text;
    // Steps back to a lead byte, which is then dropped with the rest of its character: for one at
    // bytes 39 to 41 the cut moves from 40 to 39.
    std::size_t cut = kMostBytesTold;
    while (cut > 0 && isContinuationByte(text[cut])) --cut;
    text.resize(cut);
    // The ellipsis comes on top of the 40 bytes.
    return text + "\u2026";
}

void tellNotTaken(Diagnostics* sink, const std::string& pointer, const JsonValue& value, std::string_view used) {
    addWarning(sink, "wrong-type", pointer,
               "Not a value this member takes (" + valueAsRead(value) + "); kept, " + std::string(used) + " used");
}

void tellMoved(Diagnostics* sink, const std::string& pointer, std::string_view why, std::string_view asRead,
               std::string_view played, std::string_view code) {
    // Nothing may follow the played value, because toldSaveOf takes all the text after the phrase
    // as that value.
    addWarning(sink, std::string(code), pointer,
               std::string(why) + " (" + std::string(asRead) + ")" + std::string(kSavedAs) + std::string(played));
}

void tellNumberForName(Diagnostics* sink, const std::string& pointer, const JsonValue& asRead, std::string_view saved) {
    addWarning(sink, "number-for-name", pointer,
               "A number where a name is written (" + valueAsRead(asRead) + ")" + std::string(kSavedAs) +
                   std::string(saved));
}

ToldSave toldSaveOf(const Diagnostic& finding) {
    ToldSave told;
    // Searches from the end, since the file's value quoted earlier in the message may contain the
    // same phrase.
    const std::size_t at = finding.message.rfind(kSavedAs);
    if (finding.severity != Severity::Warning || at == std::string::npos) return told;
    told.told = true;
    // From "Out of range (300); played and saved as 127" this leaves "127", which parses to a
    // number. Words such as "no group" do not parse, so told stays true with no value.
    const std::string words = finding.message.substr(at + kSavedAs.size());
    JsonParser parser(words);
    JsonValue value;
    std::string failure;
    if (parseJsonDocument(parser, value, failure)) {
        value.numberText.clear();  // the writer's own spelling, never one read from a file
        told.value = std::move(value);
    }
    return told;
}

long readWholeMember(const JsonValue& object, std::string_view key, const WholeRange& range, Diagnostics* sink,
                     const std::string& objectPointer) {
    const JsonValue* value = findJsonMember(object, key);
    if (value == nullptr) return range.fallback;
    const std::string pointer = childPointer(objectPointer, key);
    if (value->kind != JsonKind::Number) {
        tellNotTaken(sink, pointer, *value, std::to_string(range.fallback));
        return range.fallback;
    }
    const double number = value->number;
    // Must come before the clamp, which would let a NaN through to lround, where the result is
    // unspecified.
    if (std::isnan(number)) {
        tellMoved(sink, pointer, "Not a number", valueAsRead(*value), std::to_string(range.fallback));
        return range.fallback;
    }
    // The ends are whole, so clamping before rounding gives what rounding first would, without
    // the undefined conversion of a huge value.
    const long whole = std::lround(std::clamp(number, static_cast<double>(range.lo), static_cast<double>(range.hi)));
    // For a range of 0 to 127, 300 gives 127 as out of range and 64.5 gives 65 as not whole. 127.4
    // also gives 127 but counts as out of range, because the test uses the number as read.
    if (static_cast<double>(whole) != number) {
        const bool within = number >= static_cast<double>(range.lo) && number <= static_cast<double>(range.hi);
        tellMoved(sink, pointer, within ? "Not a whole number" : "Out of range", valueAsRead(*value),
                  std::to_string(whole));
    }
    return whole;
}

float readFloatMember(const JsonValue& object, std::string_view key, float fallback, Diagnostics* sink,
                      const std::string& objectPointer) {
    const JsonValue* value = findJsonMember(object, key);
    if (value == nullptr) return fallback;
    if (value->kind != JsonKind::Number) {
        tellNotTaken(sink, childPointer(objectPointer, key), *value, floatText(fallback));
        return fallback;
    }
    // Only a NaN is told here; a large number passes on to documentFloat without a finding.
    if (std::isnan(value->number)) {
        tellMoved(sink, childPointer(objectPointer, key), "Not a number", valueAsRead(*value), floatText(fallback));
        return fallback;
    }
    return documentFloat(value->number, fallback);
}

bool readBoolMember(const JsonValue& object, std::string_view key, bool fallback, Diagnostics* sink,
                    const std::string& objectPointer) {
    const JsonValue* value = findJsonMember(object, key);
    if (value == nullptr) return fallback;
    if (value->kind == JsonKind::Bool) return value->boolean;
    tellNotTaken(sink, childPointer(objectPointer, key), *value, fallback ? "true" : "false");
    return fallback;
}

const JsonValue* readKindMember(const JsonValue& object, std::string_view key, JsonKind kind, std::string_view used,
                                Diagnostics* sink, const std::string& objectPointer) {
    const JsonValue* value = findJsonMember(object, key);
    // Null means either absent or of another kind, and only the second is told. A returned pointer
    // refers into the object and lasts only as long as that member does.
    if (value == nullptr || value->kind == kind) return value;
    tellNotTaken(sink, childPointer(objectPointer, key), *value, used);
    return nullptr;
}

std::string readTextMember(const JsonValue& object, std::string_view key, std::string_view fallback,
                           Diagnostics* sink, const std::string& objectPointer) {
    // The fallback is passed as JSON text, so the message shows it in quotes like the value read.
    const JsonValue* value = readKindMember(object, key, JsonKind::String, valueAsRead(makeJsonStringCopy(fallback)),
                                            sink, objectPointer);
    return value != nullptr ? value->text : std::string(fallback);
}

std::string floatText(float value) {
    char buffer[32];
    // Without a format argument to_chars gives the shortest text that reads back exactly. 32 bytes
    // hold any float so written, and result.ptr marks the end because no terminator is added.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace tavi::tm
