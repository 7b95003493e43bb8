// Writes the synthetic game folder of the tests into the folder given, for
// runs of the program outside the tests (the benchmarks of scripts/test.sh);
// --outdoor writes its outdoor variant (traffic, passers and sliders),
// --start-menu the one whose start opens the start menu over a saved game,
// --whole the whole game a player plays: the intro movies (made by ffmpeg),
// the start menu with its new game and a saved game, the areas with their
// stages and the save points.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/intro_movies.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace {

int usage(bool help) {
  std::fprintf(help ? stdout : stderr, "usage: make_synthetic_game [--outdoor] [--start-menu] [--whole] FOLDER\n");
  return help ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // An option is never taken for a folder: `--help` asks for the usage.
  zalvern::testing::SyntheticGameVariant variant;
  bool whole = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(true);
    if (arg == "--outdoor") {
      variant.outdoor = true;
    } else if (arg == "--start-menu") {
      variant.startMenu = variant.savedGame = true;
    } else if (arg == "--whole") {
      whole = true;
    } else if (arg.empty() || arg[0] == '-' || !folder.empty()) {
      return usage(false);
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) return usage(false);
  if (whole) {
    // The whole game's start offers a new game beside the saved one; the
    // other options are parts of it.
    variant = zalvern::testing::wholeGameVariant();
    variant.newGame = true;
  }
  zalvern::testing::TempGameFolder game;
  zalvern::testing::writeSyntheticGame(game, variant);
  if (whole && !zalvern::testing::writeIntroMovies(game)) {
    std::fprintf(stderr, "make_synthetic_game: ffmpeg could not make the intro movies\n");
    return 1;
  }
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
