#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "engine/model/project.h"

namespace tavi::testing {

// Whole-record comparison of two projects. Every byte that holds a value
// counts, text bytes after a terminator included; the padding between fields
// does not, since no copy or assignment promises to carry it along. Where the
// compiler cannot clear padding the records are compared as they are.

inline std::unique_ptr<tm::Project> withoutPadding(const tm::Project& p) {
  auto copy = std::make_unique<tm::Project>();
  std::memcpy(static_cast<void*>(copy.get()), &p, sizeof p);
#if defined(__has_builtin)
#if __has_builtin(__builtin_clear_padding)
  __builtin_clear_padding(copy.get());
#endif
#endif
  return copy;
}

// Which record of the project byte `at` lies in, for failure messages.
inline std::string placeOfByte(std::size_t at) {
  std::ostringstream out;
  const auto within = [&](const char* name, std::size_t start, std::size_t size, std::size_t count) {
    if (at < start || at >= start + size * count) return false;
    out << name << "[" << (at - start) / size << "] byte " << (at - start) % size;
    return true;
  };
  const std::size_t part = offsetof(tm::Project, part);
  if (within("part.tracks", part + offsetof(tm::Part, tracks), sizeof(tm::Track), tm::kTracksPerPart) ||
      within("part.sounds", part + offsetof(tm::Part, sounds), sizeof(tm::Sound), tm::kSoundsPerPart) ||
      within("part.macros", part + offsetof(tm::Part, macros), sizeof(tm::Macro), tm::kMacrosPerPart) ||
      within("slots", offsetof(tm::Project, slots), sizeof(tm::SampleSlot), tm::kSampleSlotCount)) {
    return out.str();
  }
  out << "project byte " << at;
  return out.str();
}

// Empty when the two projects hold the same bytes, else where they first differ.
inline std::string projectDifference(const tm::Project& a, const tm::Project& b) {
  const auto left = withoutPadding(a);
  const auto right = withoutPadding(b);
  const auto* l = reinterpret_cast<const unsigned char*>(left.get());
  const auto* r = reinterpret_cast<const unsigned char*>(right.get());
  for (std::size_t i = 0; i < sizeof(tm::Project); ++i) {
    if (l[i] != r[i]) return "first difference at " + placeOfByte(i);
  }
  return {};
}

}  // namespace tavi::testing
