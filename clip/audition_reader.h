#pragma once

#include <span>
#include <string_view>

#include "clip/clip.h"
#include "engine/model/part.h"
#include "engine/model/project.h"
#include "engine/model/sample_slot.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"
#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// Reads the groove back from an audition: from the steps extension while the notes still
// match its fingerprint, else by placing the clip's notes on the grid. Findings go to `sink`
// with pointers under `pointer`, the audition's place in the enclosing document.

/// Restores tempo, seed and groove of the project's part from the audition. True when the groove
/// came from the notes placed on the grid (and the swings from the clip's swing entries).
bool readAudition(const JsonValue& audition, Project& project, Diagnostics* sink,
                  std::string_view pointer);

/// Reads the steps extension object (pointer G) into the part's grid.
void readStepGrid(const JsonValue& grid, Part& part, std::span<const SampleSlot> slots,
                  Diagnostics* sink, std::string_view pointer);

/// Reads one step object into the step, which it switches on.
void readStep(const JsonValue& value, Step& step, const Sound& sound,
              std::span<const SampleSlot> slots, Diagnostics* sink, std::string_view pointer);

/// Rebuilds the grid from the clip's notes; `pointer` is the audition's.
void placeNotesOnGrid(const Clip& clip, Part& part, std::span<const SampleSlot> slots,
                      Diagnostics* sink, std::string_view pointer);

/// Resets every step of all eight tracks to the default step, leaving the rest of the part.
void clearGrid(Part& part);

/// Returns the index of the first track in use whose id is exactly `id`, else -1.
int voiceIndexByName(const Part& part, std::string_view id);

}  // namespace tavi::tm
