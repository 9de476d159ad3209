#pragma once

namespace tavi::tm {

// What a run that may go on into the next control block calls at the end
// of one: true once the next block is set up (the block values the run reads
// then hold it), false to stop there. Without `next` a run stops at its end.
struct RunCarry {
  bool (*next)(void* context) noexcept = nullptr;
  void* context = nullptr;
};

}  // namespace tavi::tm
