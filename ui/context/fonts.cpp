#include "ui/context/fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <stdexcept>
#include <string>

#include "resources/ui/ui_resources.h"

namespace tavi::ui {

namespace {

// The size a font is registered at; ImGui 1.92 rasterises every other size on
// demand, so this only matters to code that asks a font for its default.
constexpr float kDefaultFontSize = 12.0f;
// No font file is this short; ImGui refuses such sizes by assertion.
constexpr int kSmallestFontFile = 100;

struct EmbeddedFont {
  UiFontFile file;
  const char* name;
};

constexpr EmbeddedFont kFonts[kFontRoleCount] = {
    {UiFontFile::InterRegular, "Inter Regular"},   {UiFontFile::InterMedium, "Inter Medium"},
    {UiFontFile::InterBold, "Inter Bold"},         {UiFontFile::MonoRegular, "JetBrains Mono"},
    {UiFontFile::MonoBold, "JetBrains Mono Bold"},
};

// Symbols the proportional faces lack (the small triangles of the geometric
// shapes among them) are taken from the monospaced face of the same weight.
// A merged face is asked only for what the first one has no glyph for.
constexpr ImWchar kBorrowedSymbols[] = {0x2190, 0x21FF, 0x25A0, 0x25FF, 0};
struct SymbolDonor {
  bool borrows;
  UiFontFile file;
};
constexpr SymbolDonor kSymbolDonors[kFontRoleCount] = {
    {true, UiFontFile::MonoRegular}, {true, UiFontFile::MonoRegular}, {true, UiFontFile::MonoBold},
    {false, UiFontFile::MonoRegular}, {false, UiFontFile::MonoBold},
};

// Adds the donor's symbols to the font added last.
void borrowSymbols(ImFontAtlas* atlas, UiFontFile donor, const char* name) {
  const EmbeddedData bytes = uiFont(donor);
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  config.MergeMode = true;
  config.GlyphRanges = kBorrowedSymbols;
  ImStrncpy(config.Name, name, IM_ARRAYSIZE(config.Name));
  if (bytes.data == nullptr || bytes.size <= static_cast<std::size_t>(kSmallestFontFile) ||
      atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data), static_cast<int>(bytes.size),
                                  kDefaultFontSize, &config) == nullptr)
    throw std::runtime_error(std::string("tavi-ui: embedded font failed to load: ") + name);
}

}  // namespace

ImFont* loadFont(ImFontAtlas* atlas, const void* data, int size, const char* name) {
  ImFontConfig config;
  // The bytes sit in the program's read-only image and must never be freed.
  // (This ImGui release keeps a private copy of data it does not own.)
  config.FontDataOwnedByAtlas = false;
  ImStrncpy(config.Name, name, IM_ARRAYSIZE(config.Name));
  ImFont* font = nullptr;
  if (data != nullptr && size > kSmallestFontFile) {
    // ImGui treats unreadable font data as a programmer's slip and asserts;
    // for us it is a damaged build, reported by exception like the others.
    ImGuiContext* imgui = ImGui::GetCurrentContext();
    bool asserted = imgui != nullptr && imgui->IO.ConfigErrorRecoveryEnableAssert;
    if (imgui != nullptr) imgui->IO.ConfigErrorRecoveryEnableAssert = false;
    font = atlas->AddFontFromMemoryTTF(const_cast<void*>(data), size, kDefaultFontSize, &config);
    if (imgui != nullptr) imgui->IO.ConfigErrorRecoveryEnableAssert = asserted;
  }
  if (font == nullptr) throw std::runtime_error(std::string("tavi-ui: embedded font failed to load: ") + name);
  return font;
}

FontSet loadFonts(ImFontAtlas* atlas) {
  FontSet fonts{};
  for (int i = 0; i < kFontRoleCount; ++i) {
    EmbeddedData bytes = uiFont(kFonts[i].file);
    fonts[i] = loadFont(atlas, bytes.data, static_cast<int>(bytes.size), kFonts[i].name);
    if (kSymbolDonors[i].borrows) borrowSymbols(atlas, kSymbolDonors[i].file, kFonts[i].name);
  }
  return fonts;
}

}  // namespace tavi::ui
