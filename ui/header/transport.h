#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/param.h"
#include "ui/rect.h"
#include "ui/widgets/item_box.h"
#include "ui/widgets/page_rail.h"
#include "ui/widgets/param_drag.h"

namespace tavi::ui {

// What the strip shows about playback.
struct TransportState {
  bool playing = false;
  bool recording = false;
  bool looping = false;
  double position = 0.0;         // quarter notes from the start
  std::int32_t beatsPerBar = 4;  // below 1 counts as 1
  std::int32_t beatUnit = 4;     // note value of a beat; below 1 counts as 1
};

// Which controls the strip has and how it looks.
struct TransportOptions {
  bool showRewind = false;
  bool showRecord = false;
  bool showLoop = false;
  bool showPosition = false;
  std::uint32_t tempoMode = 0;         // 0 editable tempo, 1 shown read-only, 2 no tempo field
  const char* tempoTooltip = nullptr;  // null: the tempo Param's own help
  Param* swing = nullptr;              // null: no swing field
  bool spaceToggles = false;           // Space toggles play while the keyboard is free
  bool pill = false;                   // everything inside one rounded frame
  bool narrowReadouts = false;         // tempo and swing in narrower fields, for a short row
  Align align = Align::Start;          // horizontal placement in the area
};

// Which controls were used this frame; all false for absent controls.
struct TransportResult {
  bool playToggled = false;
  bool rewindClicked = false;
  bool recordClicked = false;
  bool loopClicked = false;
  ParamDragResult tempo;
  ParamDragResult swing;
};

// The strip's natural size at the current scale.
ChromeSize transportSize(const TransportOptions& options);
// Widths of the value fields in drawing order, at 100 % scale.
std::vector<float> transportFieldWidths(const TransportOptions& options);
// Song position as bar.beat.sixteenth, counted from 1.1.1.
std::string transportPositionText(double position, std::int32_t beatsPerBar, std::int32_t beatUnit);

// The playback strip: rewind, play, record, loop, tempo, swing, position. It
// scales uniformly to fit the area. A null tempo draws no tempo field.
TransportResult drawTransport(const char* id, const Rect& area, const TransportState& state, Param* tempo,
                              const TransportOptions& options);
// The strip with a tempo field.
TransportResult drawTransportWithTempo(const char* id, const Rect& area, const TransportState& state, Param& tempo,
                                       const TransportOptions& options);
// The strip without a tempo field, whatever the options' tempo mode.
TransportResult drawTransportWithoutTempo(const char* id, const Rect& area, const TransportState& state,
                                          const TransportOptions& options);

}  // namespace tavi::ui
