/*
 * Adds, removes, duplicates and matches tracks of a part in place, and fills steps with evenly
 * spread hits. Tracks in use fill the front of a fixed array, so removal closes the gap and shifts
 * whatever is numbered by track or sound, while adding and duplicating write to the first unused
 * slot and then hand out ids. Removal and its forecast in placesAfterRemoval ask the same check,
 * so they agree on what is refused. matchTracksById goes by ids instead, for a part replaced as a
 * whole.
 */
#include "engine/edits/track_list_edits.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/edits/unique_ids.h"
#include "engine/machine_kind_names.h"
#include "engine/model/copy_bounded.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

constexpr int kMaxPatternSteps = static_cast<int>(kStepsPerTrack);

// A playable default for a step that is switched on without a velocity.
constexpr std::uint8_t kDefaultNote = 60;
constexpr std::uint8_t kDefaultVelocity = 100;
constexpr std::uint16_t kDefaultLengthTicks = 6;  // a quarter of a step

// Records may come from documents; never walk past the fixed arrays.
int tracksInPart(const Part& part) noexcept {
  return std::min<int>(part.numTracks, static_cast<int>(kTracksPerPart));
}

bool isSoundIndex(int index) noexcept { return index >= 0 && index < static_cast<int>(kSoundsPerPart); }

// Bjorklund's construction of the most even pattern of k hits in m steps.
class EvenPattern {
 public:
  // Runs Euclid's algorithm on rests and hits, then unfolds the recorded levels into entries. For
  // m = 8 and k = 3 the remainders are 3, 2, 1 and the counts 1, 1, 2; build(2) gives 0 1 0 0 1 0
  // 0 1, which the rotation turns into 1 0 0 1 0 0 1 0.
  EvenPattern(int m, int k) noexcept {
    if (k >= m) {
      for (int i = 0; i < m; ++i) append(true);
      return;
    }
    // k is a divisor below, so zero hits must leave before that.
    if (k <= 0) {
      for (int i = 0; i < m; ++i) append(false);
      return;
    }
    // With m <= 16 the remainders shrink to 1 within a handful of levels.
    auto& counts = counts_;
    auto& remainders = remainders_;
    remainders[0] = k;
    counts[0] = (m - k) / k;
    remainders[1] = (m - k) % k;
    std::size_t level = 1;
    // Stops at a remainder of 1 or 0, so the loop body never divides by zero; the size test keeps
    // level + 1 inside the arrays.
    while (remainders[level] > 1 && level + 1 < remainders.size()) {
      counts[level] = remainders[level - 1] / remainders[level];
      remainders[level + 1] = remainders[level - 1] % remainders[level];
      ++level;
    }
    counts[level] = remainders[level - 1];
    build(static_cast<int>(level));
    rotateToFirstHit();
  }

  int size() const noexcept { return size_; }
  bool hit(int i) const noexcept { return entries_[static_cast<std::size_t>(i)]; }

 private:
  void append(bool isHit) noexcept {
    if (size_ < kMaxPatternSteps) entries_[static_cast<std::size_t>(size_++)] = isHit;
  }

  // Level -1 is one rest and -2 one hit. A higher level is counts_[l] copies of the level below,
  // then one of the level two below if a remainder was left; level 0 is therefore counts_[0] rests
  // followed by a hit.
  void build(int level) noexcept {
    if (level == -1) return append(false);
    if (level == -2) return append(true);
    const auto l = static_cast<std::size_t>(level);
    for (int i = 0; i < counts_[l]; ++i) build(level - 1);
    if (remainders_[l] != 0) build(level - 2);
  }

  // Brings a hit to entry 0, so that an unrotated fill starts on a hit. One is always found,
  // because this runs only for 0 < k < m.
  void rotateToFirstHit() noexcept {
    const auto first = std::find(entries_.begin(), entries_.begin() + size_, true);
    std::rotate(entries_.begin(), first, entries_.begin() + size_);
  }

  std::array<bool, kStepsPerTrack> entries_{};
  int size_ = 0;
  std::array<int, kMaxPatternSteps + 2> counts_{};
  std::array<int, kMaxPatternSteps + 2> remainders_{};
};

// Drops the destinations on `removed` and renumbers those on later tracks.
void forgetTrackInMacro(Macro& macro, int removed) noexcept {
  const int oldCount = std::min<int>(macro.destCount, static_cast<int>(kListCapacity));
  int kept = 0;
  for (int i = 0; i < oldCount; ++i) {
    MacroDest dest = macro.dests[static_cast<std::size_t>(i)];
    if (dest.track == removed) continue;
    // kNoTrack is a marker and not a position, so it must not be renumbered.
    if (dest.track > removed && dest.track != kNoTrack) --dest.track;
    macro.dests[static_cast<std::size_t>(kept++)] = dest;
  }
  for (int i = kept; i < oldCount; ++i) macro.dests[static_cast<std::size_t>(i)] = MacroDest{};
  macro.destCount = static_cast<std::uint8_t>(kept);
}

