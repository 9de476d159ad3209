// The editor's texts use a few characters beyond ASCII; the embedded faces
// must draw them, not the fallback box. Glyphs are baked on first use, so
// each is looked up at the sizes the editor draws them.
#include <gtest/gtest.h>
#include <imgui.h>

#include "tests/ui/headless_ui.h"
#include "ui/context/text_style.h"

namespace tavi {
namespace {

TEST(EditorGlyphs, TheEmbeddedFacesDrawTheEditorsSymbols) {
  struct Symbol {
    ImWchar code;
    const char* name;
  };
  const Symbol symbols[] = {
      {0x2014, "em dash"}, {0x00D7, "multiplication sign"}, {0x00B7, "middle dot"},
      {0x2192, "right arrow"}, {0x25BE, "small down triangle"},
  };
  const float sizes[] = {10.0f, 11.0f, 12.0f, 14.0f, 18.0f};
  ui::testing::HeadlessUi ui(1.5f);
  ui.frame([&] {
    for (int face = 0; face < ui::kFontRoleCount; ++face) {
      ImFont* font = ui.ui->fonts[static_cast<std::size_t>(face)];
      ASSERT_NE(font, nullptr);
      for (const Symbol& symbol : symbols) {
        EXPECT_TRUE(font->IsGlyphInFont(symbol.code)) << font->GetDebugName() << ": " << symbol.name;
        for (float size : sizes) {
          const ImFontGlyph* glyph = font->GetFontBaked(size * 1.5f)->FindGlyphNoFallback(symbol.code);
          EXPECT_NE(glyph, nullptr) << font->GetDebugName() << ": " << symbol.name << " at " << size;
          if (glyph == nullptr) continue;
          EXPECT_TRUE(glyph->Visible) << font->GetDebugName() << ": " << symbol.name << " at " << size;
          EXPECT_GT(glyph->AdvanceX, 0.0f) << font->GetDebugName() << ": " << symbol.name;
        }
      }
    }
  });
}

}  // namespace
}  // namespace tavi
