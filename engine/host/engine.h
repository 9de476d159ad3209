#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/dsp/voice/voice.h"
#include "engine/host/process_context.h"
#include "engine/model/edit_command.h"
#include "engine/model/model_limits.h"
#include "engine/model/project.h"
#include "engine/model/sample_table.h"
#include "engine/sequencer/step_scheduler.h"

namespace tavi::tm {

// The audio side of the instrument: the engine's own copy of the project, the
// sequencer and the 16 voices (an A and a B voice per track), with the
// lock-free hand-overs from the user-interface thread: a ring of edit
// commands, a slot for whole projects with a ring that hands replaced copies
// back to be freed, the sample table pointer and the release handshake for
// sample audio. Each hand-over has exactly one writer and one reader. Nothing
// the audio thread runs allocates, locks or calls the system.
struct Engine {
  static constexpr std::uint32_t commandCapacity = 1024;
  static constexpr std::uint32_t retireCapacity = 8;
  static constexpr std::size_t eventCapacity = 256;
  static constexpr int voiceCount = 16;
  static constexpr int trackCount = static_cast<int>(kTracksPerPart);
  static constexpr int paramSlots = static_cast<int>(kSoundParamCount);

  // --- Hand-over ---
  std::array<EditCommand, commandCapacity> commands{};
  std::atomic<std::uint32_t> commandWrite{0};
  std::atomic<std::uint32_t> commandRead{0};
  std::atomic<const SampleTable*> sampleTable{nullptr};
  std::atomic<std::int32_t> currentStep{0};
  std::atomic<Project*> snapshot{nullptr};
  std::array<Project*, retireCapacity> retired{};
  std::atomic<std::uint32_t> retiredWrite{0};
  std::atomic<std::uint32_t> retiredRead{0};
  std::atomic<std::uint8_t> keepPart{0};
  // The ring's write index when the pending project was posted: it holds the
  // commands queued before that, and those queued after still apply on top.
  std::atomic<std::uint32_t> snapshotWrite{0};
  std::atomic<std::uint32_t> releaseRequests{0};
  std::atomic<std::uint32_t> releaseAcknowledged{0};
  // The table the block in progress reads; null between blocks. A table that
  // is named here must not be rebuilt.
  std::atomic<const SampleTable*> tableInUse{nullptr};

  // --- Audio thread ---
  double sampleRate = 44100.0;
  std::int32_t blockSize = 512;
  std::uint8_t wasPlaying = 0;
  // A transport stop fades the voices out over this many frames, and stops
  // them at its end; 0 while no stop is fading.
  std::int32_t stopFadeLength = 0;
  std::int32_t stopFadeDone = 0;  // of those, the frames already faded
  std::uint64_t sampleClock = 0;
  Project project{};
  std::int32_t currentPart = 0;
  std::array<Voice, voiceCount> voices{};
  std::array<Voice*, kTracksPerPart> voiceA{};
  std::array<Voice*, kTracksPerPart> voiceB{};
  std::array<float, kTracksPerPart> gainLeftA{};
  std::array<float, kTracksPerPart> gainRightA{};
  std::array<float, kTracksPerPart> gainLeftB{};
  std::array<float, kTracksPerPart> gainRightB{};
  std::uint32_t releaseSeen = 0;
  const SampleTable* blockTable = nullptr;  // the table of the block in progress, which voices get
  std::array<std::int8_t, kTracksPerPart> loadedSound{};
  std::array<std::uint8_t, kTracksPerPart> roundRobin{};
  std::array<float, kTracksPerPart> panOffset{};
  StepScheduler scheduler{};
  std::vector<StepEvent> events;
  std::vector<float> scratchLeft;
  std::vector<float> scratchRight;
  // The A voices' live parameter values at the end of the last block, for the
  // editor's displays: the voices themselves belong to the audio thread.
  std::array<std::atomic<float>, kTracksPerPart * kSoundParamCount> liveValues{};

  /// Pairs the voices of each track; the ring and the slots start empty.
  Engine();
  /// Frees a pending snapshot and every retired block; runs after audio stopped.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- User-interface thread (engine.cpp) ---