// The mute mask without bit t: lower bits stay, higher bits move down one.
std::uint8_t removeMuteBit(std::uint8_t mask, int t) noexcept {
  // For mask 0b10110 and t = 2, below is 0b10 and above is 0b1000, giving 0b1010: muted tracks 1
  // and 4 now stand at 1 and 3.
  const unsigned below = mask & ((1u << t) - 1u);
  const unsigned above = (static_cast<unsigned>(mask) >> (t + 1)) << t;
  return static_cast<std::uint8_t>((above | below) & 0xFFu);
}

// The lowest choke group that none of the first n tracks uses; none when all are.
std::uint8_t freeChokeGroup(const Part& part, int n) noexcept {
  std::array<bool, kTracksPerPart> used{};
  for (int i = 0; i < n; ++i) {
    const std::uint8_t group = part.tracks[static_cast<std::size_t>(i)].chokeGroup;
    if (group < used.size()) used[group] = true;
  }
  for (std::size_t g = 0; g < used.size(); ++g) {
    if (!used[g]) return static_cast<std::uint8_t>(g);
  }
  return kNoChokeGroup;
}

}  // namespace

// A shared sound blocks removal because removeTrack takes the sound out along with the track. A
// track with a negative sound index has none to share, so it skips that search.
TrackRemovalCheck checkTrackRemoval(const Part& part, int track) noexcept {
  const int n = tracksInPart(part);
  if (track < 0 || track >= n) return {kRemovalNoSuchTrack, -1};
  if (n <= 1) return {kRemovalOnlyTrack, -1};
  const int sound = part.tracks[static_cast<std::size_t>(track)].soundIndex;
  if (sound < 0) return {kRemovalAllowed, -1};
  for (int i = 0; i < n; ++i) {
    if (i != track && part.tracks[static_cast<std::size_t>(i)].soundIndex == sound) {
      return {kRemovalSoundShared, i};
    }
  }
  return {kRemovalAllowed, -1};
}

void switchStepOn(Step& step) noexcept {
  // An off step that has a velocity keeps its own note, velocity and length when it comes back on.
  if (step.on == 0 && step.velocity == 0) {
    step.note = kDefaultNote;
    step.velocity = kDefaultVelocity;
    step.lengthTicks = kDefaultLengthTicks;
  }
  step.on = 1;
}

void fillStepsEvenly(Step* steps, int n, int hits, int rotation) noexcept {
  if (steps == nullptr || n < 1) return;
  const int m = std::min(n, kMaxPatternSteps);
  const EvenPattern pattern(m, std::clamp(hits, 0, m));
  // Rotation may be any int: take the remainder first so nothing overflows.
  const int shift = ((rotation % m) + m) % m;
  // With m = 8, 3 hits and rotation -1 the shift is 7, so pattern hits 0, 3 and 6 land on steps 7,
  // 2 and 5.
  for (int i = 0; i < pattern.size(); ++i) {
    Step& step = steps[(i + shift) % m];
    if (pattern.hit(i)) {
      switchStepOn(step);
    } else {
      step.on = 0;
    }
  }
}

void addTrack(Part& part, std::uint32_t machine, const char (&text)[kShortTextBytes]) noexcept {
  if (part.numTracks >= kTracksPerPart) return;
  const std::size_t n = part.numTracks;

  part.tracks[n] = Track{};
  part.tracks[n].soundIndex = static_cast<std::int8_t>(n);

  const auto kind = static_cast<MachineKind>(std::min<std::uint32_t>(machine, 3));
  Sound& sound = part.sounds[n];
  sound = Sound{};
  resetSound(sound, kind);

  // The command's text need not be terminated: read no further than its field.
  char name[kShortTextBytes];
  std::memcpy(name, text, sizeof name);
  name[sizeof name - 1] = '\0';
  copyBounded(sound.name, name[0] != '\0' ? name : machineKindName(kind), sizeof sound.name);

  // The count goes up first, because assignUniqueIds names only tracks below numTracks and the
  // sounds they play.
  part.numTracks = static_cast<std::uint8_t>(n + 1);
  assignUniqueIds(part);
}

