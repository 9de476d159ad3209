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

SoundKeeper::~SoundKeeper() {
  if (!attempt_.valid()) return;
  attempt_.wait();
  attempt_.get();
  output_.startLater = false;
  output_.close();
}

bool SoundKeeper::poll(bool playPressed, Clock::time_point now) {
  if (attempt_.valid()) {
    if (attempt_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    if (!finishTry()) return false;
    status_.clear();
    return true;
  }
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
  tm::quietSystemAudioErrors();
  // The output is not touched here until the try has ended; the future's
  // hand-over orders what it wrote before what this thread reads.
  output_.startLater = true;
  attempt_ = std::async(std::launch::async, [this] { return open_(output_, host_, jam_); });
  return false;
}

bool SoundKeeper::finishTry() {
  const bool found = attempt_.get();
  output_.startLater = false;
  // A failed try leaves the status as it was: why the sound went is still the news.
  if (!found) {
    output_.close();  // an opener that found a device and then gave up on it
    return false;
  }
  return output_.start();
}

}  // namespace tavi
