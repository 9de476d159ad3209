#pragma once

#include <cstddef>
#include <string>

#include "engine/model/project.h"
#include "engine/model/sample_pool.h"

namespace tavi::tm {

// The slots whose audio the last open could not read, as the user meets them: told after the
// open, marked on the samples page, and written back by saves while each slot is still the one
// that was opened.

/// Ties each unreadable sample to its slot as the opened project holds it (its id and name).
void tieUnreadableSamples(const Project& project, SamplePool& pool);

/// The unreadable sample that slot still is: the same id and name as when it was opened and no
/// audio of its own since; null for any other slot.
const UnreadableSample* unreadableSampleAt(const Project& project, const SamplePool& pool, std::size_t slot);

/// "2 samples could not be read: slot 33 'a.wav', damaged; slot 34 'b.wav', not a readable WAV
/// file", over the slots that are still unreadable; empty when none is.
std::string unreadableSamplesText(const Project& project, const SamplePool& pool);

}  // namespace tavi::tm
