#include "engine/edits/unique_ids.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/machine_kind_names.h"
#include "engine/model/copy_bounded.h"

namespace tavi::tm {
namespace {

// Longest slug; with "smp-" and a "-99" suffix an id just fills its 24 bytes.
constexpr std::size_t kMaxSlugChars = 16;
constexpr int kFirstSuffix = 2;
constexpr int kLastSuffix = 99;
constexpr std::size_t kMaxListEntries = kSampleSlotCount;

using Slug = char[kMaxSlugChars + 1];

bool isSlugChar(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Lower-case letters and digits of the text, one "-" for each run of anything
// else between them, cut for good once the next character would not fit.
void makeSlug(std::string_view text, Slug& out) {
  std::size_t length = 0;
  bool separatorPending = false;
  for (char c : text) {
    if (c == '\0') break;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!isSlugChar(c)) {
      separatorPending = true;
      continue;
    }
    const bool dash = separatorPending && length > 0;
    if (length + (dash ? 1 : 0) + 1 > kMaxSlugChars) break;
    if (dash) out[length++] = '-';
    out[length++] = c;
    separatorPending = false;
  }
  out[length] = '\0';
}

// A fixed-width text field as a view, stopping at its terminator or its end.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
  const char* end = std::find(field, field + N, '\0');
  return {field, static_cast<std::size_t>(end - field)};
}

// prefix-slug, or prefix-slug-suffix when suffix > 0, cut to the id's width.
void composeId(IdText& out, std::string_view prefix, std::string_view slug, int suffix) {
  std::size_t length = 0;
  const auto append = [&](std::string_view text) {
    for (const char c : text) {
      if (length + 1 < sizeof out) out[length++] = c;
    }
  };
  append(prefix);
  append("-");
  append(slug);
  if (suffix > 0) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, suffix).ptr;
    append("-");
    append({digits, static_cast<std::size_t>(end - digits)});
  }
  out[length] = '\0';
}

bool heldByOther(const IdList& list, const IdText& candidate) {
  for (std::size_t k = 0; k < list.ids.size() && k < list.taken.size(); ++k) {
    if (k != list.self && list.taken[k] && std::strncmp(list.ids[k], candidate, kShortTextBytes) == 0) {
      return true;
    }
  }
  return false;
}

// One entry of a list whose ids are being made unique.
struct IdSubject {
  char* id = nullptr;  // the record's id field, kShortTextBytes wide
  std::string_view name;
  const char* fallback = "";
  bool inUse = false;
};

// Keeps the first of every distinct id in use and names every other entry in
// use afresh, in index order, so that later entries see the new ids.
int assignIdsInList(const char* prefix, std::span<const IdSubject> subjects) {
  std::array<IdText, kMaxListEntries> ids{};
  std::array<bool, kMaxListEntries> settled{};
  const std::size_t count = std::min(subjects.size(), kMaxListEntries);

  for (std::size_t i = 0; i < count; ++i) {
    copyBounded(ids[i], subjects[i].id, kShortTextBytes);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!subjects[i].inUse || ids[i][0] == '\0') continue;
    const IdList earlier{std::span<const IdText>(ids.data(), i), std::span<const bool>(settled.data(), i), i};
    settled[i] = !heldByOther(earlier, ids[i]);
  }

  int assigned = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!subjects[i].inUse || settled[i]) continue;
    const IdList list{std::span<const IdText>(ids.data(), count),
                      std::span<const bool>(settled.data(), count), i};
    makeUniqueId(prefix, subjects[i].name, subjects[i].fallback, list, ids[i]);
    settled[i] = true;
    ++assigned;
  }

  for (std::size_t i = 0; i < count; ++i) {
    if (subjects[i].inUse) copyBounded(subjects[i].id, ids[i], kShortTextBytes);
  }
  return assigned;
}

bool playsValidSound(const Track& track) {
  return track.soundIndex >= 0 && static_cast<std::size_t>(track.soundIndex) < kSoundsPerPart;
}

}  // namespace

void makeUniqueId(const char* prefix, std::string_view name, std::string_view fallback,
                  const IdList& list, IdText& out) {
  Slug slug{};
  makeSlug(name, slug);
  if (slug[0] == '\0') makeSlug(fallback, slug);

  const std::string_view head = prefix != nullptr ? prefix : "";
  composeId(out, head, slug, 0);
  for (int n = kFirstSuffix; n <= kLastSuffix && heldByOther(list, out); ++n) {
    composeId(out, head, slug, n);
  }
}

int assignUniqueIds(Part& part) {
  const std::size_t tracksInUse = std::min<std::size_t>(part.numTracks, kTracksPerPart);

  std::array<IdSubject, kTracksPerPart> tracks{};
  std::array<IdSubject, kSoundsPerPart> sounds{};
  for (std::size_t s = 0; s < kSoundsPerPart; ++s) {
    Sound& sound = part.sounds[s];
    sounds[s] = IdSubject{sound.id, fieldText(sound.name), machineKindName(sound.machine), false};
  }
  for (std::size_t t = 0; t < kTracksPerPart; ++t) {
    Track& track = part.tracks[t];
    IdSubject& subject = tracks[t];
    subject.id = track.id;
    subject.inUse = t < tracksInUse;
    subject.fallback = "voice";
    if (subject.inUse && playsValidSound(track)) {
      const std::size_t s = static_cast<std::size_t>(track.soundIndex);
      subject.name = sounds[s].name;
      subject.fallback = sounds[s].fallback;
      sounds[s].inUse = true;
    }
  }
  return assignIdsInList("v", tracks) + assignIdsInList("s", sounds);
}

int assignUniqueSampleIds(Project& project) {
  const std::size_t slotsInUse = std::min<std::size_t>(project.slotCount, kSampleSlotCount);
  std::array<IdSubject, kSampleSlotCount> slots{};
  for (std::size_t i = 0; i < kSampleSlotCount; ++i) {
    SampleSlot& slot = project.slots[i];
    std::string_view name = fieldText(slot.name);
    // The id names the sample, not its file type.
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    slots[i] = IdSubject{slot.id, stem, "sample", i < slotsInUse && !name.empty()};
  }
  return assignIdsInList("smp", slots);
}

}  // namespace tavi::tm
