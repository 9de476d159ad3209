#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <numbers>

namespace tavi::tm {

// The level a preview plays at on each channel: that of a centred track at gain 1 in the groove (its headroom of 0.55
// times the equal-power pan's cos 45 degrees), so a sound auditioned is heard as loud as the groove will play it.
inline constexpr float previewLevel = 0.55f * std::numbers::sqrt2_v<float> / 2.0f;

// One preview as the editor hands it over: the rendered mono buffer, its length
// and the read step, always published and taken together.
struct PreviewSlot {
  const float* buffer = nullptr;
  std::uint32_t length = 0;
  double step = 1.0;  // buffer frames per output frame
};

// The preview voice's hand-over between the editor (one writer) and the audio
// callback (one reader), over three slots: the editor fills the one it holds,
// the callback plays the one it holds, and the third lies between them. An
// atomic exchange swaps the editor's or the callback's slot with the one in
// the middle, so a slot is only ever touched by the side that holds it: the
// editor never writes a buffer the callback plays or is about to take,
// however quickly auditions follow each other. A request the callback never
// took is replaced by the next one, as a newer audition should be.
struct PreviewHandOver {
  static constexpr std::uint8_t slotCount = 3;

  // Editor side. The slot to fill; it stays the editor's until `publish`.
  PreviewSlot& writable() noexcept { return slots[writing]; }
  // Index of that slot, for the editor's own storage behind it.
  std::uint8_t writableIndex() const noexcept { return writing; }
  // Hands the filled slot over as the newest request and takes the one in the middle in return.
  void publish() noexcept {
    writing = static_cast<std::uint8_t>(middle.exchange(static_cast<std::uint8_t>(writing | fresh),
                                                        std::memory_order_acq_rel) &
                                        slotMask);
    requests.store(requests.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  // How many previews the editor has handed over.
  std::uint32_t requestCount() const noexcept { return requests.load(std::memory_order_relaxed); }

  // Audio side. Whether a request waits; a plain load, so a block without one does no locked instruction. Until `take`
  // the slot the callback holds is still its own to read.
  bool hasRequest() const noexcept { return (middle.load(std::memory_order_relaxed) & fresh) != 0; }
  // Takes the newest request when there is one: true when the callback should
  // start the slot it now holds from its first frame. The slot it gave up may
  // be the editor's again at once.
  bool take() noexcept {
    if (!hasRequest()) return false;
    playing = static_cast<std::uint8_t>(middle.exchange(playing, std::memory_order_acq_rel) & slotMask);
    return true;
  }
  // The slot the callback holds; empty until the first request.
  const PreviewSlot& playable() const noexcept { return slots[playing]; }
  std::uint8_t playableIndex() const noexcept { return playing; }

  double position = 0.0;  // audio side: read position in the slot it plays

 private:
  static constexpr std::uint8_t slotMask = 3;
  static constexpr std::uint8_t fresh = 4;  // set on the middle slot while it holds a request not yet taken

  std::array<PreviewSlot, slotCount> slots{};
  std::atomic<std::uint8_t> middle{1};
  std::uint8_t writing = 0;  // editor side
  std::uint8_t playing = 2;  // audio side
  std::atomic<std::uint32_t> requests{0};  // written by the editor alone; read by tests and views
};

}  // namespace tavi::tm
