#pragma once

#include <span>
#include <string>
#include <vector>

#include "clip/clip_note.h"
#include "engine/model/part.h"
#include "engine/model/sample_slot.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// The groove written as a clip that any clip reader can play, with the exact step grid and a
// fingerprint of the notes beside it in the steps extension. `slots` are the project's slots
// in use (slotsInUse), which name sample-selecting parameter values.

/// Returns the audition clip object of the part's groove.
JsonValue writeAudition(const Part& part, std::span<const SampleSlot> slots);

/// Appends the notes that track `track` plays within a clip of `clipBeats` beats.
void gridToNotes(const Part& part, int track, std::span<const SampleSlot> slots, double clipBeats,
                 std::vector<ClipNote>& notes);

/// Returns the steps extension object without its "notes" fingerprint.
JsonValue writeStepGrid(const Part& part, std::span<const SampleSlot> slots);

/// Returns the object of one step that is on.
JsonValue writeStep(const Step& step, const Sound& sound, std::span<const SampleSlot> slots);

/// Returns "com.tavimorra.steps/1", the key of the steps extension in the clip's "ext".
std::string stepsExtensionId();

/// Returns the clip swing amount of a swing percent: 50 % is 0.5, straight.
double swingAmountFromPercent(double percent);

/// Returns the sound track `track` plays, or a shared default drum sound when its sound index
/// names no sound of the kit.
const Sound& trackSoundOrDefault(const Part& part, int track);

}  // namespace tavi::tm
