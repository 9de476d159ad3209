// The help rows of every parameter the editor names: one table per machine
// and one for the voice chain every sound shares, looked up by parameter id.
#include "editor/bench/controller/param_help.h"

#include <span>

#include "editor/bench/controller/bench_controller.h"
#include "engine/model/model_limits.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

// The life columns: a randomisation depth and a velocity-route amount.
constexpr ParamHelp row(const char* id, const char* label, const char* group, std::uint8_t macro, const char* help,
                        float lifeDepth = 0.0f, float lifeVelocity = 0.0f) {
  // The arguments come in table order, with the macro flag ahead of the long help text, and are
  // put back here into the field order of ParamHelp. The initialiser is positional, so a field
  // moved in the struct must be moved here too. Swapping two of the text fields would still
  // compile and would only show up as wrong text in the editor.
  return ParamHelp{id, label, group, help, macro, lifeDepth, lifeVelocity};
}

// Rows are found by id, so their order has no effect on a lookup, and the two width rows at the
// end still belong to their exciter sections through the group text. A row that leaves out the
// last two numbers gets 0 for both, which means "Add life" does not touch it. Here the first hit's
// tone and length, the bleed, the body's length and tone and the drive carry life values, while
// the second hit has none.
constexpr ParamHelp kDrumHelp[] = {
    row("exc1_type", "Hit 1", "Exciter 1", 0, "The first strike — beater, click, noise or clap. Chosen by ear."),
    row("exc1_tone", "Hit 1 Tone", "Exciter 1", 1, "Colour of the first hit, darker to brighter.", 0.1f, 0.25f),
    row("exc1_decay", "Hit 1 Length", "Exciter 1", 1, "How long the first hit lasts — a tick to a longer knock.",
        0.06f, 0.12f),
    row("exc1_level", "Hit 1 Level", "Exciter 1", 1, "How loud the first hit sits under the body."),
    row("exc1_aux1", "Hit 1 Shape", "Exciter 1", 1, "Extra shaping for the first hit; its meaning follows the hit type."),
    row("exc1_aux2", "Hit 1 Shape 2", "Exciter 1", 1, "A second shaping amount for the first hit."),
    row("exc1_rev", "Hit 1 Reverse", "Exciter 1", 0, "Play a recorded first hit backwards (recorded hit only)."),
    row("exc2_type", "Hit 2", "Exciter 2", 0, "A second strike layered on the first — off by default."),
    row("exc2_tone", "Hit 2 Tone", "Exciter 2", 1, "Colour of the second hit, darker to brighter."),
    row("exc2_decay", "Hit 2 Length", "Exciter 2", 1, "How long the second hit lasts."),
    row("exc2_level", "Hit 2 Level", "Exciter 2", 1, "How loud the second hit sits under the body."),
    row("exc2_aux1", "Hit 2 Shape", "Exciter 2", 1,
        "Extra shaping for the second hit; its meaning follows the hit type."),
    row("exc2_aux2", "Hit 2 Shape 2", "Exciter 2", 1, "A second shaping amount for the second hit."),
    row("exc2_rev", "Hit 2 Reverse", "Exciter 2", 0, "Play a recorded second hit backwards (recorded hit only)."),
    row("bleed", "Bleed", "Bleed", 1,
        "How much of the raw hit you hear alongside the body — click-forward to pure body.", 0.1f, 0.2f),
    row("res_type", "Body", "Resonator", 0, "What rings after the hit — sine, shell, modal, metal, string and more."),
    row("res_tune", "Body Pitch", "Resonator", 1,
        "The body's pitch — where the drum sits, from a deep kick to a high tom."),
    row("res_decay", "Body Length", "Resonator", 1, "How long the body rings — a tight blip to a long tail.", 0.08f,
        0.15f),
    row("res_tone", "Body Tone", "Resonator", 1, "The body's colour or hold, darker to brighter, per body type.",
        0.08f, 0.2f),
    row("res_level", "Body Level", "Resonator", 1, "How loud the ringing body is."),
    row("res_aux1", "Body Shape", "Resonator", 1,
        "Extra body shaping — pitch sweep, inharmonicity or FM index, per type."),
    row("res_aux2", "Body Shape 2", "Resonator", 1,
        "A second body shaping amount, e.g. how fast the pitch sweep falls."),
    row("res_rev", "Body Reverse", "Resonator", 0,
        "Ring a recorded body backwards — a decaying take swells instead (recorded body only)."),
    row("dist_amt", "Drive", "Distortion", 1, "How hard the body is driven, clean to saturated.", 0.08f, 0.2f),
    row("dist_bias", "Drive Bias", "Distortion", 1, "Asymmetry in the drive — adds even harmonics for a warmer grit."),
    row("dist_fold", "Wavefold", "Distortion", 1, "Folds the waveform back on itself for a harsher, metallic edge."),
    row("dist_pos", "Drive Position", "Distortion", 0, "Where the drive sits — inside the body, or after the mix."),
    row("level", "Level", "Output", 1, "The drum's overall output level."),
    row("exc1_width", "Hit 1 Width", "Exciter 1", 1,
        "How far a noise first hit spreads across the stereo field; the body stays centred."),
    row("exc2_width", "Hit 2 Width", "Exciter 2", 1,
        "How far a noise second hit spreads across the stereo field; the body stays centred."),
};

