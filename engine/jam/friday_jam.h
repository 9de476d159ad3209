#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/dsp/voice/voice.h"

namespace tavi::tm {

// The Friday Night chip jam: four virtual-analog voices (a detuned two-voice lead, a bass and an arpeggio) looping four
// bars in A minor at the project's tempo, added to the output on top of the groove while its gate is open. It plays the
// same notes every time it starts. The editor owns the lights fields and writes `enabled`, `fridayNow` and `tempo`;
// `main` sets `anytime`; the audio thread reads those once per block.
struct FridayJam {
  static constexpr int voiceCount = 4;
  static constexpr std::uint32_t rngSeed = 0x01234567u;

  std::array<Voice, voiceCount> voices{};  // 0 lead A, 1 lead B, 2 bass, 3 arpeggio
  double sampleRate = 44100.0;
  double samplesPerStep = 0.0;  // one sixteenth note, in frames
  double stepCountdown = 0.0;   // frames until the next step begins
  std::uint32_t stepIndex = 0;  // steps played since the jam last started
  double leadFrequency = 0.0;   // Hz of the current lead note; 0 before the first
  std::int32_t leadAge = 0;     // frames since the current lead note began
  std::uint8_t running = 0;     // the gate has stayed open since the last start
  std::uint32_t rngState = rngSeed;
  std::vector<float> scratch;           // one voice's mono output for one chunk
  std::vector<std::int32_t> leadScale;  // note numbers the lead picks from, ascending

  // Lights state, owned by the editor.
  double lightPeriod = 1.0 / 30.0;  // seconds between light ticks
  double nextLightTick = 0.0;
  std::uint8_t playing = 0;
  float hue = 0.0f;
  float flash = 0.0f;
  std::int32_t lastStep = -1;
  std::int32_t clockCounter = 0;

  std::uint8_t enabled = 0;    // the user's Friday switch
  std::uint8_t fridayNow = 0;  // local time is Friday 20:00 to 23:59
  double tempo = 120.0;        // bpm of the project
  std::uint8_t anytime = 0;    // started with "--friday-anytime"

  // Sets up the voices and the lead's scale for `rate` and blocks of `blockSize`; allocates.
  void prepare(double rate, int blockSize);
  // Adds `frames` of the jam to both buffers while `gate` is open; a closed gate rewinds it.
  void render(float* left, float* right, int frames, double bpm, bool gate) noexcept;
  // Starts the bass, arpeggio and lead notes that pattern step `step` holds.
  void chooseStepNotes(std::uint32_t step) noexcept;
  // Renders the sounding voices for `frames` and adds them, mono and centred.
  void mixVoices(float* left, float* right, int frames) noexcept;

 private:
  // MIDI note of the lead on step `patternStep` of bar `bar`, drawing on the generator when there is a choice.
  std::int32_t pickLeadNote(int patternStep, int bar) noexcept;
  // Moves the lead's vibrato on to `leadAge`.
  void applyVibrato() noexcept;
};

}  // namespace tavi::tm
