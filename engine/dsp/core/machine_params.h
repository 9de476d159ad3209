/*
 * Builds constant tables of ParamInfo rows, one table per machine, that give each parameter its
 * id, range, default, unit and, for a choice, its texts. The text arrays come first, the two row
 * builders refer to nothing but their arguments, and the tables combine both, so everything is
 * fixed at compile time and no run-time state exists. A row's position is its parameter index,
 * while its id only has to be unique within its own table: "tune" is in semitones for the sample
 * machine but in Hz for the virtual-analog one. The row counts at the end also decide where the
 * voice chain's rows begin.
 */
#pragma once

#include <iterator>

#include "engine/dsp/core/param_info.h"

// Parameter tables of the four machines. The engine and the project records
// address rows by index, files by id; rows are only ever appended, never moved.
namespace tavi::tm {

namespace param_choices {
// Labels and tokens are parallel arrays indexed by the choice value, so an entry added to or moved
// in one needs the same change in the other. Value 3 shows "noise burst" and is written as
// "bp-noise". With seven entries, the highest value passed to choice() is 6.
inline constexpr const char* drumExcLabels[] = {"silent",       "beater click", "knock", "noise burst",
                                                "recorded hit", "clap",         "hiss"};
inline constexpr const char* drumExcTokens[] = {"none", "click", "knock", "bp-noise", "sample", "clap", "hp-noise"};
// Shared by the drum machine's three "_rev" rows, the sample machine's "reverse" and the chain's
// "voice_rev", so an edit here reaches all of them.
inline constexpr const char* directionLabels[] = {"forwards", "backwards"};
inline constexpr const char* directionTokens[] = {"forward", "reverse"};
inline constexpr const char* drumBodyLabels[] = {"no body", "sine body", "shell", "modal",    "recorded body",
                                                 "metal",   "string",    "fm",    "wavetable"};
// Position is the stored number: "res_type" defaults to 1, which is "sine" here. Inserting a token
// in the middle would shift the meaning of every later value, so new bodies belong at the end,
// with the row's maximum raised from 8 to match.
inline constexpr const char* drumBodyTokens[] = {"none",  "sine",   "shell", "modal", "sample",
                                                 "metal", "string", "fm",    "wave"};
inline constexpr const char* distPosLabels[] = {"in the body", "after the mix"};
inline constexpr const char* distPosTokens[] = {"in-body", "post-mix"};
inline constexpr const char* loopLabels[] = {"once", "loop"};
inline constexpr const char* loopTokens[] = {"one-shot", "loop"};
// Serves as both labels and tokens of the "normalize" rows, so changing the wording shown also
// changes the wording written to files.
inline constexpr const char* onOff[] = {"off", "on"};
inline constexpr const char* windowModeLabels[] = {"start/end window", "slice table"};
inline constexpr const char* windowModeTokens[] = {"range", "slices"};
inline constexpr const char* waveLabels[] = {"saw", "pulse", "triangle"};
inline constexpr const char* waveTokens[] = {"saw", "pulse", "tri"};
// Also used by both filter type rows of the voice chain, not just by the virtual-analog "mode"
// row.
inline constexpr const char* filterModeLabels[] = {"low-pass", "high-pass", "band-pass"};
inline constexpr const char* filterModeTokens[] = {"lp", "hp", "bp"};
}  // namespace param_choices

namespace param_rows {
constexpr ParamInfo value(const char* id, float lo, float hi, float def, const char* unit = "") {
  // Filled by position, in ParamInfo's member order. The bounds and the default are all floats, so
  // swapping two of them would still compile. Both text pointers are null, so code must check the
  // kind before reading them.
  return ParamInfo{id, lo, hi, def, unit, paramContinuous, nullptr, nullptr};
}
// Takes no lower bound because choiceCount() and the text arrays rely on choices starting at 0.
// `hi` is the last valid index, not the count: 6 gives 6 - 0 + 1 = 7 choices, and both arrays must
// hold at least that many entries.
constexpr ParamInfo choice(const char* id, float hi, float def, const char* const* labels, const char* const* tokens) {
  return ParamInfo{id, 0.0f, hi, def, "", paramChoice, labels, tokens};
}
}  // namespace param_rows

// Drum machine. The width rows follow "level" rather than sitting beside their
// exciters: row numbers are the engine's indices, so rows never move.
inline constexpr ParamInfo drumParams[] = {
    param_rows::choice("exc1_type", 6, 1, param_choices::drumExcLabels, param_choices::drumExcTokens),
    param_rows::value("exc1_tone", 0, 1, 0.5f),
    param_rows::value("exc1_decay", 0.0005f, 0.5f, 0.003f, "s"),
    param_rows::value("exc1_level", 0, 1, 0),
    param_rows::value("exc1_aux1", 0, 1, 0),
    param_rows::value("exc1_aux2", 0, 1, 0),
    param_rows::choice("exc1_rev", 1, 0, param_choices::directionLabels, param_choices::directionTokens),
    param_rows::choice("exc2_type", 6, 0, param_choices::drumExcLabels, param_choices::drumExcTokens),
    param_rows::value("exc2_tone", 0, 1, 0.5f),
    param_rows::value("exc2_decay", 0.0005f, 0.5f, 0.01f, "s"),
    param_rows::value("exc2_level", 0, 1, 0),
    param_rows::value("exc2_aux1", 0, 1, 0),
    param_rows::value("exc2_aux2", 0, 1, 0),
    param_rows::choice("exc2_rev", 1, 0, param_choices::directionLabels, param_choices::directionTokens),
    param_rows::value("bleed", 0, 1, 1),
    param_rows::choice("res_type", 8, 1, param_choices::drumBodyLabels, param_choices::drumBodyTokens),
    param_rows::value("res_tune", 20, 400, 55, "Hz"),
    param_rows::value("res_decay", 0.02f, 4, 0.35f, "s"),
    param_rows::value("res_tone", 0, 1, 0),
    param_rows::value("res_level", 0, 1, 0.9f),
    param_rows::value("res_aux1", 0, 1, 0.583f),
    param_rows::value("res_aux2", 0, 1, 0.114f),
    param_rows::choice("res_rev", 1, 0, param_choices::directionLabels, param_choices::directionTokens),
    param_rows::value("dist_amt", 0, 1, 0.2f),
    param_rows::value("dist_bias", 0, 1, 0),
    param_rows::value("dist_fold", 0, 1, 0),
    param_rows::choice("dist_pos", 1, 0, param_choices::distPosLabels, param_choices::distPosTokens),
    param_rows::value("level", 0, 1, 0.9f),
    param_rows::value("exc1_width", 0, 1, 0),
    param_rows::value("exc2_width", 0, 1, 0),
};

// Sample machine. "slot" and "slice" hold whole numbers but are continuous rows.
inline constexpr ParamInfo sampleParams[] = {
    param_rows::value("slot", 0, 63, 0),
    param_rows::value("tune", -24, 24, 0, "st"),
    param_rows::value("start", 0, 1, 0),
    param_rows::value("end", 0, 1, 1),
    param_rows::choice("loop", 1, 0, param_choices::loopLabels, param_choices::loopTokens),
    param_rows::choice("reverse", 1, 0, param_choices::directionLabels, param_choices::directionTokens),
    param_rows::value("attack", 0, 0.5f, 0.001f, "s"),
    param_rows::value("decay", 0.01f, 8, 8, "s"),
    param_rows::value("level", 0, 1, 0.9f),
    param_rows::value("crush", 1, 16, 16, "bits"),
    param_rows::value("srr", 0, 1, 0),
    param_rows::choice("normalize", 1, 0, param_choices::onOff, param_choices::onOff),
    param_rows::value("gain", -24, 24, 0, "dB"),
    param_rows::value("fadeIn", 0, 1, 0),
    param_rows::value("fadeOut", 0, 1, 0),
    param_rows::value("lp", 200, 20000, 20000, "Hz"),
    param_rows::value("slice", 0, 63, 0),
    param_rows::choice("window_mode", 1, 0, param_choices::windowModeLabels, param_choices::windowModeTokens),
};

// Two-oscillator virtual-analog machine.
inline constexpr ParamInfo vaParams[] = {
    param_rows::value("tune", 20, 2000, 110, "Hz"),
    param_rows::choice("wave1", 2, 0, param_choices::waveLabels, param_choices::waveTokens),
    param_rows::choice("wave2", 2, 0, param_choices::waveLabels, param_choices::waveTokens),
    param_rows::value("detune", 0, 12, 0.1f, "st"),
    param_rows::value("cutoff", 20, 18000, 2000, "Hz"),
    param_rows::value("reso", 0, 1, 0.2f),
    param_rows::choice("mode", 2, 0, param_choices::filterModeLabels, param_choices::filterModeTokens),
    param_rows::value("env_amt", 0, 1, 0.3f),
    param_rows::value("pitch_env", -24, 24, 0, "st"),
    param_rows::value("attack", 0.001f, 1, 0.005f, "s"),
    param_rows::value("decay", 0.02f, 4, 0.5f, "s"),
    param_rows::value("level", 0, 1, 0.8f),
};

// Granular machine.
inline constexpr ParamInfo granularParams[] = {
    param_rows::value("slot", 0, 63, 0),
    param_rows::value("size", 5, 200, 50, "ms"),
    param_rows::value("density", 1, 100, 20, "Hz"),
    param_rows::value("position", 0, 1, 0),
    param_rows::value("spray", 0, 1, 0),
    param_rows::value("tune", -24, 24, 0, "st"),
    param_rows::value("attack", 0, 0.5f, 0.001f, "s"),
    param_rows::value("decay", 0.01f, 8, 1, "s"),
    param_rows::value("level", 0, 1, 0.9f),
    param_rows::value("spread", 0, 1, 0),
    param_rows::choice("normalize", 1, 0, param_choices::onOff, param_choices::onOff),
    param_rows::value("gain", -24, 24, 0, "dB"),
};

// Chain row j follows at this count plus j, so chain row 2, the filter cutoff, is slot 32 for a
// drum sound. Appending a machine row moves all chain slots up by one. Drum rows and the 22 chain
// rows take 52 of the 64 slots in ParamLayers, the tightest fit of the four.
inline constexpr int drumParamCount = static_cast<int>(std::size(drumParams));
inline constexpr int sampleParamCount = static_cast<int>(std::size(sampleParams));
inline constexpr int vaParamCount = static_cast<int>(std::size(vaParams));
inline constexpr int granularParamCount = static_cast<int>(std::size(granularParams));
// Stops the build when a table gains or loses a row until the number here is changed too. Two rows
// swapped within a table keep the count and pass unnoticed.
static_assert(drumParamCount == 30 && sampleParamCount == 18 && vaParamCount == 12 && granularParamCount == 12);

}  // namespace tavi::tm
