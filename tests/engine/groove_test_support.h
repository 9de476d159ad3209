#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/edits/unique_ids.h"
#include "engine/model/copy_bounded.h"
#include "engine/model/part.h"
#include "engine/model/project.h"

namespace tavi::testing {

// A project whose first `tracks` tracks play sounds "Sound 0", "Sound 1", ...
// with ids given by the id pass, as the documents and commands leave them.
inline tm::Project grooveProject(int tracks) {
  tm::Project project{};
  tm::Part& part = project.part;
  const char* names[] = {"Kick", "Snare", "Hat", "Open", "Tom", "Rim", "Clap", "Cow"};
  for (int t = 0; t < tracks; ++t) {
    tm::copyBounded(part.sounds[t].name, names[t], sizeof part.sounds[t].name);
    part.tracks[t].soundIndex = static_cast<std::int8_t>(t);
  }
  part.numTracks = static_cast<std::uint8_t>(tracks);
  tm::assignUniqueIds(part);
  return project;
}

// Turns the given steps of a track on at a velocity.
inline void playSteps(tm::Part& part, int track, std::initializer_list<int> steps, std::uint8_t velocity = 100) {
  for (const int s : steps) {
    part.tracks[track].steps[s].on = 1;
    part.tracks[track].steps[s].velocity = velocity;
  }
}

// The steps of a track that are on, in order.
inline std::vector<int> stepsOn(const tm::Track& track) {
  std::vector<int> on;
  for (int s = 0; s < 16; ++s) {
    if (track.steps[s].on != 0) on.push_back(s);
  }
  return on;
}

}  // namespace tavi::testing