// No row here gives life values, so for this machine "Add life" finds a depth only in the voice
// chain's room mix. The ids tune, attack, decay and level also occur in other machines' tables
// with their own wording: tune is in Hz here but in semitones for samples and grains. An id
// therefore has to be looked up together with its machine kind.
constexpr ParamHelp kVaHelp[] = {
    row("tune", "Tune", "Oscillators", 1, "Base pitch in Hz; the note scales it in chromatic mode."),
    row("wave1", "Osc 1 Wave", "Oscillators", 0, "Oscillator 1 shape — saw, pulse or triangle."),
    row("wave2", "Osc 2 Wave", "Oscillators", 0, "Oscillator 2 shape — saw, pulse or triangle."),
    row("detune", "Detune", "Oscillators", 1, "Pushes osc 2 off osc 1 — fatten, or open an interval."),
    row("cutoff", "Cutoff", "Filter", 1, "Filter cutoff — how much top end passes."),
    row("reso", "Resonance", "Filter", 1, "Filter resonance — a peak at the cutoff, up to near self-oscillation."),
    row("mode", "Filter Mode", "Filter", 0, "Filter type — low-pass, high-pass or band-pass."),
    row("env_amt", "Env → Cutoff", "Filter", 1, "How far the amp envelope opens the cutoff on each hit."),
    row("pitch_env", "Pitch Env", "Oscillators", 1, "A pitch blip or drop at the onset, in semitones."),
    row("attack", "Attack", "Envelope", 1, "How fast the amp fades in."),
    row("decay", "Decay", "Envelope", 1, "How fast the amp fades out."),
    row("level", "Level", "Output", 1, "The voice's overall output level."),
};

// Ids are matched exactly, capitals included, so fadeIn and fadeOut must stay spelled as they are.
// The tune row has a depth of 0.04 but a velocity amount of 0, so it is randomised without
// following velocity, while decay and lp get both. Slot, loop, reverse, normalize, slice and
// window_mode are choices or switches and carry macro 0.
constexpr ParamHelp kSampleHelp[] = {
    row("slot", "Sample", "Source", 0, "Which sample from the pool this voice plays."),
    row("tune", "Tune", "Source", 1, "Playback pitch, in semitones.", 0.04f, 0.0f),
    row("start", "Start", "Window", 1, "Where playback begins inside the sample."),
    row("end", "End", "Window", 1, "Where playback ends inside the sample."),
    row("loop", "Loop", "Window", 0, "Loop the window, or play it once."),
    row("reverse", "Reverse", "Window", 0, "Play the sample backwards."),
    row("attack", "Attack", "Envelope", 1, "How fast the amp fades in."),
    row("decay", "Decay", "Envelope", 1, "How fast the amp fades out; long plays to the end.", 0.06f, 0.1f),
    row("level", "Level", "Output", 1, "The voice's overall output level."),
    row("crush", "Bit Crush", "Lo-fi", 1, "Reduces bit depth for a dirtier, lo-fi grain."),
    row("srr", "Rate Reduce", "Lo-fi", 1, "Reduces the sample rate for a grittier, aliased edge."),
    row("normalize", "Normalize", "Source", 0, "Scale the sample up to full level automatically."),
    row("gain", "Gain", "Output", 1, "Manual level trim, in dB."),
    row("fadeIn", "Fade In", "Window", 1, "A fade at the window start, to soften the attack."),
    row("fadeOut", "Fade Out", "Window", 1, "A fade at the window end, to soften the release."),
    row("lp", "Tone", "Lo-fi", 1, "A low-pass that rolls off the top end — darker as you lower it.", 0.08f, 0.25f),
    row("slice", "Slice", "Window", 0, "Which slice of the sample this step plays."),
    row("window_mode", "Window Mode", "Window", 0, "Use the start/end window, or the slice table."),
};

