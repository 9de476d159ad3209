#include "engine/samples/slot_import.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model/model_limits.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/utf8_prefix.h"
#include "storage/out_of_memory.h"

namespace tavi::tm {
namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// The whole file as raw bytes; false when it cannot be opened or read through
// (a folder opens on some systems but does not read).
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::array<std::uint8_t, kReadChunkBytes> chunk;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk.size()) break;
  }
  return std::ferror(file.get()) == 0;
}

void fail(std::string* error, const char* message) {
  if (error != nullptr) *error = message;
}

// The part after the last folder separator of either system, whole
// characters only, short enough for a slot name.
std::string_view slotNameFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.substr(0, utf8PrefixLength(name, kLongTextBytes - 1));
}

// The import itself; an allocation that fails throws.
std::int32_t importWav(SamplePool& pool, Project& project, const std::string& utf8Path,
                       std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!readWholeFile(utf8Path, bytes)) {
    fail(error, "cannot open the file");
    return -1;
  }

  std::string readerMessage;
  const std::int32_t index = addPoolSampleFromWav(pool, std::move(bytes), &readerMessage);
  if (index < 0) {
    fail(error, readerMessage.empty() ? "not a readable WAV" : readerMessage.c_str());
    return -1;
  }
  if (index >= static_cast<std::int32_t>(kSampleSlotCount)) {
    pool.samples.pop_back();
    fail(error, "the sample pool is full");
    return -1;
  }

  SampleSlot& slot = project.slots[static_cast<std::size_t>(index)];
  slot = SampleSlot{};
  const std::string_view name = slotNameFromPath(utf8Path);
  std::memcpy(slot.name, name.data(), name.size());
  if (project.slotCount < index + 1) project.slotCount = static_cast<std::uint8_t>(index + 1);
  return index;
}

}  // namespace

std::int32_t importWavToSlot(SamplePool& pool, Project& project, const std::string& utf8Path,
                             std::string* error) {
  // The pool gains its sample in one step at the end, so a file too big for memory leaves the
  // pool and the project as they were.
  try {
    return importWav(pool, project, utf8Path, error);
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = notEnoughMemoryToOpen(utf8Path);
    return -1;
  }
}

}  // namespace tavi::tm
