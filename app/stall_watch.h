#pragma once

#include <chrono>
#include <cstdint>

namespace tavi::tm {

// Tells a device that has gone quiet from one that runs, from the interface thread: once the device runs steadily, the
// count of requests it has made must move at least once within the limit. A device that stops calling back does not
// always say so. Starting, a device may ask for a buffer's worth and then wait a while (a sound server filling its own
// buffers first); until it has asked a few more times it is given longer.
class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // Requests after which a device counts as running steadily.
  static constexpr std::uint32_t steadyAfter = 3;

  StallWatch(Clock::duration limit, Clock::duration startLimit) : limit_(limit), startLimit_(startLimit) {}

  /// Watches a device that has just started, from `count`, as seen at `now`.
  void restart(std::uint32_t count, Clock::time_point now) {
    start_ = count_ = count;
    since_ = now;
    steady_ = false;
  }

  /// Whether the count has stood still for longer than the limit (the start limit until the device runs steadily); a
  /// count that moved restarts the time.
  bool stalled(std::uint32_t count, Clock::time_point now) {
    if (count != count_) {
      count_ = count;
      since_ = now;
      steady_ = steady_ || count - start_ >= steadyAfter;
    }
    return now - since_ > (steady_ ? limit_ : startLimit_);
  }

 private:
  Clock::duration limit_;
  Clock::duration startLimit_;
  std::uint32_t start_ = 0;
  std::uint32_t count_ = 0;
  Clock::time_point since_{};
  bool steady_ = false;
};

}  // namespace tavi::tm
