/*
 * Turns an object into a member list and back, both ways through setMembersIn. Checking only
 * reports: a value of the wrong kind raises a warning and is stored like the others.
 */
#include "clip/named_values.h"

#include <string>

#include "storage/json/json_member_index.h"

namespace tavi::tm {

namespace {

bool fits(const JsonValue& value, NamedValueKind kind) {
    switch (kind) {
    case NamedValueKind::Numbers: return value.kind == JsonKind::Number;
    case NamedValueKind::Names: return value.kind == JsonKind::String;
    case NamedValueKind::NumbersOrChoices:
        return value.kind == JsonKind::Number || value.kind == JsonKind::String;
    }
    return false;
}

const char* typeName(NamedValueKind kind) {
    switch (kind) {
    case NamedValueKind::Numbers: return "a number";
    case NamedValueKind::Names: return "a name";
    case NamedValueKind::NumbersOrChoices: return "a value or choice id";
    }
    // Reached only for a kind outside the enumerators; a new enumerator needs its case here and in
    // fits.
    return "a value";
}

}  // namespace

std::vector<JsonMember> readNamedValues(const JsonValue& object, std::string_view pointer,
                                        Diagnostics* sink, NamedValueKind kind) {
    std::vector<JsonMember> values;
    // Anything but an object gives an empty list, without a warning.
    if (object.kind != JsonKind::Object) return values;
    for (const JsonMember& m : object.members) {
        // With Numbers, an object of a = 1 and b = "x" warns at b's pointer, yet both members are
        // returned.
        if (!fits(m.value, kind)) {
            addWarning(sink, "wrong-type", childPointer(pointer, m.key),
                       std::string("Expected ") + typeName(kind) + "; kept as written, not applied");
        }
    }
    // Through an index of the keys: looking each key up along the list would cost its length squared.
    setMembersIn(values, object.members);
    return values;
}

JsonValue writeNamedValues(const std::vector<JsonMember>& values) {
    JsonValue object = makeJsonObject();
    setMembersIn(object.members, values);
    return object;
}

}  // namespace tavi::tm
