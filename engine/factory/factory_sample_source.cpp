/*
 * Routes requests for factory samples through one replaceable function, kept in a static that
 * setter and fetch share.
 */
#include "engine/factory/factory_sample_source.h"

#include <utility>

#include "engine/factory/embedded_assets.h"

namespace tavi::tm {

SampleSource& sampleSourceHook() {
  static SampleSource source;
  return source;
}

void useEmbeddedFactorySamples() {
  setSampleSource([](const std::string& stem) { return findEmbeddedAsset((stem + ".wav").c_str()); });
}

void setSampleSource(SampleSource source) { sampleSourceHook() = std::move(source); }

std::vector<std::uint8_t> fetchFactorySample(const std::string& stem) {
  const SampleSource& source = sampleSourceHook();
  // Calling an empty std::function would throw std::bad_function_call, so no source reads as no
  // bytes.
  if (!source) return {};
  return source(stem);
}

}  // namespace tavi::tm
