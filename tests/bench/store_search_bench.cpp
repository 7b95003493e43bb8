// The search of Steam's libraries: a "libraryfolders.vdf" that lists many
// library folders, each of which is compared with those listed before it.
#include <benchmark/benchmark.h>

#include <string>

#include "app/store_search.h"
#include "formats/path_text.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace zalvern;

void BM_SteamLibraryInstalls(benchmark::State& state) {
  testing::TempFolder root;
  std::string vdf = "\"libraryfolders\"\n{\n";
  for (int64_t i = 0; i < state.range(0); ++i) {
    std::string const name = "library" + std::to_string(i);
    root.makeFolder(name);
    vdf += "\t\"" + std::to_string(i) + "\"\t{\n\t\t\"path\"\t\"" + pathToUtf8(root.path() / name) + "\"\n\t}\n";
  }
  vdf += "}\n";
  root.write("steam/steamapps/libraryfolders.vdf", vdf);
  for (auto _ : state) {
    auto installs = steamLibraryInstalls(root.path() / "steam");
    benchmark::DoNotOptimize(installs);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SteamLibraryInstalls)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
