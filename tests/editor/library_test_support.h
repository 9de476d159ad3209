#pragma once

// What the kit browser's and the samples page's window tests share: a fresh
// working folder (the kit library's default "kits" lives under it), short
// WAV files, and where the innermost open popup draws its content.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/samples/wav_codec.h"
#include "ui/rect.h"

namespace tavi::testing {

// Makes a new empty folder the working directory for the test's lifetime.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavi-library-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

/// Writes a short decaying tone as a WAV file and returns its path as text.
inline std::string writeToneWav(const std::filesystem::path& path, int frames = 4410) {
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    samples[static_cast<std::size_t>(i)] =
        0.8f * std::exp(-i / 900.0f) * std::sin(2.0f * 3.14159265f * 110.0f * static_cast<float>(i) / 44100.0f);
  const std::vector<std::uint8_t> bytes = tm::writeWav(samples.data(), nullptr, frames, 44100.0);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path.string();
}

/// Writes text that is no WAV at all.
inline std::string writeTextFile(const std::filesystem::path& path, const char* text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fputs(text, f);
    std::fclose(f);
  }
  return path.string();
}

/// The content rectangle of the innermost open popup this frame; empty when none is open.
inline ui::Rect topPopupContent() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return {};
  const ImRect r = g.OpenPopupStack.back().Window->ContentRegionRect;
  return ui::Rect{r.Min.x, r.Min.y, r.GetWidth(), r.GetHeight()};
}

/// How many popups are open.
inline int openPopupCount() { return ImGui::GetCurrentContext()->OpenPopupStack.Size; }

}  // namespace tavi::testing
