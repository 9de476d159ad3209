/*
 * Holds the tables of factory sounds and their credits, and derives from a table row the strings
 * that name a sound. The file name is the root of each key: factoryKeyOf puts in a layer suffix
 * when one is asked for, then drops the extension. factoryRefFor adds a fixed prefix to such a
 * key, and parseFactoryRef takes it off again. The functions share no changing state, so they can
 * be called in any order.
 */
#include "engine/factory/factory_samples.h"

#include <cstdio>

namespace tavi::tm {

// Row order matters, because the loaders address sounds by row number: loadFactorySamples takes
// rows 0 to 32 as whole files, and loadFactoryLayer accepts rows from 33 on. A new whole sample
// therefore belongs before "tp_low.wav", with both count constants raised. Too few entries would
// still compile and leave rows with null names at the end.
constexpr std::array<FactorySample, kFactoryRowCount> factorySamples = {{
    {"ac_kick_p.wav", "Kick P", "kick acoustic", 1, 0},
    {"ac_kick_f.wav", "Kick F", "kick acoustic", 1, 0},
    {"ac_kick_ff.wav", "Kick FF", "kick acoustic", 1, 0},
    {"ac_kick2_p.wav", "Kick2 P", "kick acoustic 70s", 1, 0},
    {"ac_kick2_f.wav", "Kick2 F", "kick acoustic 70s", 1, 0},
    {"ac_snare_ghost.wav", "Snare Ghost", "snare acoustic", 1, 0},
    {"ac_snare_mp.wav", "Snare MP", "snare acoustic", 1, 0},
    {"ac_snare_f.wav", "Snare F", "snare acoustic", 1, 0},
    {"ac_snare_ff.wav", "Snare FF", "snare acoustic", 1, 0},
    {"ac_snare_stick.wav", "Rimclick", "snare acoustic", 1, 0},
    {"ac_snoff_p.wav", "SnareOff P", "snare acoustic 70s", 1, 0},
    {"ac_snoff_f.wav", "SnareOff F", "snare acoustic 70s", 1, 0},
    {"ac_hitom_p.wav", "Hi Tom P", "tom acoustic", 1, 0},
    {"ac_hitom_f.wav", "Hi Tom F", "tom acoustic", 1, 0},
    {"ac_hitom_ff.wav", "Hi Tom FF", "tom acoustic", 1, 0},
    {"ac_lotom_pp.wav", "Lo Tom PP", "tom acoustic", 1, 0},
    {"ac_lotom_mp.wav", "Lo Tom MP", "tom acoustic", 1, 0},
    {"ac_lotom_ff.wav", "Lo Tom FF", "tom acoustic", 1, 0},
    {"ac_hhcl_p.wav", "Closed Hat P", "hat acoustic", 1, 0},
    {"ac_hhcl_f.wav", "Closed Hat F", "hat acoustic", 1, 0},
    {"ac_hhop_p.wav", "Open Hat P", "hat acoustic", 1, 0},
    {"ac_hhop_f.wav", "Open Hat F", "hat acoustic", 1, 0},
    {"ac_hhop_ff.wav", "Open Hat FF", "hat acoustic", 1, 0},
    {"ac_hhfoot.wav", "Foot Hat", "hat acoustic", 1, 0},
    {"ac_ride_mp.wav", "Ride MP", "ride cymbal acoustic", 1, 0},
    {"ac_ride_ff.wav", "Ride FF", "ride cymbal acoustic", 1, 0},
    {"ac_ride_bell.wav", "Ride Bell", "ride cymbal acoustic", 1, 0},
    {"ac_crash_p.wav", "Crash P", "crash cymbal acoustic", 1, 0},
    {"ac_crash_ff.wav", "Crash FF", "crash cymbal acoustic", 1, 0},
    {"ac_crash2_ff.wav", "Crash2 FF", "crash cymbal acoustic", 1, 0},
    {"ac_cow_p.wav", "Cowbell P", "perc acoustic", 1, 0},
    {"ac_cow_mp.wav", "Cowbell MP", "perc acoustic", 1, 0},
    {"ac_cow_ff.wav", "Cowbell FF", "perc acoustic", 1, 0},
    {"tp_low.wav", "Timpani Low", "timpani tuned perc", 3, 1},
    {"tp_mid.wav", "Timpani Mid", "timpani tuned perc", 3, 1},
    {"tp_high.wav", "Timpani High", "timpani tuned perc", 3, 1},
    {"wp_conga.wav", "Conga", "conga perc hand", 4, 1},
    {"wp_conga_hi.wav", "Conga High", "conga perc hand", 4, 1},
    {"wp_conga_lo.wav", "Conga Low", "conga perc hand", 4, 1},
    {"wp_conga_mute.wav", "Conga Muted", "conga perc hand", 4, 1},
    {"wp_bongo_hi.wav", "Bongo High", "bongo perc hand", 4, 1},
    {"wp_bongo_lo.wav", "Bongo Low", "bongo perc hand", 4, 1},
    {"wp_darbuka_doom.wav", "Darbuka Doom", "darbuka perc hand", 4, 1},
    {"wp_darbuka_tak.wav", "Darbuka Tak", "darbuka perc hand", 4, 1},
    {"wp_cajon.wav", "Cajon", "cajon perc hand", 4, 1},
    {"wp_claves.wav", "Claves", "claves perc wood", 4, 1},
    {"wp_castanets.wav", "Castanets", "castanets perc wood", 4, 1},
    {"wp_tambourine.wav", "Tambourine", "tambourine perc metal", 4, 1},
    {"wp_handclap.wav", "Hand Clap", "clap perc hand", 4, 1},
    {"wp_maracas.wav", "Maracas", "maracas perc shaker", 4, 1},
    {"wp_shaker.wav", "Egg Shaker", "shaker perc", 4, 1},
    {"bv_kick_p.wav", "BV Kick P", "kick brenvik rock", 2, 1},
    {"bv_kick_f.wav", "BV Kick F", "kick brenvik rock", 2, 1},
    {"bv_kick_ff.wav", "BV Kick FF", "kick brenvik rock", 2, 1},
    {"bv_snare_ghost.wav", "BV Snare Ghost", "snare brenvik rock", 2, 1},
    {"bv_snare_mp.wav", "BV Snare MP", "snare brenvik rock", 2, 1},
    {"bv_snare_f.wav", "BV Snare F", "snare brenvik rock", 2, 1},
    {"bv_snare_ff.wav", "BV Snare FF", "snare brenvik rock", 2, 1},
    {"bv_snare_rest.wav", "BV Rimclick", "snare brenvik rock", 2, 1},
    {"bv_hhcl_p.wav", "BV Closed Hat P", "hat brenvik rock", 2, 1},
    {"bv_hhcl_f.wav", "BV Closed Hat F", "hat brenvik rock", 2, 1},
    {"bv_hhop_p.wav", "BV Open Hat P", "hat brenvik rock", 2, 1},
    {"bv_hhop_f.wav", "BV Open Hat F", "hat brenvik rock", 2, 1},
    {"bv_tom_hi.wav", "BV Hi Tom", "tom brenvik rock", 2, 1},
    {"bv_tom_lo.wav", "BV Floor Tom", "tom brenvik rock", 2, 1},
    {"bv_ride.wav", "BV Ride", "ride cymbal brenvik rock", 2, 1},
    {"bv_crash.wav", "BV Crash", "crash cymbal brenvik rock", 2, 1},
    {"bv_china.wav", "BV China", "china cymbal brenvik rock", 2, 1},
}};

// Every collection is rendered by this program's own generator, so the team
// that wrote it is the author and may license it as it chooses.
constexpr std::array<SampleCredit, 5> sampleCredits = {{
    {"User import", "", "", "", 0, "user"},
    {"Studio Kit (synthesised)", "Tavimorra team", "CC-BY 4.0",
     "https://creativecommons.org/licenses/by/4.0/", 1, "velmoor"},
    {"Rock Kit (synthesised)", "Tavimorra team", "CC-BY 4.0",
     "https://creativecommons.org/licenses/by/4.0/", 1, "brenvik"},
    {"Timpani (synthesised)", "Tavimorra team", "CC0 1.0",
     "https://creativecommons.org/publicdomain/zero/1.0/", 0, "timpani"},
    {"World Percussion (synthesised)", "Tavimorra team", "CC0 1.0",
     "https://creativecommons.org/publicdomain/zero/1.0/", 0, "worldperc"},
}};

// The key is not checked; an empty one gives the bare prefix, which parseFactoryRef refuses.
std::string factoryRefFor(const std::string& key) { return kFactoryRefPrefix + key; }

bool parseFactoryRef(const std::string& text, std::string& key) {
  const std::string prefix = kFactoryRefPrefix;
  // compare clips the range to the text's length, so a text shorter than the prefix, even an empty
  // one, just fails to match.
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  // "factory:acoustic/ac_kick_p" gives "ac_kick_p". For the bare prefix, substr starts exactly at
  // the end, which is allowed and yields an empty key. The key is not looked up in the table, so
  // true does not mean that such a sample exists.
  key = text.substr(prefix.size());
  return !key.empty();
}

std::string layerFileName(const char* file, bool body) {
  // Building a std::string from a null pointer is undefined, so null counts as an empty name and
  // the result is the suffix alone.
  const std::string name = file ? file : "";
  const char* suffix = body ? "_body" : "_hit";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + suffix;
  // For "tp_low.wav" the dot is at 6, so "tp_low", "_hit" and ".wav" join to "tp_low_hit.wav".
  return name.substr(0, dot) + suffix + name.substr(dot);
}

std::string fileStem(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes: "a.b.wav" becomes "a.b", and a name without a dot comes back
  // unchanged.
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Row 33 gives "tp_low", "tp_low_hit" or "tp_low_body" for layers 0, 1 and 2; any other layer
// value is treated as the whole sample. The row's layered flag is not consulted, so a key can be
// formed for a layer that the row does not have.
std::string factoryKeyOf(std::uint32_t row, std::uint32_t layer) {
  // Indexing a std::array with [] checks nothing, so the range test has to come first.
  if (row >= kFactoryRowCount) return {};
  const char* file = factorySamples[row].file;
  if (layer == kFactoryLayerHit) return fileStem(layerFileName(file, false));
  if (layer == kFactoryLayerBody) return fileStem(layerFileName(file, true));
  return fileStem(file);
}

char* layerDisplayName(std::uint32_t row, bool body, char* buffer, std::int32_t size) {
  // A size of 0 leaves no room even for the terminator, so the buffer must not be touched.
  if (buffer == nullptr || size <= 0) return buffer;
  // Ends the text before the row is checked, so a row past the table leaves an empty string and
  // not the buffer's old contents.
  buffer[0] = '\0';
  if (row >= kFactoryRowCount) return buffer;
  // snprintf cuts a long name and still terminates it: with a size of 8, "Timpani Low hit" becomes
  // "Timpani".
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s %s", factorySamples[row].displayName,
                body ? "body" : "hit");
  return buffer;
}

}  // namespace tavi::tm
