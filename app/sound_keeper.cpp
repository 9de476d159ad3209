#include "app/sound_keeper.h"

#include <utility>

namespace tavi {
namespace {

constexpr const char* lostText = "No sound: the output device stopped";

}  // namespace

SoundKeeper::SoundKeeper(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam, AudioOpener open,
                         std::string& status)
    : output_(output), host_(host), jam_(jam), open_(std::move(open)), status_(status),
      nextTry_(Clock::now() + retryPeriod) {
  if (!output_.isOpen) status_ = "No sound: " + output_.lastError;
}

bool SoundKeeper::poll(bool playPressed, Clock::time_point now) {
  if (output_.isOpen) {
    if (!output_.stopped(now)) return false;
    // Released at once, so nothing of the old device can call back into the
    // host once a new one opens.
    output_.close();
    status_ = lostText;
    nextTry_ = now + retryPeriod;
    return true;
  }
  if (!playPressed && now < nextTry_) return false;
  nextTry_ = now + retryPeriod;
  // A failed try leaves the status as it was: why the sound went is still the news.
  if (!open_(output_, host_, jam_)) return false;
  status_.clear();
  return true;
}

}  // namespace tavi
