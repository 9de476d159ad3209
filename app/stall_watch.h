#pragma once

#include <chrono>
#include <cstdint>

namespace tavi::tm {

// Tells a device that has gone quiet from one that runs, from the interface thread: the count of requests the device
// has made must move at least once within the limit. A device that stops calling back does not always say so.
class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StallWatch(Clock::duration limit) : limit_(limit) {}

  /// Watches from `count`, as seen at `now`.
  void restart(std::uint32_t count, Clock::time_point now) {
    count_ = count;
    since_ = now;
  }

  /// Whether the count has stood still for longer than the limit; a count that moved restarts the watch.
  bool stalled(std::uint32_t count, Clock::time_point now) {
    if (count != count_) restart(count, now);
    return now - since_ > limit_;
  }

 private:
  Clock::duration limit_;
  std::uint32_t count_ = 0;
  Clock::time_point since_{};
};

}  // namespace tavi::tm
