/*
 * Holds the nine factory kits as one constant table, along with two small functions that add what
 * no row carries: an LFO on one voice and retriggers on two steps. A kit entry names its voices,
 * their patterns and their parameter values, and its last field is either one of those functions
 * or null. The functions change a Part in place and find their voice by number, so they need a
 * Part already filled from the same kit. Parameters are named by string id, so a misspelt id is
 * not a type error, and the order of voices inside a kit carries meaning.
 */
#include "documents/kits/builtin_kit_table.h"

#include <cstdint>

#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

// The kind of a voice goes with the parameter ids its row can use. Drum rows build their sound
// from the exc1_, exc2_ and res_ ids and leave the last list empty, as they play no samples. The
// first seven kits consist of drum voices only. The same constant is handed to paramIndexById in
// addAcidSweep, so a voice changed to the other kind there needs its lookup changed as well.
constexpr MachineKind kDrum = MachineKind::Drum;
// Sample rows have no exciter or body ids; they shape a recording with gain, decay and lp, and
// share level, ts_attack and fx_drive with the drum rows. Their last list holds the velocity
// layers as pairs of a sample number and a limit. The limits rise within each row and end at 127,
// so no velocity at the top is left without a layer. The Modern Acoustic kick has 50, 95 and 127,
// so a hit at velocity 60 is past the first limit and falls in the second layer, sample 1. Keep
// the pairs in rising order when adding one.
constexpr MachineKind kSample = MachineKind::Sample;

// Drum stage types by their place in the exciter and body tables.
constexpr float kExcNone = 0, kExcClick = 1, kExcKnock = 2, kExcBpNoise = 3, kExcClap = 5, kExcHpNoise = 6;
// These are floats because they stand in the same id and value lists as levels and times. The
// number itself is what a row stores, so it has to match the body's place in the table it points
// into; the step from 3 to 5 is deliberate in that sense and must not be closed up. A row with
// kBodyNone also sets res_level to 0 throughout the table, and a new voice without a body should
// do the same. The exciter constants work alike and serve both exc1_type and exc2_type.
constexpr float kBodyNone = 0, kBodySine = 1, kBodyShell = 2, kBodyModal = 3, kBodyMetal = 5, kBodyString = 6,
                kBodyFm = 7, kBodyWave = 8;
// Drive curves of the voice chain.
constexpr float kShapeCubic = 0, kShapeTanh = 1, kShapeFold = 2;

// The acid line breathes: a slow free-running sine opens and closes its filter.
void addAcidSweep(Part& part) {
  // Counted from zero through the voices of the Acid Bass and Drums kit: Kick 0, Snare 1, Closed
  // Hat 2, Acid 3. Nothing ties this number to the name, so putting a voice ahead of Acid or
  // swapping the order would move the sweep to a different sound without any compile error. Change
  // the two together.
  constexpr int kAcidTrack = 3;
  // A reference, so the assignments below go straight into the part. Only the first LFO slot of
  // this one track is written; its other slots and the other tracks keep what they had.
  TrackLfo& lfo = part.tracks[kAcidTrack].lfos[0];
  // Every field that shapes the sweep is set here by hand instead of relying on what the slot held
  // before, so the result does not depend on the state of the part.
  lfo.on = 1;
  // The destination is stored as an index and not as an id, and it is looked up by name so that it
  // follows the catalogue if parameters are added or moved. The lookup takes the kind too, which
  // must be that of the Acid voice, a drum. The index is narrowed to eight bits without a check
  // and so has to stay within 0 to 255; 256 would be stored as 0 and point at another parameter.
  // The Acid row sets the same parameter to 500 with a resonance of 0.85, which is why moving it
  // is so audible.
  lfo.dest = static_cast<std::uint8_t>(paramIndexById(kDrum, "flt_cutoff"));
  // This is the free rate, the one that counts while sync is 0. The sweep therefore keeps its own
  // pace and does not speed up or slow down when the part's tempo is changed from the kit's 128.
  lfo.rate = 0.5f;
  // Shape 0 is the sine, which turns around smoothly at both ends and so opens and closes the
  // filter without a jump.
  lfo.shape = 0;
  lfo.depth = 0.4f;
  // Leaves the LFO running across notes. The Acid pattern has a hit on every second step, eight in
  // all, so an LFO that started over with each note would repeat the same short opening piece of
  // its curve eight times per pattern, and the slow movement from bar to bar would be lost.
  lfo.trig = 0;
  // Goes together with rate above: turning sync on would tie the sweep to the tempo and hand its
  // speed over to rateDiv, so it would no longer drift against the pattern.
  lfo.sync = 0;
  // Has no say in the speed while sync is 0, but gives the slot a definite division should sync be
  // switched on later.
  lfo.rateDiv = 5;
}

