#pragma once

#include <optional>

#include "clip/clip.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// Reads a clip document. Nothing only when the document is not an object of kind "clip"
/// (reported as an Error); otherwise a clip, with a diagnostic for every member it could not
/// use. Pointers are relative to the clip's own root.
std::optional<Clip> readClip(const JsonValue& document, Diagnostics* sink);

/// Returns the clip as a document: members in the format's order, the extension ids its
/// content needs added to those it declares, kept members and old number spellings restored.
JsonValue writeClip(const Clip& clip);

}  // namespace tavi::tm
