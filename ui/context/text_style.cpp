/*
 * Holds the fixed look of each text role and picks the loaded font for a face. The two lookups
 * chain: the font field of the style from textStyle is the role that fontFor takes.
 */
#include "ui/context/text_style.h"

namespace tavi::ui {

TextStyle textStyle(TextRole role) {
  switch (role) {
    case TextRole::Caption:
      return {10.0f, FontRole::Regular, 0.0f, false};
    case TextRole::Small:
      return {11.0f, FontRole::Regular, 0.0f, false};
    case TextRole::Body:
      return {12.0f, FontRole::Regular, 0.0f, false};
    // Titles are set in spaced capitals so panel headings read as labels, not prose.
    case TextRole::Title:
      return {14.0f, FontRole::Bold, 1.1f, true};
    case TextRole::Display:
      return {22.0f, FontRole::Regular, 0.0f, false};
    case TextRole::Mono:
      return {12.0f, FontRole::Mono, 0.0f, false};
    case TextRole::MonoAlt:
      return {12.0f, FontRole::Mono, 0.0f, false};
    case TextRole::MonoBold:
      return {12.0f, FontRole::MonoBold, 0.0f, false};
    case TextRole::Readout:
      return {20.0f, FontRole::MonoBold, 0.0f, false};
  }
  // Reached by values cast from outside the enum. The member defaults of TextStyle equal the Body
  // row, so change both together.
  return {};
}

ImFont* fontFor(const FontSet& fonts, FontRole role) {
  auto index = static_cast<std::uint32_t>(role);
  // Five faces are loaded, so a role of 5 fails the test and gets fonts[0].
  return index < fonts.size() ? fonts[index] : fonts[0];
}

}  // namespace tavi::ui
