// The engine's hand-overs between the user-interface thread and the audio
// thread. Every item has one writer; indices are published with release order
// after the data they guard, and read with acquire order before it.
#include "engine/host/engine.h"

#include <cstdint>
#include <thread>

#include "engine/edits/track_list_edits.h"

namespace tavi::tm {

Engine::Engine() {
  for (int t = 0; t < trackCount; ++t) {
    voiceA[static_cast<std::size_t>(t)] = &voices[static_cast<std::size_t>(t)];
    voiceB[static_cast<std::size_t>(t)] = &voices[static_cast<std::size_t>(t + trackCount)];
  }
}

Engine::~Engine() {
  delete snapshot.exchange(nullptr);
  drainRetiredBlocks();
}

bool Engine::queueCommand(const EditCommand& cmd) noexcept {
  const std::uint32_t write = commandWrite.load(std::memory_order_relaxed);
  const std::uint32_t next = (write + 1) % commandCapacity;
  // A full ring drops the command: the editor's project keeps the change and
  // the next snapshot brings the engine's copy level again.
  if (next == commandRead.load(std::memory_order_acquire)) return false;
  commands[write] = cmd;
  commandWrite.store(next, std::memory_order_release);
  return true;
}

void Engine::postProjectSnapshot(Project* block, bool keep) {
  keepPart.store(keep ? 1 : 0, std::memory_order_relaxed);
  snapshotWrite.store(commandWrite.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // A copy the audio thread never took is simply superseded.
  delete snapshot.exchange(block);
}

void Engine::drainRetiredBlocks() {
  std::uint32_t read = retiredRead.load(std::memory_order_relaxed);
  while (read != retiredWrite.load(std::memory_order_acquire)) {
    delete retired[read];
    retired[read] = nullptr;
    read = (read + 1) % retireCapacity;
    retiredRead.store(read, std::memory_order_release);
  }
}

// Publishing and the wait below pair with the audio thread's naming of its
// table (store the name, then read the published pointer again). Both sides
// need sequentially consistent order: with a release store here the wait could
// read a stale name while the audio thread still sees the old table published.
void Engine::setSampleTable(const SampleTable* table) noexcept { sampleTable.store(table, std::memory_order_seq_cst); }

void Engine::waitUntilTableFree(const SampleTable* table) const noexcept {
  // The audio thread names its table for one block at most, so this waits
  // for a few milliseconds at worst, and not at all while no block runs.
  while (tableInUse.load(std::memory_order_seq_cst) == table) std::this_thread::yield();
}

float Engine::liveParamValue(std::uint32_t track, std::uint32_t param) const noexcept {
  if (track >= kTracksPerPart || param >= kSoundParamCount) return 0.0f;
  return liveValues[track * kSoundParamCount + param].load(std::memory_order_relaxed);
}

void Engine::takeSnapshot() noexcept {
  const std::uint32_t write = retiredWrite.load(std::memory_order_relaxed);
  const std::uint32_t next = (write + 1) % retireCapacity;
  // With the retire ring full the audio thread could neither hand the block
  // back nor free it, so the project waits in its slot until the editor has
  // drained the ring.
  if (next == retiredRead.load(std::memory_order_acquire)) return;
  Project* p = snapshot.exchange(nullptr);
  if (p == nullptr) return;
  const bool keep = keepPart.load(std::memory_order_relaxed) != 0;
  // A project that keeps the position may hold the tracks elsewhere (an
  // undone removal, another kit): the hits waiting on them go where they went.
  const TrackPlaces places = keep ? matchTracksById(project.part, p->part) : TrackPlaces{};
  project = *p;
  // The snapshot already holds every edit queued before it was posted; the
  // edits queued since then are still in the ring and apply on top of it.
  commandRead.store(snapshotWrite.load(std::memory_order_relaxed), std::memory_order_release);
  adoptSnapshot(keep);
  if (keep) scheduler.followTracks(places);
  retired[write] = p;
  retiredWrite.store(next, std::memory_order_release);
}

std::uint32_t Engine::drainEnd(std::uint32_t read) const noexcept {
  // The write index first: a command seen here was queued after any post
  // that came before it, so that post is seen below.
  const std::uint32_t write = commandWrite.load(std::memory_order_acquire);
  if (snapshot.load() == nullptr) return write;
  // A project waits (posted during this block, or the retire ring is full):
  // the commands queued after it was posted must wait for it, since applied
  // now, to the project it replaces, they would be lost.
  const std::uint32_t posted = snapshotWrite.load(std::memory_order_relaxed);
  const auto ahead = [read](std::uint32_t index) { return (index + commandCapacity - read) % commandCapacity; };
  return ahead(posted) < ahead(write) ? posted : write;
}

void Engine::drainCommands() noexcept {
  std::uint32_t read = commandRead.load(std::memory_order_relaxed);
  while (read != drainEnd(read)) {
    const EditCommand cmd = commands[read];
    read = (read + 1) % commandCapacity;
    commandRead.store(read, std::memory_order_release);
    applyCommand(cmd);
  }
}

void Engine::updateReleaseHandshake() noexcept {
  const std::uint32_t requests = releaseRequests.load(std::memory_order_acquire);
  if (requests != releaseSeen) {
    releaseSeen = requests;
    for (Voice& v : voices) v.handshakeBusy = v.handshakeBusy != 0 || v.active != 0 ? 1 : 0;
  }
  if (releaseAcknowledged.load(std::memory_order_relaxed) == releaseSeen) return;
  for (const Voice& v : voices) {
    if (v.handshakeBusy != 0) return;
  }
  releaseAcknowledged.store(releaseSeen, std::memory_order_release);
}

}  // namespace tavi::tm
