// Build-time tool: renders the factory sample library and the program's symbol
// into a folder, from which the build embeds them in the program.
//
//   factory_sample_generator <output folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/factory/factory_library.h"
#include "resources/factory/logo_painter.h"
#include "resources/factory/pcm16_wav.h"

namespace {

// Edge length of the symbol: large enough for a header logo, scaled down for
// the window icon.
constexpr int kLogoSize = 256;

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: factory_sample_generator <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  for (const auto& file : tavi::factory::renderFactoryLibrary()) {
    if (!writeFile(folder / file.name, tavi::factory::encodePcm16Wav(file.sound))) {
      std::fprintf(stderr, "factory_sample_generator: cannot write %s\n", file.name.c_str());
      return 1;
    }
  }
  if (!writeFile(folder / "symbol.png", tavi::factory::encodeLogoPng(kLogoSize))) {
    std::fprintf(stderr, "factory_sample_generator: cannot write symbol.png\n");
    return 1;
  }
  return 0;
}