// Two stuttering tick rolls that make the glitch.
void addGlitchRolls(Part& part) {
  // Also counted from zero: in the IDM Glitch kit Kick is 0, Snare is 1 and Ticks is 2. As with
  // the acid track, the number has to follow any change in the order of that kit's voices, or the
  // rolls end up on another drum.
  constexpr int kTicksTrack = 2;
  // Step 6 is the seventh character of the Ticks pattern "x-xoo-x-xo-xo-xo", an x. Only the
  // retrigger fields are written here and the step is not switched on, so the roll relies on the
  // pattern having set it. If the pattern is edited so that this place becomes a dash, move the
  // roll to a step that still has a hit. The step after it is a rest, which leaves the roll
  // standing clear.
  Step& triplet = part.tracks[kTicksTrack].steps[6];
  // The count and the spacing belong together: 3 times 8 ticks makes 24, the same span as the
  // second roll below. Changing one without the other makes the roll longer or shorter, not just
  // denser.
  triplet.retrigCount = 3;
  triplet.rateTicks = 8;
  // Step 14 is the fifteenth character of the same pattern, again an x, so this roll also lands on
  // a set step. Unlike the first one it is followed directly by another hit, the o on step 15, and
  // the two together fill the end of the pattern before it comes round again.
  Step& roll = part.tracks[kTicksTrack].steps[14];
  // One hit more than the first roll, so the two stutters do not sound alike.
  roll.retrigCount = 4;
  // With 4 hits the spacing drops to 6 ticks, and 4 times 6 is again 24. The second roll thus
  // takes the same span as the first but runs faster, by 8 to 6.
  roll.rateTicks = 6;
}

}  // namespace

