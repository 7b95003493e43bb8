#pragma once
// The game folder after the window opens: whether to ask the player, what the
// answer means, and whether the program ends here.

#include <filesystem>
#include <functional>

namespace zalvern {

// The facts of the run that decide whether the player is asked.
struct StartupFolderFacts {
  bool interactive = false;
  bool framesGiven = false;  // --frames with a value >= 0
  bool shiftHeldAtLaunch = false;
  std::filesystem::path gameFolder;  // known so far; may be empty
  std::filesystem::path engineIniPath;
};

struct StartupFolderHooks {
  // Shift held now (asked only when it matters).
  std::function<bool()> shiftHeldNow;
  // The folder dialog conversation; an empty result is no choice.
  std::function<std::filesystem::path(std::filesystem::path const& current)> chooseFolder;
  // Drops the pending key events, so the Shift press does not reach the game.
  std::function<void()> discardKeyEvents;
  // Stores a chosen folder in engine.ini.
  std::function<void(std::filesystem::path const& engineIniPath, std::filesystem::path const& folder)> storeFolder;
};

struct StartupFolderOutcome {
  bool exit = false;  // end the program now (after closing the window)
  int exitCode = 0;
  std::filesystem::path gameFolder;  // the folder to play from
};

// Asks the player when the run is interactive and no folder is known, or
// Shift was held and --frames was not given. No choice and no folder known
// ends the program with exit code 0. An automated run is never asked; with
// no folder it goes on, and the game view refuses to start without one.
StartupFolderOutcome settleGameFolder(StartupFolderFacts const& facts, StartupFolderHooks const& hooks);

}  // namespace zalvern
