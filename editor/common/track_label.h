#pragma once

#include <string>

#include "engine/model/part.h"

namespace tavi {

/// How the editor names a track wherever it shows one: the name of the sound
/// it plays, or "TRK " and its number from 1 where that sound has no name or
/// the track plays none; empty for a track outside the part's eight.
std::string trackLabel(const tm::Part& part, int track);

}  // namespace tavi
