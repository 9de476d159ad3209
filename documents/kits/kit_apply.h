#pragma once

#include "engine/model/part.h"

namespace tavi::tm {

/// Moves a loaded kit into the part being edited: sounds, macros, kit details and
/// track settings always; the groove only while the user has not edited the current one
/// and the kit brings one, and then whole. Steps that stay have their locks and
/// randomisations carried to the machine of the sound their track now plays.
void applyKitToPart(Part& part, const Part& kit);

/// The number of steps switched on over all eight tracks, whatever the tracks in use.
int countSetSteps(const Part& part);

}  // namespace tavi::tm
