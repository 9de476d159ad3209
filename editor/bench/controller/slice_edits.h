#pragma once

#include <cstdint>

#include "editor/common/editor_context.h"

namespace tavi {

/// The slot of the current track's sound when it is a sample sound in slices mode, else -1.
int currentSampleSlot(EditorContext& context);

/// Replaces the slot's slice table (at most 64 positions) as one undo step,
/// hands the project to the engine and republishes the samples.
void setSliceTable(EditorContext& context, int slot, const float* positions, int count);

/// Onsets of the audio as fractions of its length, found by a 3 ms follower
/// rising over a 50 ms one, at least 30 ms apart; the first is always 0.
/// Writes at most `max` and returns how many.
int detectTransients(const float* data, int frames, double sampleRate, float* out, int max);

/// n (1..64) even positions from 0.
void divideEvenly(float* out, int* count, int n);

/// Adds a marker at the position unless one is within 0.002 or the table is full.
void addSlicePoint(EditorContext& context, float position);

}  // namespace tavi
