/*
 * Resets project, sample pool and document path together, with a random project seed.
 */
#include "engine/factory/fresh_session.h"

#include <random>

#include "engine/factory/demo_project.h"

namespace tavi::tm {

std::uint64_t freshSeed(std::uint32_t a, std::uint32_t b) noexcept {
  const std::uint64_t seed = (static_cast<std::uint64_t>(a) << 32) ^ b;
  return seed == 0 ? 1 : seed;
}

void startFreshSession(Project& project, SamplePool& pool, std::wstring& documentPath) {
  project = buildDemoProject();
  std::random_device device;
  const std::uint32_t a = device();
  const std::uint32_t b = device();
  // Must follow the demo project's assignment, which would overwrite the seed with 0.
  project.seed = freshSeed(a, b);
  pool = SamplePool{};
  documentPath.clear();
}

}  // namespace tavi::tm
