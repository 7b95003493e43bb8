// Writes the synthetic game folder of the tests into the folder given, for
// runs of the program outside the tests (the benchmark of scripts/test.sh).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

int main(int argc, char** argv) {
  // An option is never taken for a folder: `--help` asks for the usage.
  std::string const arg = argc == 2 ? argv[1] : "";
  if (argc != 2 || arg.empty() || arg[0] == '-') {
    bool const help = arg == "--help" || arg == "-h";
    std::fprintf(help ? stdout : stderr, "usage: make_synthetic_game FOLDER\n");
    return help ? 0 : 2;
  }
  zalvern::testing::TempGameFolder game;
  zalvern::testing::writeSyntheticGame(game);
  game.writeInstallationMarkers();
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  std::filesystem::copy(game.path(), argv[1],
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                        error);
  if (error) {
    std::fprintf(stderr, "make_synthetic_game: %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  return 0;
}
