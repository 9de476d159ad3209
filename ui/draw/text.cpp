#include "ui/draw/text.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <utility>

#include "ui/colour.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// Bytes of the UTF-8 character starting at `at`, cut at the end of the text.
std::size_t charLength(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t n = 1;
  if ((lead & 0xE0) == 0xC0)
    n = 2;
  else if ((lead & 0xF0) == 0xE0)
    n = 3;
  else if ((lead & 0xF8) == 0xF0)
    n = 4;
  return std::min(n, text.size() - at);
}

// ImGui measures at sizes of at least 1 px; smaller sizes scale that result.
float runWidth(ImFont* font, float size, std::string_view run) {
  float measured = std::max(1.0f, size);
  ImVec2 extent = font->CalcTextSizeA(measured, FLT_MAX, 0.0f, run.data(), run.data() + run.size());
  return extent.x * (size / measured);
}

// The text a role shows, built without touching the heap for labels of
// ordinary length: upper-cased when the role asks for capitals (ASCII only;
// other bytes, UTF-8 sequences included, pass unchanged) and optionally cut
// and closed with an ellipsis.
class ShownText {
 public:
  ShownText(std::string_view text, bool upperCase) {
    if (!upperCase) {
      view_ = text;
      return;
    }
    char* out = reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    view_ = {out, text.size()};
  }
  ShownText(const ShownText&) = delete;
  ShownText& operator=(const ShownText&) = delete;

  std::string_view view() const { return view_; }

  // Keeps the first `length` bytes and appends the ellipsis.
  void cutWithEllipsis(std::size_t length) {
    std::string_view kept = view_.substr(0, length);
    std::size_t total = kept.size() + kEllipsis.size();
    char* out;
    if (total <= sizeof(local_)) {
      out = local_;
    } else {
      // The heap buffer may be where `kept` lives; build the new one beside it.
      std::string joined(kept);
      joined.append(kEllipsis);
      heap_.swap(joined);
      view_ = heap_;
      return;
    }
    std::memmove(out, kept.data(), kept.size());
    std::memcpy(out + kept.size(), kEllipsis.data(), kEllipsis.size());
    view_ = {out, total};
  }

 private:
  char* reserve(std::size_t size) {
    if (size <= sizeof(local_)) return local_;
    heap_.resize(size);
    return heap_.data();
  }

  char local_[256];
  std::string heap_;
  std::string_view view_;
};

// A role's face and metrics at the current scale.
struct RoleMetrics {
  ImFont* font;
  float size;
  float spacing;
  bool upperCase;
};

RoleMetrics metricsFor(TextRole role) {
  TextStyle style = textStyle(role);
  float s = currentScale();
  return {fontFor(context()->fonts, style.font), style.size * s, style.letterSpacing * s, style.upperCase};
}

TextFit fitShown(std::string_view shown, const RoleMetrics& m, float maxWidth) {
  float full = spacedTextWidth(m.font, m.size, shown, m.spacing);
  if (full <= maxWidth + 0.5f) return {shown.size(), false};
  float budget = maxWidth - runWidth(m.font, m.size, kEllipsis) - m.spacing;
  std::size_t kept = 0;
  while (kept < shown.size()) {
    std::size_t next = kept + charLength(shown, kept);
    if (spacedTextWidth(m.font, m.size, shown.substr(0, next), m.spacing) > budget) break;
    kept = next;
  }
  return {kept, true};
}

}  // namespace

RoleFont::RoleFont(TextRole role) {
  TextStyle style = textStyle(role);
  UiContext* ui = context();
  // ImGui multiplies pushed sizes by the style's DPI factor, which holds the
  // display scale, so hand it the size without that factor.
  float size = std::max(1.0f, style.size * currentScale()) / ui->displayScale;
  ImGui::PushFont(fontFor(ui->fonts, style.font), size);
}

RoleFont::~RoleFont() { ImGui::PopFont(); }

void drawSpacedText(ImDrawList* drawList, ImFont* font, float size, ImVec2 pos, std::string_view text, float spacing,
                    ImU32 colour) {
  if (text.empty() || size < 1.0f) return;
  if (spacing == 0.0f) {
    drawList->AddText(font, size, pos, colour, text.data(), text.data() + text.size());
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    std::string_view one = text.substr(at, charLength(text, at));
    drawList->AddText(font, size, pos, colour, one.data(), one.data() + one.size());
    pos.x += runWidth(font, size, one) + spacing;
    at += one.size();
  }
}

float spacedTextWidth(ImFont* font, float size, std::string_view text, float spacing) {
  if (text.empty()) return 0.0f;
  if (spacing == 0.0f) return runWidth(font, size, text);
  float width = 0.0f;
  int count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    std::size_t n = charLength(text, at);
    width += runWidth(font, size, text.substr(at, n));
    at += n;
  }
  return width + static_cast<float>(count - 1) * spacing;
}

namespace {
TextProbe& textProbe() {
  static TextProbe probe;
  return probe;
}
void reportText(ImVec2 pos, float width, float height, std::string_view shown) {
  if (const TextProbe& probe = textProbe()) probe(Rect{pos.x, pos.y, width, height}, shown);
}
}  // namespace

void setTextProbe(TextProbe probe) { textProbe() = std::move(probe); }

ImVec2 measureText(std::string_view text, TextRole role) {
  RoleMetrics m = metricsFor(role);
  ShownText shown(text, m.upperCase);
  return ImVec2(spacedTextWidth(m.font, m.size, shown.view(), m.spacing), m.size);
}

TextFit fitText(std::string_view text, TextRole role, float maxWidth) {
  RoleMetrics m = metricsFor(role);
  ShownText shown(text, m.upperCase);
  return fitShown(shown.view(), m, maxWidth);
}

void drawText(ImDrawList* drawList, const Rect& r, std::string_view text, TextRole role, std::uint32_t colour,
              Align align) {
  RoleMetrics m = metricsFor(role);
  ShownText shown(text, m.upperCase);
  TextFit fit = fitShown(shown.view(), m, r.w);
  if (fit.cut) shown.cutWithEllipsis(fit.length);
  float width = spacedTextWidth(m.font, m.size, shown.view(), m.spacing);
  float x = r.x;
  if (align == Align::Centre)
    x = r.x + (r.w - width) * 0.5f;
  else if (align == Align::End)
    x = r.x + r.w - width;
  // The line box is centred, whatever glyphs it holds, so labels of one row
  // share a baseline.
  float y = r.y + (r.h - m.size) * 0.5f;
  drawSpacedText(drawList, m.font, m.size, ImVec2(x, y), shown.view(), m.spacing, toDrawColour(colour));
  reportText(ImVec2(x, y), width, m.size, shown.view());
}

void drawTextAt(ImDrawList* drawList, ImVec2 pos, std::string_view text, TextRole role, std::uint32_t colour) {
  RoleMetrics m = metricsFor(role);
  ShownText shown(text, m.upperCase);
  drawSpacedText(drawList, m.font, m.size, pos, shown.view(), m.spacing, toDrawColour(colour));
  if (textProbe()) reportText(pos, spacedTextWidth(m.font, m.size, shown.view(), m.spacing), m.size, shown.view());
}

}  // namespace tavi::ui
