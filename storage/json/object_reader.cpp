/*
 * Reads members of one JSON object by key and expected kind while recording which keys were
 * consumed. string() and number() go through member(), which looks the key up with find(), warns
 * on another kind and otherwise calls markRead(). unreadMembers() returns what is not recorded at
 * that moment, so it belongs after the last read.
 */
#include "storage/json/object_reader.h"

#include <algorithm>
#include <utility>

namespace tavi::tm {

// The object and the sink must outlive the reader, which keeps their plain pointers.
ObjectReader::ObjectReader(const JsonValue* object, std::string pointer, Diagnostics* sink)
    : object(object), pointer(std::move(pointer)), sink(sink) {}

const JsonValue* ObjectReader::find(std::string_view key) const {
    return object == nullptr ? nullptr : findJsonMember(*object, key);
}

const JsonValue* ObjectReader::member(std::string_view key, JsonKind kind,
                                      std::string_view typeName) {
    const JsonValue* value = find(key);
    // An absent member is no error: it gives null without a warning.
    if (value == nullptr) return nullptr;
    if (value->kind != kind) {
        // Left unread on purpose: the writer puts the member back as it was written.
        std::string message = "Expected ";
        message += typeName;
        message += "; kept as written, not applied";
        addWarning(sink, "wrong-type", childPointer(pointer, key), std::move(message));
        return nullptr;
    }
    markRead(key);
    return value;
}

std::optional<std::string> ObjectReader::string(std::string_view key) {
    const JsonValue* value = member(key, JsonKind::String, "a string");
    if (value == nullptr) return std::nullopt;
    return value->text;
}

std::optional<double> ObjectReader::number(std::string_view key) {
    const JsonValue* value = member(key, JsonKind::Number, "a number");
    if (value == nullptr) return std::nullopt;
    return value->number;
}

void ObjectReader::markRead(std::string_view key) { readNames.emplace_back(key); }

JsonValue ObjectReader::unreadMembers() const {
    JsonValue rest = makeJsonObject();
    if (object == nullptr || object->kind != JsonKind::Object) return rest;
    for (const JsonMember& m : object->members) {
        // Matching is by key, so reading one of several members with the same key leaves them all
        // out.
        if (std::find(readNames.begin(), readNames.end(), m.key) == readNames.end())
            rest.members.push_back(m);
    }
    return rest;
}

}  // namespace tavi::tm
