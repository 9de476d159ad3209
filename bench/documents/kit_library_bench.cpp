// A rescan of the kit browser: the nine built-in kits plus a library folder of 200 saved
// kits, each read whole through the state reader. It runs on the editor's thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "documents/kits/builtin_kits.h"
#include "documents/kits/kit_details.h"
#include "documents/kits/kit_files.h"
#include "documents/kits/kit_library.h"

namespace {

constexpr int kSavedKits = 200;

const std::filesystem::path& libraryFolder() {
  static const std::filesystem::path folder = [] {
    const auto path = std::filesystem::temp_directory_path() / "tavi_kit_library_bench";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    for (int i = 0; i < kSavedKits; ++i) {
      tavi::tm::Part kit = tavi::tm::buildFactoryKit(i % tavi::tm::factoryKitCount());
      const std::string name = "Kit " + std::to_string(i);
      tavi::tm::setKitName(kit, name);
      tavi::tm::saveKitFile((path / (name + ".kit.tavi")).string(), kit, nullptr);
    }
    return path;
  }();
  return folder;
}

void BM_ListKits(benchmark::State& state) {
  const std::string folder = libraryFolder().string();
  std::size_t entries = 0;
  for (auto _ : state) {
    const auto list = tavi::tm::listKits(folder);
    entries = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ListKits)->Unit(benchmark::kMillisecond);

void BM_ListBuiltinKits(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tavi::tm::listBuiltinKits().data());
}
BENCHMARK(BM_ListBuiltinKits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