// The array takes its size from kFactoryKitCount: one entry too many fails to compile, but one too
// few leaves an empty kit at the end, so change both together. Patterns are sixteen characters, a
// dash being a rest; a null pattern gives a voice no hits, as with Stab in the first kit. The
// number pairs near the end of a kit start with a voice's position from zero, so {1, 0.25f} in
// Crushed Techno means the Clap, and reordering voices means renumbering them. IDM Glitch leaves
// that list empty and sets space_ values on single voices instead.
const std::array<FactoryKit, kFactoryKitCount> factoryKits = {{
    // Four-to-the-floor through bit reduction: every voice loses resolution,
    // the kick is driven into its own body.
    {"Crushed Techno", {"techno", "crushed"}, 132, 50,
     {
         {"Kick", kDrum, 0.8f, 0.0f, false, "X---X---X---X---",
          {{"exc1_type", kExcNone}, {"res_type", kBodySine}, {"res_tune", 50}, {"res_decay", 0.45f},
           {"res_tone", 0.2f}, {"res_level", 1}, {"res_aux1", 0.5f}, {"res_aux2", 0.08f}, {"dist_amt", 0.5f},
           {"fx_crush", 10}, {"level", 0.9f}},
          {}},
         {"Clap", kDrum, 1.0f, 0.05f, false, "----X-------X---",
          {{"exc1_type", kExcClap}, {"exc1_tone", 0.35f}, {"exc1_decay", 0.25f}, {"exc1_level", 1},
           {"exc1_aux1", 0.2f}, {"res_type", kBodyNone}, {"res_level", 0}, {"fx_crush", 8}, {"fx_srr", 0.3f},
           {"level", 1}},
          {}},
         {"Hats", kDrum, 0.8f, 0.25f, false, "--x---x---x---x-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.6f}, {"exc1_decay", 0.04f}, {"exc1_level", 1},
           {"exc1_aux1", 1}, {"exc1_aux2", 0.2f}, {"res_type", kBodyNone}, {"res_level", 0}, {"fx_crush", 7},
           {"level", 1}},
          {}},
         {"Reese", kDrum, 0.5f, -0.05f, true, "X-------x-------",
          {{"exc1_type", kExcNone}, {"res_type", kBodyWave}, {"res_tune", 55}, {"res_decay", 0.9f},
           {"res_tone", 0.667f}, {"res_aux1", 0}, {"res_aux2", 0.02f}, {"flt_cutoff", 900}, {"flt_reso", 0.08f},
           {"fx_drive", 3}, {"fx_shape", kShapeTanh}, {"fx_crush", 9}, {"level", 0.8f}},
          {}},
         {"Stab", kDrum, 0.75f, -0.2f, true, nullptr,
          {{"exc1_type", kExcNone}, {"res_type", kBodyWave}, {"res_tune", 220}, {"res_decay", 0.25f},
           {"res_tone", 1}, {"res_aux1", 0.5f}, {"res_aux2", 0.05f}, {"flt_cutoff", 2500}, {"flt_reso", 0.5f},
           {"fx_crush", 6}, {"fx_srr", 0.4f}, {"level", 0.55f}},
          {}},
         {"Cowbell", kDrum, 0.6f, 0.3f, true, "------x-------x-",
          {{"exc1_type", kExcNone}, {"res_type", kBodyModal}, {"res_tune", 400}, {"res_decay", 0.12f},
           {"res_tone", 0.3f}, {"res_aux1", 0.5f}, {"fx_crush", 8}, {"level", 0.8f}},
          {}},
     },
     -0.105f, 0.45f, 0.45f, 0.6f, 0.35f,
     {{1, 0.25f}, {2, 0.06f}, {3, 0.05f}, {4, 0.2f}, {5, 0.1f}},
     nullptr},

    {"Acid Bass and Drums", {"acid", "303"}, 128, 50,
     {
         {"Kick", kDrum, 1.0f, 0.0f, false, "X---X---X---X---",
          {{"exc1_tone", 1}, {"exc1_level", 0.25f}, {"res_tune", 60}, {"res_decay", 0.22f}, {"res_level", 1},
           {"res_aux1", 0.33333334f}, {"res_aux2", 0.05063291f}},
          {}},
         {"Snare", kDrum, 0.8f, 0.06f, false, "----X-------X---",
          {{"exc1_type", kExcBpNoise}, {"exc1_tone", 0.3220339f}, {"exc1_decay", 0.18f}, {"exc1_level", 1},
           {"exc1_aux1", 0.073684216f}, {"exc1_aux2", 0.4f}, {"bleed", 0.7416f}, {"res_type", kBodyShell},
           {"res_tune", 190}, {"res_decay", 0.18f}, {"res_tone", 0.5f}, {"res_level", 0.6708f}, {"res_aux1", 0.5f},
           {"res_aux2", 0.17241378f}, {"level", 0.8f}},
          {}},
         {"Closed Hat", kDrum, 0.55f, 0.3f, false, "x-x-x-x-x-x-x-x-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.49438202f}, {"exc1_decay", 0.04f}, {"exc1_level", 0.7f},
           {"exc1_aux1", 1}, {"exc1_aux2", 0.1f}, {"res_type", kBodyNone}, {"res_level", 0}, {"level", 0.8f}},
          {}},
         // Fed in low: the resonant filter after the drive rings far past the
         // wave's own peak.
         {"Acid", kDrum, 0.85f, -0.05f, true, "X-x-o-x-X-x-o-x-",
          {{"exc1_type", kExcNone}, {"res_type", kBodyWave}, {"res_decay", 0.3f}, {"res_tone", 0.667f},
           {"res_aux1", 0}, {"res_aux2", 0}, {"flt_cutoff", 500}, {"flt_reso", 0.85f}, {"fx_drive", 4},
           {"fx_shape", kShapeTanh}, {"level", 0.16f}},
          {}},
         {"Open Hat", kDrum, 0.45f, -0.3f, false, "--------------x-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.49438202f}, {"exc1_decay", 0.4f}, {"exc1_level", 0.7f},
           {"exc1_aux2", 0.1f}, {"res_type", kBodyNone}, {"res_level", 0}, {"level", 0.8f}},
          {}},
         {"Clap", kDrum, 0.65f, 0.1f, false, "------------X---",
          {{"exc1_type", kExcClap}, {"exc1_tone", 0.18181819f}, {"exc1_decay", 0.3f}, {"exc1_level", 0.8f},
           {"exc1_aux1", 0.14285715f}, {"res_type", kBodyNone}, {"res_level", 0}, {"level", 0.85f}},
          {}},
     },
     -0.145f, 0.35f, 0.35f, 0.65f, 0.28f,
     {{1, 0.18f}, {2, 0.06f}, {3, 0.1f}, {4, 0.1f}, {5, 0.2f}},
     addAcidSweep},

    // Dusty and behind the beat: everything through a closed low-pass and a
    // few lost bits, a plucked string for the bass.
    {"Lo-fi Hip-hop", {"lofi", "hiphop"}, 84, 58,
     {
         {"Kick", kDrum, 1.0f, 0.0f, false, "X-----x---X-----",
          {{"exc1_type", kExcNone}, {"res_type", kBodySine}, {"res_tune", 52}, {"res_decay", 0.5f},
           {"res_tone", 0.1f}, {"res_level", 1}, {"res_aux1", 0.35f}, {"res_aux2", 0.1f}, {"flt_cutoff", 4000},
           {"fx_crush", 12}, {"level", 0.9f}},
          {}},
         {"Snare", kDrum, 1.0f, 0.04f, false, "----X-------X---",
          {{"exc1_type", kExcBpNoise}, {"exc1_tone", 0.25f}, {"exc1_decay", 0.15f}, {"exc1_level", 0.8f},
           {"exc1_aux1", 0.15f}, {"exc1_aux2", 0.3f}, {"bleed", 0.6f}, {"res_type", kBodyShell},
           {"res_tune", 170}, {"res_decay", 0.2f}, {"res_tone", 0.4f}, {"res_level", 0.6f}, {"res_aux1", 0.4f},
           {"res_aux2", 0.15f}, {"flt_cutoff", 6000}, {"fx_crush", 11}, {"level", 0.9f}},
          {}},
         {"Hats", kDrum, 0.7f, 0.3f, false, "x-o-x-o-x-o-x-o-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.3f}, {"exc1_decay", 0.05f}, {"exc1_level", 1},
           {"exc1_aux1", 0}, {"exc1_aux2", 0.1f}, {"res_type", kBodyNone}, {"res_level", 0},
           {"flt_cutoff", 9000}, {"fx_crush", 10}, {"level", 0.9f}},
          {}},
         {"Keys", kDrum, 0.6f, -0.15f, true, "X-------o-------",
          {{"exc1_type", kExcNone}, {"res_type", kBodyWave}, {"res_tune", 261.6f}, {"res_decay", 1.2f},
           {"res_tone", 0.2f}, {"res_aux1", 0}, {"res_aux2", 0.01f}, {"flt_cutoff", 2200}, {"fx_crush", 12},
           {"fx_srr", 0.2f}, {"level", 0.7f}},
          {}},
         {"Bass", kDrum, 0.9f, -0.05f, true, "X-----x---X---o-",
          {{"exc1_type", kExcClick}, {"exc1_tone", 0.3f}, {"exc1_decay", 0.08f}, {"exc1_level", 1},
           {"bleed", 0.3f}, {"res_type", kBodyString}, {"res_tune", 55}, {"res_decay", 0.9f}, {"res_tone", 0.3f},
           {"res_level", 1}, {"flt_cutoff", 2000}, {"level", 1}},
          {}},
         {"Bell", kDrum, 0.45f, 0.2f, true, "----------x-----",
          {{"exc1_type", kExcNone}, {"res_type", kBodyModal}, {"res_tune", 330}, {"res_decay", 1.0f},
           {"res_tone", 0.6f}, {"res_aux1", 0.3f}, {"flt_cutoff", 5000}, {"level", 0.7f}},
          {}},
     },
     0.0f, 0.5f, 0.45f, 0.78f, 0.3f,
     {{1, 0.15f}, {2, 0.08f}, {3, 0.15f}, {4, 0.05f}, {5, 0.15f}},
     nullptr},

    // Loud and fast: a folded, distorted kick under hoover stabs and a
    // detuned pulse reese.
    {"Hard Rave", {"rave", "hardcore"}, 150, 50,
     {
         {"Kick", kDrum, 0.85f, 0.0f, false, "X---X---X---X---",
          {{"exc1_type", kExcNone}, {"res_type", kBodySine}, {"res_tune", 48}, {"res_decay", 0.4f},
           {"res_tone", 0.1f}, {"res_level", 1}, {"res_aux1", 0.7f}, {"res_aux2", 0.06f}, {"dist_amt", 0.85f},
           {"dist_fold", 0.2f}, {"level", 0.95f}},
          {}},
         {"Stab", kDrum, 0.46f, -0.2f, true, "----X-------X---",
          {{"exc1_type", kExcNone}, {"res_type", kBodyWave}, {"res_tune", 196}, {"res_decay", 0.35f},
           {"res_tone", 0.667f}, {"res_aux1", 1}, {"res_aux2", 0.1f}, {"flt_cutoff", 3500}, {"flt_reso", 0.05f},
           {"fx_drive", 3}, {"fx_shape", kShapeTanh}, {"level", 0.75f}},
          {}},
         {"Hats", kDrum, 0.85f, 0.25f, false, "--x---x---x---x-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.6f}, {"exc1_decay", 0.035f}, {"exc1_level", 1},
           {"exc1_aux1", 1}, {"exc1_aux2", 0.2f}, {"res_type", kBodyNone}, {"res_level", 0}, {"level", 1}},
          {}},
         {"Reese", kDrum, 0.46f, 0.0f, true, "X-------X-------",
          {{"exc1_type", kExcNone}, {"res_type", kBodyWave}, {"res_tune", 41}, {"res_decay", 1.0f},
           {"res_tone", 0.667f}, {"res_aux1", 0}, {"res_aux2", 0.03f}, {"flt_cutoff", 700}, {"flt_reso", 0.05f},
           {"fx_drive", 6}, {"fx_shape", kShapeTanh}, {"level", 0.8f}},
          {}},
         {"Clap", kDrum, 0.5f, 0.05f, false, "------------X---",
          {{"exc1_type", kExcClap}, {"exc1_tone", 0.45f}, {"exc1_decay", 0.25f}, {"exc1_level", 0.9f},
           {"exc1_aux1", 0.15f}, {"res_type", kBodyNone}, {"res_level", 0}, {"fx_drive", 3},
           {"fx_shape", kShapeCubic}, {"level", 0.85f}},
          {}},
         {"Lead", kDrum, 0.42f, 0.15f, true, "--------x---x-x-",
          {{"exc1_type", kExcNone}, {"res_type", kBodyWave}, {"res_tune", 220}, {"res_decay", 0.3f},
           {"res_tone", 1}, {"res_aux1", 0.5f}, {"res_aux2", 0.08f}, {"flt_cutoff", 4000}, {"flt_reso", 0},
           {"fx_drive", 2}, {"fx_shape", kShapeFold}, {"level", 0.7f}},
          {}},
     },
     -0.23f, 0.5f, 0.5f, 0.45f, 0.32f,
     {{1, 0.1f}, {2, 0.06f}, {3, 0.05f}, {4, 0.2f}, {5, 0.1f}},
     nullptr},

    // A layered kick with a knock and a click on top, a two-noise snare
    // whose second band gives the crack, and a round sine bass.
    {"Punch House", {"house", "punch"}, 124, 50,
     {
         {"Kick", kDrum, 1.0f, 0.0f, false, "X---X---X---X---",
          {{"exc1_type", kExcKnock}, {"exc1_tone", 0.3f}, {"exc1_decay", 0.02f}, {"exc1_level", 0.6f},
           {"exc1_aux1", 0.5f}, {"exc1_aux2", 0.5f}, {"exc2_type", kExcClick}, {"exc2_tone", 0.8f},
           {"exc2_decay", 0.002f}, {"exc2_level", 0.5f}, {"res_type", kBodySine}, {"res_tune", 54},
           {"res_decay", 0.38f}, {"res_tone", 0.15f}, {"res_level", 1}, {"res_aux1", 0.55f}, {"res_aux2", 0.1f},
           {"ts_attack", 0.25f}, {"dist_amt", 0.3f}, {"level", 0.6f}},
          {}},
         {"Snare", kDrum, 0.9f, 0.04f, false, "----o-------o---",
          {{"exc1_type", kExcBpNoise}, {"exc1_tone", 0.3f}, {"exc1_decay", 0.16f}, {"exc1_level", 0.7f},
           {"exc1_aux1", 0.2f}, {"exc1_aux2", 0.4f}, {"exc2_type", kExcBpNoise}, {"exc2_tone", 0.58f},
           {"exc2_decay", 0.06f}, {"exc2_level", 0.5f}, {"exc2_aux1", 0.3f}, {"bleed", 0.7f},
           {"res_type", kBodyShell}, {"res_tune", 185}, {"res_decay", 0.2f}, {"res_tone", 0.5f},
           {"res_level", 0.65f}, {"res_aux1", 0.5f}, {"res_aux2", 0.2f}, {"level", 0.8f}},
          {}},
         {"Clap", kDrum, 1.0f, -0.06f, false, "----X-------X---",
          {{"exc1_type", kExcClap}, {"exc1_tone", 0.4f}, {"exc1_decay", 0.28f}, {"exc1_level", 1},
           {"exc1_aux1", 0.25f}, {"res_type", kBodyNone}, {"res_level", 0}, {"level", 1}},
          {}},
         {"Hats", kDrum, 0.9f, 0.3f, false, "x-x-x-x-x-x-x-x-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.45f}, {"exc1_decay", 0.04f}, {"exc1_level", 1},
           {"exc1_aux1", 0.5f}, {"exc1_aux2", 0.15f}, {"res_type", kBodyNone}, {"res_level", 0},
           {"level", 1}},
          {}},
         {"Open Hat", kDrum, 0.7f, -0.28f, false, "--x---x---x---x-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.45f}, {"exc1_decay", 0.3f}, {"exc1_level", 0.9f},
           {"exc1_aux1", 0.5f}, {"exc1_aux2", 0.15f}, {"res_type", kBodyNone}, {"res_level", 0},
           {"level", 0.9f}},
          {}},
         {"Bass", kDrum, 0.6f, 0.0f, true, "X-x---x-X-x---x-",
          {{"exc1_type", kExcNone}, {"res_type", kBodySine}, {"res_tune", 55}, {"res_decay", 0.3f},
           {"res_tone", 0}, {"res_aux1", 0.1f}, {"res_aux2", 0.05f}, {"dist_amt", 0.35f}, {"flt_cutoff", 1200},
           {"level", 0.85f}},
          {}},
     },
     0.0f, 0.4f, 0.4f, 0.6f, 0.3f,
     {{1, 0.22f}, {2, 0.24f}, {3, 0.06f}, {4, 0.12f}, {5, 0.05f}},
     nullptr},

    // Clicks, FM blips and metal shards; each wet voice has its own small
    // room instead of a shared one.
    {"IDM Glitch", {"idm", "glitch"}, 150, 50,
     {
         {"Kick", kDrum, 1.0f, 0.0f, false, "X--x------X--o--",
          {{"exc1_type", kExcClick}, {"exc1_tone", 0.9f}, {"exc1_decay", 0.0015f}, {"exc1_level", 0.6f},
           {"exc2_type", kExcKnock}, {"exc2_tone", 0.2f}, {"exc2_decay", 0.03f}, {"exc2_level", 0.5f},
           {"exc2_aux1", 0.8f}, {"exc2_aux2", 0.7f}, {"res_type", kBodySine}, {"res_tune", 58},
           {"res_decay", 0.25f}, {"res_tone", 0}, {"res_level", 1}, {"res_aux1", 0.75f}, {"res_aux2", 0.03f},
           {"fx_crush", 8}, {"level", 0.7f}},
          {}},
         {"Snare", kDrum, 0.65f, 0.1f, false, "----X-----o--X--",
          {{"exc1_type", kExcBpNoise}, {"exc1_tone", 0.45f}, {"exc1_decay", 0.1f}, {"exc1_level", 0.7f},
           {"exc1_aux1", 0.4f}, {"exc1_aux2", 0.5f}, {"exc2_type", kExcClick}, {"exc2_tone", 1},
           {"exc2_decay", 0.001f}, {"exc2_level", 0.6f}, {"bleed", 0.8f}, {"res_type", kBodyFm},
           {"res_tune", 210}, {"res_decay", 0.15f}, {"res_tone", 0.5f}, {"res_level", 0.6f}, {"res_aux1", 0.63f},
           {"res_aux2", 0.05f}, {"space_size", 0.3f}, {"space_mix", 0.16f}, {"space_damp", 0.3f},
           {"level", 0.8f}},
          {}},
         {"Ticks", kDrum, 0.7f, -0.35f, false, "x-xoo-x-xo-xo-xo",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.6f}, {"exc1_decay", 0.012f}, {"exc1_level", 1},
           {"exc1_aux1", 1}, {"exc1_aux2", 0.6f}, {"exc2_type", kExcClick}, {"exc2_tone", 1},
           {"exc2_decay", 0.0008f}, {"exc2_level", 0.8f}, {"res_type", kBodyNone}, {"res_level", 0},
           {"fx_srr", 0.5f}, {"level", 1}},
          {}},
         {"Bleep", kDrum, 0.5f, 0.3f, true, "--x----x---o---x",
          {{"exc1_type", kExcClick}, {"exc1_tone", 0.6f}, {"exc1_decay", 0.002f}, {"exc1_level", 0.3f},
           {"bleed", 0.5f}, {"res_type", kBodyFm}, {"res_tune", 392}, {"res_decay", 0.12f}, {"res_tone", 0.3f},
           {"res_level", 0.8f}, {"res_aux1", 0.3f}, {"res_aux2", 0.2f}, {"space_size", 0.45f},
           {"space_mix", 0.2f}, {"space_damp", 0.35f}, {"level", 0.7f}},
          {}},
         {"Shard", kDrum, 0.7f, -0.2f, false, "------x-------x-",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.75f}, {"exc1_decay", 0.02f}, {"exc1_level", 0.8f},
           {"exc1_aux1", 0}, {"exc1_aux2", 0.3f}, {"bleed", 0.7f}, {"res_type", kBodyMetal}, {"res_tune", 320},
           {"res_decay", 0.18f}, {"res_tone", 0.6f}, {"res_level", 0.9f}, {"res_aux1", 0.3f}, {"fx_crush", 6},
           {"fx_srr", 0.6f}, {"space_size", 0.5f}, {"space_mix", 0.22f}, {"space_damp", 0.25f},
           {"level", 1}},
          {}},
         {"Sub", kDrum, 0.65f, 0.0f, true, "------X--------x",
          {{"exc1_type", kExcNone}, {"res_type", kBodySine}, {"res_tune", 45}, {"res_decay", 0.6f},
           {"res_tone", 0}, {"res_level", 1}, {"res_aux1", 0.05f}, {"res_aux2", 0.1f}, {"level", 0.85f}},
          {}},
     },
     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {}, addGlitchRolls},

    // Trap: a long distorted 808 doubling the kick, rolling hats and a bell.
    {"Layered Trap", {"trap", "layered"}, 140, 50,
     {
         {"Kick", kDrum, 0.85f, 0.0f, false, "X-------X---X---",
          {{"exc1_type", kExcKnock}, {"exc1_tone", 0.25f}, {"exc1_decay", 0.03f}, {"exc1_level", 0.6f},
           {"exc1_aux1", 0.6f}, {"exc1_aux2", 0.6f}, {"exc2_type", kExcHpNoise}, {"exc2_tone", 0.8f},
           {"exc2_decay", 0.008f}, {"exc2_level", 0.3f}, {"exc2_aux2", 0.1f}, {"res_type", kBodySine},
           {"res_tune", 50}, {"res_decay", 0.3f}, {"res_tone", 0.1f}, {"res_level", 1}, {"res_aux1", 0.6f},
           {"res_aux2", 0.08f}, {"dist_amt", 0.3f}, {"level", 0.7f}},
          {}},
         {"Snare", kDrum, 0.85f, 0.03f, false, "----X-------X---",
          {{"exc1_type", kExcBpNoise}, {"exc1_tone", 0.35f}, {"exc1_decay", 0.14f}, {"exc1_level", 0.65f},
           {"exc1_aux1", 0.2f}, {"exc1_aux2", 0.4f}, {"exc2_type", kExcClap}, {"exc2_tone", 0.45f},
           {"exc2_decay", 0.25f}, {"exc2_level", 0.6f}, {"exc2_aux1", 0.2f}, {"bleed", 0.75f},
           {"res_type", kBodyShell}, {"res_tune", 200}, {"res_decay", 0.16f}, {"res_tone", 0.5f},
           {"res_level", 0.55f}, {"res_aux1", 0.5f}, {"res_aux2", 0.15f}, {"level", 0.8f}},
          {}},
         {"Hats", kDrum, 0.6f, 0.28f, false, "x-x-x-xxx-x-x-xx",
          {{"exc1_type", kExcHpNoise}, {"exc1_tone", 0.6f}, {"exc1_decay", 0.025f}, {"exc1_level", 1},
           {"exc1_aux1", 1}, {"exc1_aux2", 0.25f}, {"res_type", kBodyNone}, {"res_level", 0}, {"level", 1}},
          {}},
         {"Bell", kDrum, 0.35f, -0.25f, true, "--------x-------",
          {{"exc1_type", kExcNone}, {"res_type", kBodyModal}, {"res_tune", 392}, {"res_decay", 1.4f},
           {"res_tone", 0.7f}, {"res_aux1", 0.2f}, {"level", 0.65f}},
          {}},
         {"808", kDrum, 0.65f, 0.0f, true, "X-------X---X---",
          {{"exc1_type", kExcNone}, {"res_type", kBodySine}, {"res_tune", 44}, {"res_decay", 1.6f},
           {"res_tone", 0.2f}, {"res_level", 1}, {"res_aux1", 0.15f}, {"res_aux2", 0.2f}, {"dist_amt", 0.45f},
           {"level", 0.9f}},
          {}},
     },
     -0.04f, 0.6f, 0.55f, 0.6f, 0.32f,
     {{1, 0.24f}, {2, 0.06f}, {3, 0.3f}},
     nullptr},

    // Recorded kit with several velocity layers per drum; a little transient
    // lift on kick and snare keeps it modern.
    {"Modern Acoustic", {"acoustic", "rock"}, 96, 50,
     {
         {"Kick", kSample, 1.0f, 0.0f, false, "X--x--X---X-x---",
          {{"gain", 4}, {"ts_attack", 0.15f}, {"level", 0.9f}},
          {{0, 50}, {1, 95}, {2, 127}}},
         {"Snare", kSample, 0.85f, 0.05f, false, "--o-X-o-o-o-X-o-",
          {{"gain", 4}, {"ts_attack", 0.2f}, {"level", 0.9f}},
          {{5, 25}, {6, 70}, {7, 105}, {8, 127}}},
         {"Closed Hat", kSample, 0.6f, 0.3f, false, "X-o-x-o-X-o-x-o-",
          {{"decay", 0.6f}, {"gain", 6}, {"level", 1}},
          {{18, 70}, {19, 127}}},
         {"Open Hat", kSample, 0.5f, 0.32f, false, nullptr,
          {{"gain", 8}, {"level", 0.85f}},
          {{20, 60}, {21, 100}, {22, 127}}},
         {"Hi Tom", kSample, 0.7f, -0.2f, false, "-------------x--",
          {{"gain", 4}, {"level", 0.9f}},
          {{12, 55}, {13, 100}, {14, 127}}},
         {"Lo Tom", kSample, 0.75f, -0.35f, false, "---------------x",
          {{"gain", 4}, {"level", 0.9f}},
          {{15, 45}, {16, 95}, {17, 127}}},
         {"Ride", kSample, 0.5f, -0.3f, false, nullptr,
          {{"gain", 4}, {"level", 0.85f}},
          {{24, 90}, {25, 127}}},
         {"Crash", kSample, 0.55f, 0.35f, false, "X---------------",
          {{"level", 0.85f}},
          {{27, 80}, {28, 127}}},
     },
     0.0f, 0.55f, 0.45f, 0.5f, 0.35f,
     {{0, 0.04f}, {1, 0.22f}, {2, 0.06f}, {3, 0.12f}, {4, 0.16f}, {5, 0.18f}, {6, 0.24f}, {7, 0.3f}},
     nullptr},

    // A warm seventies kit: cymbals rolled off, kick and snare gently
    // saturated as if through tape.
    {"70s Rock", {"acoustic", "70s", "rock"}, 112, 50,
     {
         {"Kick", kSample, 1.0f, 0.0f, false, "X---------X-----",
          {{"gain", 3}, {"fx_drive", 1.5f}, {"level", 0.9f}},
          {{3, 70}, {4, 127}}},
         {"Snare", kSample, 0.85f, 0.08f, false, "----X-------X---",
          {{"gain", 3}, {"fx_drive", 1.4f}, {"level", 0.9f}},
          {{10, 70}, {11, 127}}},
         {"Closed Hat", kSample, 0.55f, 0.35f, false, "x-x-x-x-x-x-x-x-",
          {{"gain", 10}, {"lp", 9000}, {"level", 1}},
          {{18, 70}, {19, 127}}},
         {"Open Hat", kSample, 0.5f, 0.35f, false, nullptr,
          {{"gain", 10}, {"lp", 9000}, {"level", 0.85f}},
          {{20, 70}, {21, 127}}},
         {"Hi Tom", kSample, 0.7f, -0.25f, false, nullptr,
          {{"gain", 3}, {"level", 0.9f}},
          {{12, 55}, {13, 100}, {14, 127}}},
         {"Lo Tom", kSample, 0.75f, -0.4f, false, "--------------x-",
          {{"gain", 3}, {"level", 0.9f}},
          {{15, 45}, {16, 95}, {17, 127}}},
         {"Ride", kSample, 0.45f, -0.35f, false, nullptr,
          {{"gain", 3}, {"lp", 10000}, {"level", 0.85f}},
          {{24, 90}, {25, 127}}},
         {"Crash", kSample, 0.5f, 0.4f, false, "X---------------",
          {{"gain", 3}, {"lp", 10000}, {"level", 0.85f}},
          {{27, 80}, {28, 127}}},
     },
     0.0f, 0.4f, 0.3f, 0.72f, 0.25f,
     {{0, 0.02f}, {1, 0.12f}, {2, 0.04f}, {3, 0.08f}, {4, 0.1f}, {5, 0.12f}, {6, 0.14f}, {7, 0.18f}},
     nullptr},
}};

}  // namespace tavi::tm
