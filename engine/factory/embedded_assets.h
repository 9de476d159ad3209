#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "resources/embedded_data.h"

namespace tavi::tm {

// One file that the build put into the program: a factory sample or the logo.
struct EmbeddedAsset {
  const char* name;  // file name, e.g. "ac_kick_p.wav"
  const std::uint8_t* data;
  std::uint64_t size;
};

/// Every embedded asset, sorted by name in byte order.
std::span<const EmbeddedAsset> embeddedAssets();

/// A copy of the bytes of the asset with exactly this name; empty when there is none.
std::vector<std::uint8_t> findEmbeddedAsset(const char* name);

/// The program's logo ("symbol.png") in place, not copied; {null, 0} when absent.
EmbeddedData findLogoAsset();

}  // namespace tavi::tm
