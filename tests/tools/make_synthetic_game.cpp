// Writes the synthetic game folder of the tests into the folder given, for
// runs of the program outside the tests (the benchmarks of scripts/test.sh);
// --outdoor writes its outdoor variant (traffic, passers and sliders),
// --start-menu the one whose start opens the start menu over a saved game.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace {

int usage(bool help) {
  std::fprintf(help ? stdout : stderr, "usage: make_synthetic_game [--outdoor] [--start-menu] FOLDER\n");
  return help ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // An option is never taken for a folder: `--help` asks for the usage.
  zalvern::testing::SyntheticGameVariant variant;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(true);
    if (arg == "--outdoor") {
      variant.outdoor = true;
    } else if (arg == "--start-menu") {
      variant.startMenu = variant.savedGame = true;
    } else if (arg.empty() || arg[0] == '-' || !folder.empty()) {
      return usage(false);
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) return usage(false);
  zalvern::testing::TempGameFolder game;
  zalvern::testing::writeSyntheticGame(game, variant);
  game.writeInstallationMarkers();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::copy(game.path(), folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                        error);
  if (error) {
    std::fprintf(stderr, "make_synthetic_game: %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  return 0;
}
