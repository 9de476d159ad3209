#include "ui/context/theme.h"

#include <imgui.h>

#include <cstdint>

#include "ui/colour.h"

namespace tavi::ui {

namespace {

// A packed 0xAARRGGBB colour as ImGui's floats, each channel exactly n / 255.
ImVec4 packed(std::uint32_t argb) {
  auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; };
  return ImVec4(channel(16), channel(8), channel(0), channel(24));
}

// 0xRRGGBB plus an alpha byte.
ImVec4 rgb(std::uint32_t rgb, std::uint32_t alpha = 255) { return packed((alpha << 24) | (rgb & 0xFFFFFFu)); }

// The frame and grab tints are derived so that hover and active states stay
// a fixed step lighter than their base whatever the base is.
constexpr std::uint32_t kFrame = 0xFF202C19;
constexpr std::uint32_t kAccent = 0xFF8DC63F;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

}  // namespace

void applyTheme(ImGuiStyle& style) {
  style.WindowPadding = ImVec2(8, 6);
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  style.ChildRounding = 8;
  style.PopupRounding = 6;
  style.PopupBorderSize = 1;
  style.FramePadding = ImVec2(6, 4);
  style.FrameRounding = 4;
  style.FrameBorderSize = 0;
  style.ItemSpacing = ImVec2(8, 4);
  style.ItemInnerSpacing = ImVec2(4, 4);
  style.ScrollbarSize = 10;
  style.ScrollbarRounding = 5;
  style.GrabRounding = 4;
  style.TabRounding = 4;
  // Tooltips wait for the pointer to settle briefly, then for a normal delay,
  // so sweeping across a dense panel does not flash a tooltip per knob.
  style.HoverStationaryDelay = 0.1f;
  style.HoverDelayNormal = 0.6f;
  style.HoverFlagsForTooltipMouse =
      ImGuiHoveredFlags_Stationary | ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled;

  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = rgb(0xF0EED8);
  c[ImGuiCol_TextDisabled] = rgb(0x5D5F4A);
  // Windows are see-through: the root window paints the skin behind everything.
  c[ImGuiCol_WindowBg] = rgb(0x000000, 0);
  c[ImGuiCol_ChildBg] = rgb(0x000000, 0);
  c[ImGuiCol_PopupBg] = rgb(0x1F2A15, 242);
  c[ImGuiCol_Border] = rgb(0x2A3520);
  c[ImGuiCol_BorderShadow] = rgb(0x000000, 0);
  c[ImGuiCol_FrameBg] = packed(kFrame);
  c[ImGuiCol_FrameBgHovered] = packed(lerpColour(kFrame, kWhite, 0.06f));
  c[ImGuiCol_FrameBgActive] = packed(lerpColour(kFrame, kWhite, 0.10f));
  c[ImGuiCol_TitleBg] = rgb(0x1A2214);
  c[ImGuiCol_TitleBgActive] = rgb(0x1A2214);
  c[ImGuiCol_TitleBgCollapsed] = rgb(0x1A2214);
  c[ImGuiCol_MenuBarBg] = rgb(0x1A2214);
  c[ImGuiCol_ScrollbarBg] = rgb(0x000000, 0);
  c[ImGuiCol_ScrollbarGrab] = rgb(0x3E5827);
  c[ImGuiCol_ScrollbarGrabHovered] = rgb(0x5A8A1A);
  c[ImGuiCol_ScrollbarGrabActive] = packed(kAccent);
  c[ImGuiCol_CheckMark] = packed(kAccent);
  c[ImGuiCol_SliderGrab] = packed(kAccent);
  c[ImGuiCol_SliderGrabActive] = packed(lerpColour(kAccent, kWhite, 0.2f));
  c[ImGuiCol_Button] = rgb(0x25331A);
  c[ImGuiCol_ButtonHovered] = rgb(0x2F4121);
  c[ImGuiCol_ButtonActive] = rgb(0x3E5827);
  c[ImGuiCol_Header] = rgb(0x3E5827);
  c[ImGuiCol_HeaderHovered] = rgb(0x2F4121);
  c[ImGuiCol_HeaderActive] = rgb(0x3E5827);
  c[ImGuiCol_Separator] = rgb(0x2A3520);
  c[ImGuiCol_SeparatorHovered] = rgb(0x5A8A1A);
  c[ImGuiCol_SeparatorActive] = packed(kAccent);
  c[ImGuiCol_ResizeGrip] = rgb(0x000000, 0);
  c[ImGuiCol_ResizeGripHovered] = rgb(0x5A8A1A);
  c[ImGuiCol_ResizeGripActive] = packed(kAccent);
  c[ImGuiCol_TabHovered] = rgb(0x2F4121);
  c[ImGuiCol_Tab] = rgb(0x25331A);
  c[ImGuiCol_TabSelected] = rgb(0x3E5827);
  c[ImGuiCol_PlotLines] = packed(kAccent);
  c[ImGuiCol_PlotHistogram] = packed(kAccent);
  c[ImGuiCol_TableHeaderBg] = rgb(0x1A2214);
  c[ImGuiCol_TableBorderStrong] = rgb(0x2A3520);
  c[ImGuiCol_TableBorderLight] = rgb(0x2A3520, 128);
  c[ImGuiCol_TextSelectedBg] = ImVec4(0x5A / 255.0f, 0x8A / 255.0f, 0x1A / 255.0f, 0.6f);
  c[ImGuiCol_DragDropTarget] = packed(kAccent);
  c[ImGuiCol_NavCursor] = packed(kAccent);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.6f);
}

}  // namespace tavi::ui
