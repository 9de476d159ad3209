#pragma once

#include <span>

#include "storage/json/json_value.h"
#include "storage/json/preserved_field.h"

namespace tavi::tm {

/// Puts a member of the opened document back into a fresh one, after the member it followed;
/// nothing when its object is gone or already has that key.
void mergePreservedFields(JsonValue& document, const PreservedField& field);

/// Puts the members back one after another, as the call for one member would, in time that grows
/// with their number and the document's size rather than with their product.
void mergePreservedFields(JsonValue& document, std::span<const PreservedField* const> fields);

}  // namespace tavi::tm
