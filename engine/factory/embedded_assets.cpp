#include "engine/factory/embedded_assets.h"

#include <cstddef>
#include <cstring>

// The build embeds each asset as a pair of symbols; the list names them all.
#define TAVI_EMBEDDED_ASSET(name, symbol) \
  extern "C" const unsigned char symbol[]; \
  extern "C" const std::size_t symbol##_size;
#include "resources/factory/factory_asset_list.inc"
#undef TAVI_EMBEDDED_ASSET

namespace tavi::tm {
namespace {

constexpr const char* kLogoName = "symbol.png";

}  // namespace

std::span<const EmbeddedAsset> embeddedAssets() {
  // Built on first use: the sizes are link-time data, and the sample source may
  // ask for assets while other statics are still being initialised.
  static const EmbeddedAsset table[] = {
#define TAVI_EMBEDDED_ASSET(name, symbol) {name, symbol, symbol##_size},
#include "resources/factory/factory_asset_list.inc"
#undef TAVI_EMBEDDED_ASSET
  };
  return table;
}

std::vector<std::uint8_t> findEmbeddedAsset(const char* name) {
  if (name == nullptr) return {};
  for (const EmbeddedAsset& asset : embeddedAssets())
    if (std::strcmp(asset.name, name) == 0) return {asset.data, asset.data + asset.size};
  return {};
}

EmbeddedData findLogoAsset() {
  for (const EmbeddedAsset& asset : embeddedAssets())
    if (std::strcmp(asset.name, kLogoName) == 0) return {asset.data, static_cast<std::size_t>(asset.size)};
  return {};
}

}  // namespace tavi::tm
