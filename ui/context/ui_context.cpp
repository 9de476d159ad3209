#include "ui/context/ui_context.h"

#include <stdexcept>

#include "ui/context/fonts.h"
#include "ui/context/theme.h"
#include "ui/context/theme_images.h"

namespace tavi::ui {

namespace {

// Layouts nest a few boxes deep; reserving up front keeps pushScale from
// allocating in the middle of a frame.
constexpr std::size_t kScaleStackReserve = 16;
// Text size ImGui's own items use at 100 % scale: the Body role.
constexpr float kBaseFontSize = 12.0f;

}  // namespace

UiContext* UiContext::create() {
  auto* ui = new UiContext();
  ui->scaleStack.reserve(kScaleStackReserve);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ui->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(ui->imgui);
  try {
    ImGuiIO& io = ImGui::GetIO();
    io.UserData = ui;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ui->fonts = loadFonts(io.Fonts);
    auto [skin, shadow] = loadThemeImages(io.Fonts);
    ui->skinRect = skin;
    ui->shadowRect = shadow;
    applyStyle(ui);
  } catch (...) {
    ImGui::DestroyContext(ui->imgui);
    ImGui::SetCurrentContext(previous);
    delete ui;
    throw;
  }
  if (previous != nullptr) ImGui::SetCurrentContext(previous);
  return ui;
}

void UiContext::destroy(UiContext* ui) {
  if (ui == nullptr) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::DestroyContext(ui->imgui);
  // DestroyContext leaves no context current when it destroyed the current one.
  if (previous != ui->imgui) ImGui::SetCurrentContext(previous);
  delete ui;
}

void UiContext::setDisplayScale(float scale) {
  if (!(scale > 0.0f)) throw std::invalid_argument("tavi-ui: display scale must be positive");
  ContextScope scope(this);
  displayScale = scale;
  applyStyle(this);
}

UiContext* context() {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  return static_cast<UiContext*>(ImGui::GetIO().UserData);
}

ContextScope::ContextScope(UiContext* ui) : previous_(ImGui::GetCurrentContext()) {
  ImGui::SetCurrentContext(ui->imgui);
}

ContextScope::~ContextScope() { ImGui::SetCurrentContext(previous_); }

float currentScale() {
  UiContext* ui = context();
  if (ui == nullptr) return 1.0f;
  float scale = ui->displayScale;
  for (float factor : ui->scaleStack) scale *= factor;
  return scale;
}

void pushScale(float factor) { context()->scaleStack.push_back(factor); }

void popScale() {
  std::vector<float>& stack = context()->scaleStack;
  IM_ASSERT(!stack.empty() && "popScale without pushScale");
  // An unmatched pop is a caller's slip; it must not take the stack below empty.
  if (!stack.empty()) stack.pop_back();
}

void applyStyle(UiContext* ui) {
  ContextScope scope(ui);
  ImGuiStyle& style = ImGui::GetStyle();
  // Always from the defaults, so repeated scale changes never compound.
  style = ImGuiStyle();
  applyTheme(style);
  style.ScaleAllSizes(ui->displayScale);
  style.FontScaleDpi = ui->displayScale;
  style.FontSizeBase = kBaseFontSize;
}

void skinUv(ImVec2& uvMin, ImVec2& uvMax) {
  ImFontAtlasRect r;
  UiContext* ui = context();
  if (ui == nullptr || !ImGui::GetIO().Fonts->GetCustomRect(ui->skinRect, &r) || r.w == 0 || r.h == 0) {
    uvMin = uvMax = ImVec2(0, 0);
    return;
  }
  float du = (r.uv1.x - r.uv0.x) / r.w;
  float dv = (r.uv1.y - r.uv0.y) / r.h;
  uvMin = ImVec2(r.uv0.x + du, r.uv0.y + dv);
  uvMax = ImVec2(r.uv1.x - du, r.uv1.y - dv);
}

}  // namespace tavi::ui
