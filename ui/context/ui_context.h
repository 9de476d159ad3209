#pragma once

// ui/context: the toolkit's per-window state and what it loads: the context
// with its scale, fonts, text roles, theme and theme images, the state store,
// the files dragged onto the window, file dialog requests and keyboard
// shortcuts. It uses only the files at the top of ui/.

#include <imgui.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/context/dropped_files.h"
#include "ui/context/file_dialog_state.h"
#include "ui/context/state_store.h"
#include "ui/context/text_style.h"

namespace tavi::ui {

// The type-a-value popup's editing state: which item, where, and its text.
struct NumberEntryState {
  std::uint32_t id = 0;  // 0 = nothing being edited
  float anchorX = 0.0f;
  float anchorY = 0.0f;
  char text[64] = {};
  std::uint32_t frame = 0;
  std::uint32_t opening = 0;  // counts openings, so each has a field of its own
  int drawnFrame = -1;        // the ImGui frame its owner last ran it in
  // The control the box belongs to, where its owner last drew it (w and h 0
  // until the owner first gives it), and the window's size as it opened.
  float controlX = 0.0f, controlY = 0.0f, controlW = 0.0f, controlH = 0.0f;
  float displayW = 0.0f, displayH = 0.0f;
};

// The toolkit's per-window state. Owns its Dear ImGui context and hangs
// itself on that context's IO block, so any toolkit function can find it
// from whichever ImGui context is current.
struct UiContext {
  ImGuiContext* imgui = nullptr;
  FontSet fonts{};
  std::int32_t skinRect = -1;
  std::int32_t shadowRect = -1;
  float displayScale = 1.0f;
  std::vector<float> scaleStack;
  NumberEntryState numberEntry;
  // Switches the renderer to additive blending; null when the host has none.
  ImDrawCallback additiveCallback = nullptr;
  // The host's kept picture of the backdrop and frame glow, which the root
  // window draws as one quad in their place; invalid when it keeps none.
  ImTextureID stillLayer = ImTextureID_Invalid;
  std::unordered_map<std::uint32_t, double> flashTimes;
  // The frame in which a widget that uses the wheel took it (ui/widgets/scroll_bar.h).
  int wheelTakenFrame = -1;
  StateStore stateStore;
  DroppedFiles droppedFiles;
  FileDialogState fileDialogs;

  // Builds a context with fonts, theme images and style. The previously
  // current ImGui context stays current (the new one when there was none).
  // Throws std::runtime_error when fonts or theme images cannot be loaded.
  static UiContext* create();
  // Destroys the ImGui context and the UI context; null is ignored.
  static void destroy(UiContext* ui);

  // Sets pixels per interface unit and rebuilds the style from the defaults.
  // Throws std::invalid_argument for a scale that is not positive.
  void setDisplayScale(float scale);
};

// The UI context of the current ImGui context (null when it has none).
UiContext* context();

// Makes a UI context's ImGui context current for a scope, then restores.
class ContextScope {
 public:
  explicit ContextScope(UiContext* ui);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ImGuiContext* previous_;
};

// Display scale times every pushed factor: the multiplier of every size.
float currentScale();
// Multiplies every size drawn until the matching popScale.
void pushScale(float factor);
// Removes the last pushed factor.
void popScale();

// Replaces the current ImGui style by the theme at the context's scale.
void applyStyle(UiContext* ui);

// Texture coordinates of the current UI context's skin without its border.
void skinUv(ImVec2& uvMin, ImVec2& uvMax);

}  // namespace tavi::ui