void removeTrack(Part& part, int track) noexcept {
  if (checkTrackRemoval(part, track).reason != kRemovalAllowed) return;
  const int n = tracksInPart(part);
  // Read before the tracks shift, since the move overwrites this slot.
  const int sound = part.tracks[static_cast<std::size_t>(track)].soundIndex;

  for (int i = track; i + 1 < n; ++i) {
    part.tracks[static_cast<std::size_t>(i)] = part.tracks[static_cast<std::size_t>(i + 1)];
  }
  part.tracks[static_cast<std::size_t>(n - 1)] = Track{};

  if (isSoundIndex(sound)) {
    for (std::size_t s = static_cast<std::size_t>(sound); s + 1 < kSoundsPerPart; ++s) {
      part.sounds[s] = part.sounds[s + 1];
    }
    part.sounds[kSoundsPerPart - 1] = Sound{};
  }

  part.numTracks = static_cast<std::uint8_t>(n - 1);
  if (sound >= 0) {
    // No remaining track has exactly this index, as a shared sound was refused above. Higher
    // indices follow their sounds down: with sound 1 gone, 3 becomes 2.
    for (int i = 0; i < n - 1; ++i) {
      Track& other = part.tracks[static_cast<std::size_t>(i)];
      if (other.soundIndex > sound) --other.soundIndex;
    }
  }

  part.muteMask = removeMuteBit(part.muteMask, track);
  for (Macro& macro : part.macros) forgetTrackInMacro(macro, track);
}

void duplicateTrack(Part& part, int track) noexcept {
  const int n = part.numTracks;
  if (track < 0 || track >= n || n >= static_cast<int>(kTracksPerPart)) return;

  Track& source = part.tracks[static_cast<std::size_t>(track)];
  Track& copy = part.tracks[static_cast<std::size_t>(n)];
  // This copies the id too. assignUniqueIds keeps the first holder of an id, so the copy, standing
  // later, is the one renamed.
  copy = source;
  copy.soundIndex = static_cast<std::int8_t>(n);
  part.sounds[static_cast<std::size_t>(n)] =
      isSoundIndex(source.soundIndex) ? part.sounds[static_cast<std::size_t>(source.soundIndex)] : Sound{};

  // Two copies of one sound should cut each other off rather than stack up.
  if (source.chokeGroup == kNoChokeGroup) {
    // n is below the number of groups here, so one is always free. A source already in a group has
    // passed it on with the assignment above.
    const std::uint8_t group = freeChokeGroup(part, n);
    source.chokeGroup = group;
    copy.chokeGroup = group;
  }

  part.numTracks = static_cast<std::uint8_t>(n + 1);
  assignUniqueIds(part);
}

// Must be asked before removeTrack runs, as it judges the part as it stands. With 4 tracks and
// track 1 removed, 0 stays, 2 goes to 1 and 3 to 2.
TrackPlaces placesAfterRemoval(const Part& part, int track) noexcept {
  TrackPlaces places;
  if (checkTrackRemoval(part, track).reason != kRemovalAllowed) return places;
  places.to[static_cast<std::size_t>(track)] = kTrackGone;
  for (int t = track + 1; t < tracksInPart(part); ++t) --places.to[static_cast<std::size_t>(t)];
  return places;
}

// For ids a, b before and b, c, a after, track 0 goes to 2 and track 1 to 0. Place 2 was unused
// but is now taken, so it is marked gone, and newcomers is 0b10 for c at place 1.
TrackPlaces matchTracksById(const Part& before, const Part& after) noexcept {
  const int was = tracksInPart(before);
  const int now = tracksInPart(after);
  const auto idOf = [](const Part& part, int t) -> const char* { return part.tracks[static_cast<std::size_t>(t)].id; };
  const auto noId = [](const char* id) { return id[0] == '\0'; };
  const auto sameId = [](const char* a, const char* b) { return std::strncmp(a, b, kShortTextBytes) == 0; };
  TrackPlaces places;
  std::array<bool, kTracksPerPart> taken{};  // two tracks never land on one place
  // Ascending order matters: tracks in use claim their places before the unused places are looked
  // at.
  for (int t = 0; t < static_cast<int>(kTracksPerPart); ++t) {
    std::int8_t to = kTrackGone;
    if (t >= was) {
      // Nothing plays there; the place keeps its clock unless a track came to it.
      if (!taken[static_cast<std::size_t>(t)]) to = static_cast<std::int8_t>(t);
    } else if (noId(idOf(before, t))) {
      // This place cannot be taken already, since matches by id land on tracks that have one.
      if (t < now && noId(idOf(after, t))) to = static_cast<std::int8_t>(t);
    } else {
      for (int p = 0; p < now; ++p) {
        if (!taken[static_cast<std::size_t>(p)] && sameId(idOf(before, t), idOf(after, p))) {
          to = static_cast<std::int8_t>(p);
          break;
        }
      }
    }
    if (to != kTrackGone) taken[static_cast<std::size_t>(to)] = true;
    places.to[static_cast<std::size_t>(t)] = to;
  }
  for (int p = 0; p < std::min(was, now); ++p) {
    if (!taken[static_cast<std::size_t>(p)]) places.newcomers |= static_cast<std::uint8_t>(1u << p);
  }
  return places;
}

}  // namespace tavi::tm
