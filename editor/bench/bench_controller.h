#pragma once

#include "editor/bench/bench_page.h"
#include "editor/editor_context.h"

namespace tavi {

struct ParamHelp;

// Binds the bench page's callbacks to edits through the context and pushes
// the project back into the page's views after every change.
class BenchController {
 public:
  BenchController(EditorContext* context, BenchPage* page) : context_(context), page_(page) {}

  /// Installs every view callback; once, from the editor view's constructor.
  void wire();
  /// Re-reads the selection and the current part into every bench view.
  void refresh();
  /// Hands the drum graphs a source of the engine's live parameter values.
  void tickLive();
  /// The add-track picker, the track menu and the pool-full dialog.
  void drawTrackPopups();
  /// The help row of a sound's parameter by combined index; null when the
  /// catalogue has no id there or no table names it. Reads only static tables.
  static const ParamHelp* paramHelp(std::uint8_t machineKind, std::uint32_t index) noexcept;

 private:
  EditorContext* context_;
  BenchPage* page_;
};

}  // namespace tavi
