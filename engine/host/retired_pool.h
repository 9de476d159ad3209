#pragma once

#include <cstdint>

#include "engine/model/sample_pool.h"

namespace tavi::tm {

// A sample pool that the editor replaced, kept alive until no voice can still
// read its audio: first until the audio thread acknowledged `releaseTicket`,
// then for `countdown` more frames of the editor.
struct RetiredPool {
  SamplePool pool;
  std::uint32_t releaseTicket = 0;
  std::int32_t countdown = -1;  // negative while the acknowledgement is awaited
};

}  // namespace tavi::tm