// Seven ids are shared with the sample table, from slot to gain, but each machine keeps its own
// row because the text or section can differ: tune sits under Pitch here and under Source there.
// Of the life values, size gets both a depth and a velocity amount, while position and tune get a
// depth alone.
constexpr ParamHelp kGranularHelp[] = {
    row("slot", "Sample", "Grains", 0, "Which sample from the pool the grains read from."),
    row("size", "Grain Size", "Grains", 1, "Length of each grain — short clouds to long smears.", 0.06f, 0.15f),
    row("density", "Density", "Grains", 1, "How many grains fire per second, sparse to thick."),
    row("position", "Position", "Grains", 1, "Where in the sample the grains read from.", 0.05f, 0.0f),
    row("spray", "Spray", "Grains", 1, "Random scatter around the read position, to loosen the cloud."),
    row("tune", "Tune", "Pitch", 1, "Grain pitch, in semitones; the note adds more.", 0.04f, 0.0f),
    row("attack", "Attack", "Envelope", 1, "How fast the overall amp fades in."),
    row("decay", "Decay", "Envelope", 1, "How fast the overall amp fades out."),
    row("level", "Level", "Output", 1, "The voice's overall output level."),
    row("spread", "Pitch Spread", "Grains", 1, "Random per-grain pitch spread, for a chorused thickness."),
    row("normalize", "Normalize", "Grains", 0, "Scale the source up to full level automatically."),
    row("gain", "Gain", "Output", 1, "Manual level trim, in dB."),
};

// These rows are searched for every kind, but only after the machine's own table. An id added here
// must not repeat one from a machine's table, because the machine's row would hide it for that
// kind. Labels may repeat, since nothing is looked up by them: "Drive" names both dist_amt on the
// drum and fx_drive here. The room mix is the one row with a life depth.
constexpr ParamHelp kChainHelp[] = {
    row("ts_attack", "Transient Attack", "Transient", 1, "Emphasise or soften the initial attack of every hit."),
    row("ts_sustain", "Transient Sustain", "Transient", 1, "Bring up or duck the tail after the attack."),
    row("flt_cutoff", "Filter Cutoff", "Filter", 1, "Post-voice filter cutoff — how much top end passes."),
    row("flt_reso", "Filter Resonance", "Filter", 1, "A resonant peak at the filter cutoff."),
    row("flt_type", "Filter Mode", "Filter", 0, "Post-voice filter type — low-, high- or band-pass."),
    row("amp_attack", "Amp Attack", "Amp Envelope", 1, "Post-voice amp fade-in time."),
    row("amp_hold", "Amp Hold", "Amp Envelope", 1, "How long the amp holds before it decays."),
    row("amp_decay", "Amp Decay", "Amp Envelope", 1, "Post-voice amp fade-out time."),
    row("fx_drive", "Drive", "Drive & Crush", 1, "Overdrive the voice, clean to dirty."),
    row("fx_shape", "Drive Shape", "Drive & Crush", 0, "The drive curve — cubic, tanh or fold."),
    row("fx_crush", "Bit Crush", "Drive & Crush", 1, "Reduce bit depth for a lo-fi grain."),
    row("fx_srr", "Rate Reduce", "Drive & Crush", 1, "Reduce the sample rate for a gritty edge."),
    row("flt2_cutoff", "Filter 2 Cutoff", "Filter 2", 1, "A second post-voice filter's cutoff."),
    row("flt2_reso", "Filter 2 Resonance", "Filter 2", 1, "A resonant peak at the second filter's cutoff."),
    row("flt2_type", "Filter 2 Mode", "Filter 2", 0, "The second filter's type — low-, high- or band-pass."),
    row("amp_sync", "Amp Tempo Sync", "Amp Envelope", 0,
        "Take the amp attack/decay from musical divisions instead of seconds."),
    row("amp_atk_div", "Amp Attack Division", "Amp Envelope", 0, "Tempo-synced attack length, as a musical division."),
    row("amp_dec_div", "Amp Decay Division", "Amp Envelope", 0, "Tempo-synced decay length, as a musical division."),
    row("space_size", "Room Size", "Space", 1, "Size of the per-voice room, short to long."),
    row("space_mix", "Room Mix", "Space", 1, "How much room is blended in, dry to wet.", 0.05f, 0.0f),
    row("voice_rev", "Reverse", "Playback", 0,
        "Play the whole hit backwards, room included, so it swells into its transient."),
    row("space_damp", "Room Damping", "Space", 1, "How fast the room's top end fades."),
};

