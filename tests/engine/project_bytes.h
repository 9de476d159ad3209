/*
 * Compares two projects value by value and names the place where they first differ. Both are
 * copied, the padding in the copies is zeroed record by record from the outermost type inwards,
 * and the results are then compared as raw bytes. The zeroing relies on hand-written field lists,
 * so a change to a model record has to be made here too. The byte offset of a difference is
 * finally turned into a record name and index for the test output.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "engine/model/project.h"

namespace tavi::testing {

// Whole-record comparison of two projects. Every byte that holds a value
// counts, text bytes after a terminator included; the padding between fields
// does not, since no copy or assignment promises to carry it along. Both
// sides are compared as copies whose padding is zeroed, found from the field
// lists below. A list that misses a field shows as a gap wider than padding
// can be, and the comparison then reports that instead.

namespace project_bytes {

// Place of one field within its record; the alignment limits how much padding may stand in front
// of it.
struct Span {
  std::size_t offset;
  std::size_t size;
  std::size_t align;
};

#define TAVI_SPAN(Type, member) \
  Span { offsetof(Type, member), sizeof(Type::member), alignof(decltype(Type::member)) }

// Zeroes the bytes of `object` that lie between and after `fields`, which
// must be every field of its type in order; false when a gap is too wide to
// be padding.
template <typename T>
bool zeroGaps(T& object, std::initializer_list<Span> fields) {
  // Access through unsigned char is allowed for an object of any type, which a cast to another
  // type would not give.
  auto* bytes = reinterpret_cast<unsigned char*>(&object);
  std::size_t end = 0;
  for (const Span& f : fields) {
    // An offset below `end` means the list is out of order or repeats a field. Padding before a
    // field is at most its alignment minus one: after a byte at offset 0, a float at offset 4
    // leaves a gap of 3 and passes, while a gap of 4 fails.
    if (f.offset < end || f.offset - end >= f.align) return false;
    std::memset(bytes + end, 0, f.offset - end);
    end = f.offset + f.size;
  }
  // Padding at the end only rounds the size up to the record's own alignment, so the same limit
  // applies with alignof(T).
  if (sizeof(T) - end >= alignof(T)) return false;
  std::memset(bytes + end, 0, sizeof(T) - end);
  return true;
}

template <typename T, typename Clear>
bool each(T& list, Clear clear) {
  bool ok = true;
  // The call stands before `&& ok`, so the remaining items are still cleared after one has failed.
  // `clear` is the parameter here and hides the overloads of that name.
  for (auto& item : list) ok = clear(item) && ok;
  return ok;
}

// The overloads go from the innermost records outwards, since a record's function calls those of
// the records it contains and needs them declared above it.
inline bool clear(tm::StepLock& l) { return zeroGaps(l, {TAVI_SPAN(tm::StepLock, param), TAVI_SPAN(tm::StepLock, value)}); }
inline bool clear(tm::ParamRand& r) { return zeroGaps(r, {TAVI_SPAN(tm::ParamRand, param), TAVI_SPAN(tm::ParamRand, depth)}); }
inline bool clear(tm::VelocityDest& d) {
  return zeroGaps(d, {TAVI_SPAN(tm::VelocityDest, param), TAVI_SPAN(tm::VelocityDest, depth)});
}
inline bool clear(tm::MacroDest& d) {
  return zeroGaps(d, {TAVI_SPAN(tm::MacroDest, track), TAVI_SPAN(tm::MacroDest, param), TAVI_SPAN(tm::MacroDest, target)});
}

inline bool clear(tm::Step& s) {
  using S = tm::Step;
  // zeroGaps sees the lock and rand arrays as solid blocks, so padding inside their elements needs
  // the extra passes. The results are joined with `&`, which evaluates both sides where `&&` would
  // stop at the first false. The lambdas are there because an overloaded name cannot be passed as
  // a template argument by itself.
  return zeroGaps(s, {TAVI_SPAN(S, on), TAVI_SPAN(S, muted), TAVI_SPAN(S, slide), TAVI_SPAN(S, note),
                      TAVI_SPAN(S, velocity), TAVI_SPAN(S, micro), TAVI_SPAN(S, lengthTicks), TAVI_SPAN(S, lockCount),
                      TAVI_SPAN(S, locks), TAVI_SPAN(S, retrigCount), TAVI_SPAN(S, rateTicks), TAVI_SPAN(S, velCurve),
                      TAVI_SPAN(S, randCount), TAVI_SPAN(S, rands), TAVI_SPAN(S, randVel), TAVI_SPAN(S, randTime),
                      TAVI_SPAN(S, randPan), TAVI_SPAN(S, panLocked), TAVI_SPAN(S, panValue)}) &
         each(s.locks, [](tm::StepLock& l) { return clear(l); }) & each(s.rands, [](tm::ParamRand& r) { return clear(r); });
}

inline bool clear(tm::TrackLfo& l) {
  using L = tm::TrackLfo;
  return zeroGaps(l, {TAVI_SPAN(L, on), TAVI_SPAN(L, dest), TAVI_SPAN(L, rate), TAVI_SPAN(L, shape), TAVI_SPAN(L, depth),
                      TAVI_SPAN(L, trig), TAVI_SPAN(L, sync), TAVI_SPAN(L, rateDiv)});
}

inline bool clear(tm::TrackModEnv& e) {
  using E = tm::TrackModEnv;
  return zeroGaps(e, {TAVI_SPAN(E, on), TAVI_SPAN(E, dest), TAVI_SPAN(E, attack), TAVI_SPAN(E, hold),
                      TAVI_SPAN(E, decay), TAVI_SPAN(E, depth), TAVI_SPAN(E, sync), TAVI_SPAN(E, atkDiv),
                      TAVI_SPAN(E, decDiv)});
}

inline bool clear(tm::Track& t) {
  using T = tm::Track;
  return zeroGaps(t, {TAVI_SPAN(T, id), TAVI_SPAN(T, steps), TAVI_SPAN(T, length), TAVI_SPAN(T, rate),
                      TAVI_SPAN(T, chromatic), TAVI_SPAN(T, swing), TAVI_SPAN(T, soundIndex), TAVI_SPAN(T, gain),
                      TAVI_SPAN(T, pan), TAVI_SPAN(T, chokeGroup), TAVI_SPAN(T, lfos), TAVI_SPAN(T, modEnvs),
                      TAVI_SPAN(T, trackRandCount), TAVI_SPAN(T, trackRands)}) &
         each(t.steps, [](tm::Step& s) { return clear(s); }) & each(t.lfos, [](tm::TrackLfo& l) { return clear(l); }) &
         each(t.modEnvs, [](tm::TrackModEnv& e) { return clear(e); }) &
         each(t.trackRands, [](tm::ParamRand& r) { return clear(r); });
}

inline bool clear(tm::Sound& s) {
  using S = tm::Sound;
  using L = tm::LayerSet;
  // LayerSet has no overload of its own, so the single nested record gets its field list right
  // here.
  return zeroGaps(s, {TAVI_SPAN(S, id), TAVI_SPAN(S, machine), TAVI_SPAN(S, params), TAVI_SPAN(S, layers),
                      TAVI_SPAN(S, velDestCount), TAVI_SPAN(S, velDests), TAVI_SPAN(S, name)}) &
         zeroGaps(s.layers, {TAVI_SPAN(L, zoneCount), TAVI_SPAN(L, mode), TAVI_SPAN(L, slot), TAVI_SPAN(L, velMax)}) &
         each(s.velDests, [](tm::VelocityDest& d) { return clear(d); });
}

inline bool clear(tm::Macro& m) {
  using M = tm::Macro;
  return zeroGaps(m, {TAVI_SPAN(M, name), TAVI_SPAN(M, value), TAVI_SPAN(M, destCount), TAVI_SPAN(M, dests)}) &
         each(m.dests, [](tm::MacroDest& d) { return clear(d); });
}

inline bool clear(tm::SampleSlot& s) {
  using S = tm::SampleSlot;
  // One pass is enough, as the list is not followed by any nested records to clear.
  return zeroGaps(s, {TAVI_SPAN(S, id), TAVI_SPAN(S, factoryKey), TAVI_SPAN(S, name), TAVI_SPAN(S, tags),
                      TAVI_SPAN(S, tagCount), TAVI_SPAN(S, sliceCount), TAVI_SPAN(S, slices), TAVI_SPAN(S, src)});
}

inline bool clear(tm::Part& p) {
  using P = tm::Part;
  return zeroGaps(p, {TAVI_SPAN(P, tracks), TAVI_SPAN(P, sounds), TAVI_SPAN(P, macros), TAVI_SPAN(P, kitName),
                      TAVI_SPAN(P, kitVersion), TAVI_SPAN(P, kitAuthor), TAVI_SPAN(P, kitTags),
                      TAVI_SPAN(P, kitTagCount), TAVI_SPAN(P, name), TAVI_SPAN(P, numTracks),
                      TAVI_SPAN(P, grooveEdited), TAVI_SPAN(P, muteMask), TAVI_SPAN(P, length), TAVI_SPAN(P, swing),
                      TAVI_SPAN(P, bpm), TAVI_SPAN(P, accentAmount), TAVI_SPAN(P, accentEvery),
                      TAVI_SPAN(P, accentCurve), TAVI_SPAN(P, seed), TAVI_SPAN(P, kitLoads)}) &
         each(p.tracks, [](tm::Track& t) { return clear(t); }) & each(p.sounds, [](tm::Sound& s) { return clear(s); }) &
         each(p.macros, [](tm::Macro& m) { return clear(m); });
}

inline bool clear(tm::Project& p) {
  using P = tm::Project;
  // A project holds one part directly, so it is cleared by a plain call, while the slots are an
  // array and go through each().
  return zeroGaps(p, {TAVI_SPAN(P, part), TAVI_SPAN(P, partCount), TAVI_SPAN(P, slots), TAVI_SPAN(P, slotCount),
                      TAVI_SPAN(P, name), TAVI_SPAN(P, version), TAVI_SPAN(P, author), TAVI_SPAN(P, seed)}) &
         clear(p.part) & each(p.slots, [](tm::SampleSlot& s) { return clear(s); });
}

#undef TAVI_SPAN

// Which record of the project byte `at` lies in, for failure messages.
inline std::string placeOfByte(std::size_t at) {
  std::ostringstream out;
  const auto within = [&](const char* name, std::size_t start, std::size_t size, std::size_t count) {
    // The range is half open. With start 0, size 100 and count 4, byte 250 is reported as [2] byte
    // 50, and byte 400 is already outside.
    if (at < start || at >= start + size * count) return false;
    out << name << "[" << (at - start) / size << "] byte " << (at - start) % size;
    return true;
  };
  // Offsets inside Part count from the part, so its position in the project is added for the first
  // three ranges. The slots belong to the project itself and need no such shift.
  const std::size_t part = offsetof(tm::Project, part);
  // A matching call has already written its text, and `||` then stops, so the message holds a
  // single place.
  if (within("part.tracks", part + offsetof(tm::Part, tracks), sizeof(tm::Track), tm::kTracksPerPart) ||
      within("part.sounds", part + offsetof(tm::Part, sounds), sizeof(tm::Sound), tm::kSoundsPerPart) ||
      within("part.macros", part + offsetof(tm::Part, macros), sizeof(tm::Macro), tm::kMacrosPerPart) ||
      within("slots", offsetof(tm::Project, slots), sizeof(tm::SampleSlot), tm::kSampleSlotCount)) {
    return out.str();
  }
  // Bytes outside the four arrays, such as the tempo or the project name, are given as a plain
  // offset into the project.
  out << "project byte " << at;
  return out.str();
}

}  // namespace project_bytes

// Empty when the two projects hold the same values, else where they first differ.
inline std::string projectDifference(const tm::Project& a, const tm::Project& b) {
  // Clearing writes to the object, so it works on copies and leaves the const arguments untouched.
  // It has to come after the copying, which may leave other bytes in the padding.
  const auto left = std::make_unique<tm::Project>(a);
  const auto right = std::make_unique<tm::Project>(b);
  if (!project_bytes::clear(*left) || !project_bytes::clear(*right)) return "the field lists miss a field";
  const auto* l = reinterpret_cast<const unsigned char*>(left.get());
  const auto* r = reinterpret_cast<const unsigned char*>(right.get());
  for (std::size_t i = 0; i < sizeof(tm::Project); ++i) {
    // The comparison is on bytes, not on numbers: 0.0f and -0.0f count as different, and two NaNs
    // with the same bits count as equal.
    if (l[i] != r[i]) return "first difference at " + project_bytes::placeOfByte(i);
  }
  return {};
}

}  // namespace tavi::testing
