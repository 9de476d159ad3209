#pragma once

#include <vector>

#include "clip/clip.h"
#include "storage/json/extension_id.h"

namespace tavi::tm {

/// Returns the extension ids that the clip's content needs, each once at version 1, in a fixed
/// order: voices, per-note parameters, note randomness, slide. Kept-raw records count for
/// nothing.
std::vector<ExtensionId> clipFeatureExtensions(const Clip& clip);

}  // namespace tavi::tm