// The span views a constant table that lives as long as the program, so callers may keep pointers
// to its rows.
std::span<const ParamHelp> machineHelp(tm::MachineKind kind) noexcept {
  // There is no default label, which lets a compiler that checks enum switches point out a kind
  // added without a table.
  switch (kind) {
    case tm::MachineKind::Sample: return kSampleHelp;
    case tm::MachineKind::Va: return kVaHelp;
    case tm::MachineKind::Granular: return kGranularHelp;
    case tm::MachineKind::Drum: return kDrumHelp;
  }
  // A kind cast from a raw byte may match no case. The empty span then makes the machine search
  // find nothing, and the caller goes on to the chain's rows.
  return {};
}

// A linear search that returns the first match, so a second row with the same id in one table
// would never be reached. Each row needs a non-null id, since the comparison reads it as a string.
const ParamHelp* rowWithId(std::span<const ParamHelp> rows, std::string_view id) noexcept {
  // The loop variable must stay a reference: the function returns its address, and the address of
  // a copy would dangle as soon as the loop moved on.
  for (const ParamHelp& r : rows)
    if (id == r.id) return &r;
  return nullptr;
}

}  // namespace

// The result points into one of the static tables, so it needs no freeing and does not depend on
// the lifetime of the id passed in.
const ParamHelp* findParamHelp(tm::MachineKind kind, std::string_view id) noexcept {
  // No row has an empty id, so this only saves both searches.
  if (id.empty()) return nullptr;
  // The machine's table goes first so that its own wording wins. With "level", a drum gets the
  // drum's text and a granular voice gets the voice's, and neither search reaches the chain.
  if (const ParamHelp* r = rowWithId(machineHelp(kind), id)) return r;
  // An id such as "space_mix" is in no machine table, so it falls through to here and gives the
  // same row for each kind.
  return rowWithId(kChainHelp, id);
}

// Turns a machine byte and a parameter position into a help row by way of the catalogue: the
// position gives the id, and the id finds the row. Null means the position is out of range, has no
// parameter, or has one that no table names, so callers must test the result.
const ParamHelp* BenchController::paramHelp(std::uint8_t machineKind, std::uint32_t index) noexcept {
  // Checked while the index is still unsigned. A value such as 4294967295 would turn into a
  // negative int in the cast below.
  if (index >= tm::kSoundParamCount) return nullptr;
  const auto kind = static_cast<tm::MachineKind>(machineKind);
  const tm::ParamInfo info = tm::paramInfoAt(kind, static_cast<int>(index));
  // A position without a parameter has a null id, and building a string_view from a null pointer
  // is undefined, so this test must come before the lookup.
  if (info.id == nullptr) return nullptr;
  return findParamHelp(kind, info.id);
}

}  // namespace tavi
