/*
 * Gives the rest of the program typed access to the skin image and fonts linked in as byte arrays.
 * Each call just pairs an array with its size, with no loading or decoding.
 */
#include "resources/ui/ui_resources.h"

#include <cstddef>

extern "C" {
// C linkage keeps these names unmangled, so the definitions must use exactly the same spelling.
extern const unsigned char tavi_ui_skin_png[];
extern const std::size_t tavi_ui_skin_png_size;
extern const unsigned char tavi_ui_font_inter_regular[];
extern const std::size_t tavi_ui_font_inter_regular_size;
extern const unsigned char tavi_ui_font_inter_medium[];
extern const std::size_t tavi_ui_font_inter_medium_size;
extern const unsigned char tavi_ui_font_inter_bold[];
extern const std::size_t tavi_ui_font_inter_bold_size;
extern const unsigned char tavi_ui_font_mono_regular[];
extern const std::size_t tavi_ui_font_mono_regular_size;
extern const unsigned char tavi_ui_font_mono_bold[];
extern const std::size_t tavi_ui_font_mono_bold_size;
}

namespace tavi {

EmbeddedData uiSkinPng() { return {tavi_ui_skin_png, tavi_ui_skin_png_size}; }

EmbeddedData uiFont(UiFontFile file) {
  // Without a default label, compilers can warn when a new enumerator has no case; a value cast
  // from outside the enum falls through to the empty result.
  switch (file) {
    case UiFontFile::InterRegular:
      return {tavi_ui_font_inter_regular, tavi_ui_font_inter_regular_size};
    case UiFontFile::InterMedium:
      return {tavi_ui_font_inter_medium, tavi_ui_font_inter_medium_size};
    case UiFontFile::InterBold:
      return {tavi_ui_font_inter_bold, tavi_ui_font_inter_bold_size};
    case UiFontFile::MonoRegular:
      return {tavi_ui_font_mono_regular, tavi_ui_font_mono_regular_size};
    case UiFontFile::MonoBold:
      return {tavi_ui_font_mono_bold, tavi_ui_font_mono_bold_size};
  }
  return {};
}

}  // namespace tavi
