/*
 * Settles the run's game folder in two stages. Discovery takes a copy beside the executable before
 * anything resolveGameFolder would find; settleGameFolder then keeps that answer or asks the
 * player, reaching keyboard, dialog and storage only through hooks, each of which may be unset.
 */
#include "app/startup_folder.h"

#include <spdlog/spdlog.h>

#include "app/game_folder.h"
#include "app/path_text.h"

namespace zalvern {
namespace fs = std::filesystem;

fs::path discoverGameFolder(fs::path const& basePath, fs::path const& appImagePath, fs::path const& engineIniPath,
                            StoreLocations const& stores) {
  if (auto const beside = findInstallNextToExecutable(basePath, appImagePath)) {
    spdlog::info("Game folder: {} (next to the executable)", printableText(pathToUtf8(*beside)));
    return *beside;
  }
  return resolveGameFolder(engineIniPath, stores);
}

fs::path discoverGameFolder(fs::path const& basePath, fs::path const& appImagePath, fs::path const& engineIniPath) {
  // The temporary that owns the locations lives until the call returns, so the reference stays
  // valid.
  return discoverGameFolder(basePath, appImagePath, engineIniPath, *systemStoreLocations());
}

StartupFolderOutcome settleGameFolder(StartupFolderFacts const& facts, StartupFolderHooks const& hooks) {
  StartupFolderOutcome outcome;
  outcome.gameFolder = facts.gameFolder;
  if (!facts.interactive) return outcome;

  // An empty folder asks even with a frame count; with a folder, `--frames 0` already rules out
  // the Shift question.
  bool const ask = facts.gameFolder.empty() ||
                   (!facts.framesGiven && (facts.shiftHeldAtLaunch || (hooks.shiftHeldNow && hooks.shiftHeldNow())));
  if (!ask) return outcome;

  fs::path const chosen = hooks.chooseFolder ? hooks.chooseFolder(facts.gameFolder) : fs::path();
  // Runs after a cancelled question too, before the game's loop can read keys queued meanwhile.
  if (hooks.discardKeyEvents) hooks.discardKeyEvents();

  if (!chosen.empty()) {
    spdlog::info("Game folder: {} (chosen)", printableText(pathToUtf8(chosen)));
    if (hooks.storeFolder) hooks.storeFolder(facts.engineIniPath, chosen);
    outcome.gameFolder = chosen;
  } else if (facts.gameFolder.empty()) {
    // Cancelling keeps a known folder; only without one does the run end, with code 0.
    spdlog::info("Game folder: none chosen, exiting");
    outcome.exit = true;
    outcome.exitCode = 0;
  } else {
    spdlog::info("Game folder: {} (kept)", printableText(pathToUtf8(facts.gameFolder)));
  }
  return outcome;
}

}  // namespace zalvern
