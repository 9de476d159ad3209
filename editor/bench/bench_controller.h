#pragma once

#include "editor/bench/bench_page.h"
#include "editor/editor_context.h"
#include "engine/model/part.h"
#include "engine/model/sound.h"

namespace tavi {

struct ParamHelp;

// Binds the bench page's callbacks to edits through the context and pushes
// the project back into the page's views after every change.
class BenchController {
 public:
  BenchController(EditorContext* context, BenchPage* page) : context_(context), page_(page) {}

  /// Installs every view callback; once, from the editor view's constructor.
  void wire();
  /// Re-reads the selection and the current part into every bench view.
  void refresh();
  /// Hands the drum graphs a source of the engine's live parameter values.
  void tickLive();
  /// The add-track picker, the track menu and the pool-full dialog.
  void drawTrackPopups();
  /// The help row of a sound's parameter by combined index; null when the
  /// catalogue has no id there or no table names it. Reads only static tables.
  static const ParamHelp* paramHelp(std::uint8_t machineKind, std::uint32_t index) noexcept;

  /// The track's sound with the selected hit's locks over it when that hit is on.
  tm::Sound effectiveSound(const tm::Part& part, int track) const;
  /// The current track's gain; 1 without a current track.
  float trackGain() const;
  /// The selected hit's velocity / 127 when it is on and above 0, else 1.
  float auditionVelocity() const;
  /// Plays the effective sound as the selected hit would.
  void auditionSound();
  /// Plays one half of the effective sound.
  void auditionHalf(int half);

  // Slice markers of the current sample slot; nothing unless the current
  // sound is a sample sound in slices mode. Marker 0 never moves.
  /// Drags marker i to a position between its neighbours (a drag is one undo step).
  void moveSlice(int marker, float position);
  void removeSlice(int marker);
  void clearChops();
  /// Markers at n even positions (1..64).
  void divideSlices(int n);
  /// Markers at the onsets of the slot's audio.
  void detectSlices();

 private:
  EditorContext* context_;
  BenchPage* page_;
};

}  // namespace tavi
