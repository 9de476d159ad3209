#pragma once

// An editor view over an engine host with no audio device, drawn in frames
// without a window whose clock the test sets: the ring and the snapshot slot
// keep what the editor handed over, since nothing takes it.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "editor/editor_view.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine_host.h"
#include "tests/ui/headless_ui.h"

namespace tavi::testing {

/// Two projects equal byte for byte.
inline bool sameProject(const tm::Project& a, const tm::Project& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct EditorFixture {
  explicit EditorFixture(std::uint32_t displayOption = 0) {
    host->project = tm::buildDemoProject();
    view = std::make_unique<EditorView>(*host, nullptr, displayOption);
  }

  /// One frame at `ms` milliseconds.
  void frameAt(double ms) { frameAt(ms, {}); }
  /// One frame at `ms` in which `gesture` runs before the view draws, as a
  /// panel's callback runs inside the frame.
  void frameAt(double ms, const std::function<void()>& gesture) {
    ui.begin();
    if (gesture) gesture();
    ui::FrameInfo info;
    info.time = ms / 1000.0;
    info.viewport = ui::Rect{0, 0, 960, 940};
    info.content = ui::Rect{20, 20, 920, 900};
    view->draw(info);
    ui.end();
  }

  /// A command of `kind` on track 0, step 0.
  static tm::EditCommand command(std::uint8_t kind, std::uint32_t index = 0, float value = 0.0f,
                                 std::uint32_t step = 0) {
    tm::EditCommand cmd;
    cmd.kind = kind;
    cmd.index = index;
    cmd.value = value;
    cmd.step = step;
    return cmd;
  }
  void edit(tm::EditCommand cmd) { view->applyEdit(cmd); }
  /// The commands queued since the last call: what the editor applied to its
  /// project and handed on (nothing takes them without sound).
  std::vector<tm::EditCommand> drained() {
    tm::Engine& e = host->engine;
    std::vector<tm::EditCommand> out;
    for (std::uint32_t i = e.commandRead.load(); i != e.commandWrite.load(); i = (i + 1) % tm::Engine::commandCapacity)
      out.push_back(e.commands[i]);
    e.commandRead.store(e.commandWrite.load());
    return out;
  }

  ui::testing::HeadlessUi ui;
  std::unique_ptr<EngineHost> host = std::make_unique<EngineHost>();
  std::unique_ptr<EditorView> view;
};

}  // namespace tavi::testing
