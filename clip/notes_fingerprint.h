#pragma once

#include <string>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// Returns the fingerprint of an audition's notes: 16 hex digits of the 64-bit FNV-1a hash of
/// their compact text with every number in the writer's own spelling, so that a number merely
/// respelled by another writer does not count as an edit. Empty when the text does not parse
/// back.
std::string notesFingerprint(const JsonValue& notes);

/// Forgets the source spelling of every number in the value, recursively.
void clearNumberTexts(JsonValue& value);

}  // namespace tavi::tm