  /// Queues one edit for the audio thread; false when the ring is full and it was dropped.
  bool queueCommand(const EditCommand& cmd) noexcept;
  /// Hands a heap copy of a whole project to the audio thread, which owns it from now on.
  void postProjectSnapshot(Project* block, bool keep);
  /// Frees every project block that the audio thread has retired.
  void drainRetiredBlocks();
  /// Stores the table the voices play from (release order).
  void setSampleTable(const SampleTable* table) noexcept;
  /// Waits, at most until the block in progress ends, while the audio thread reads `table`.
  void waitUntilTableFree(const SampleTable* table) const noexcept;
  /// The live value of parameter `param` of track `track` as the last block left it; 0 out of range.
  float liveParamValue(std::uint32_t track, std::uint32_t param) const noexcept;

  // --- Audio thread: hand-over (engine.cpp) ---

  /// Takes a posted project, if any: copy, discard the queued commands it holds, adopt, retire.
  void takeSnapshot() noexcept;
  /// Applies every queued command in order, up to those a pending project already holds.
  void drainCommands() noexcept;
  /// Acknowledges release requests once no voice that sounded at the request still does.
  void updateReleaseHandshake() noexcept;

  // --- Block processing (engine_block.cpp) ---

  /// Sizes the buffers for `rate` and `frames` and starts on the demo project; allocates.
  void prepare(double rate, std::int32_t frames);
  /// Replaces the project before the audio device starts.
  void loadProject(const Project& p);
  /// Follows a project that replaced the engine's own.
  void adoptSnapshot(bool keep) noexcept;
  /// One block of `frames` <= blockSize frames; overwrites both buffers with the mix.
  void process(float* left, float* right, std::int32_t frames, const ProcessContext& context) noexcept;
  /// One queued command, on the audio thread.
  void applyCommand(const EditCommand& cmd) noexcept;
  /// Writes the macro contributions into the A voices.
  void refreshVoices() noexcept;
  /// Renders `n` frames of a voice and adds them to the output with the two gains.
  void renderVoiceInto(Voice& voice, std::int32_t track, float gainLeft, float gainRight, float* left, float* right,
                       std::int32_t n, std::int32_t offset) noexcept;
  /// One stereo sub-block of a voice into zeroed buffers.
  void renderVoiceStereo(Voice& voice, float* left, float* right, std::int32_t n) noexcept;
  /// Keeps the modulation clocks of a voice that is not rendered in step.
  void advanceIdleVoice(Voice& voice, std::int32_t n) noexcept;

  // --- Track voices and step events (track_voices.cpp) ---

  /// Loads sound `sound` of the current part into the track's A voice.
  void reloadTrackVoice(std::int32_t track, std::int32_t sound) noexcept;
  /// Reloads sound `sound` into every track in use that plays it, and into `track` when that plays it.
  void reloadTracksPlaying(std::int32_t sound, std::uint32_t track) noexcept;
  /// Resets the per-track tables and loads every track's sound.
  void rebuildVoices() noexcept;
  /// One step event at its frame.
  void handleEvent(const StepEvent& e) noexcept;
  /// The slide of a triggering step toward the track's next hit.
  void startSlide(const StepEvent& e) noexcept;

 private:
  // Whether a voice playing `sound` for `track` follows the steps' notes.
  static std::uint8_t chromaticFor(const Track& track, const Sound& sound) noexcept;
  Part& playingPart() noexcept { return project.part; }
  int tracksInUse() const noexcept;
  void panGains(std::int32_t track, float& left, float& right) const noexcept;
  void renderSegment(float* left, float* right, std::int32_t from, std::int32_t to) noexcept;
  std::int32_t scheduleChunk(std::int32_t frames) noexcept;
  bool anyVoiceActive() const noexcept;
  // The transport stopped: starts the voices' fade, or stops them at once when none sounds.
  void beginStop() noexcept;
  // Renders the next frames of a stop's fade into the front of the block and returns how many.
  std::int32_t renderStopFade(float* left, float* right, std::int32_t n) noexcept;
  // Runs the sequencer over [from, n) and renders the voices, cut at every event.
  void renderSequenced(float* left, float* right, std::int32_t from, std::int32_t n, bool sequencing) noexcept;
  void handTableToVoices() noexcept;
  // Where draining stops: the write index, or where a pending project was posted.
  std::uint32_t drainEnd(std::uint32_t read) const noexcept;
  void publishLiveValues() noexcept;
};

}  // namespace tavi::tm
