/*
 * Turns the facts of a start into a folder to play from or a request to exit, with the dialog, key
 * state and storage reached through hooks that may be unset.
 */
#include "app/folder_prompt.h"

#include <spdlog/spdlog.h>

#include "formats/path_text.h"

namespace zalvern {
namespace fs = std::filesystem;

StartupFolderOutcome settleGameFolder(StartupFolderFacts const& facts, StartupFolderHooks const& hooks) {
  StartupFolderOutcome outcome;
  outcome.gameFolder = facts.gameFolder;
  if (!facts.interactive) return outcome;

  // A missing folder asks even when frames were given; with a known folder, frames given suppress
  // the question and Shift is not polled.
  bool const ask = facts.gameFolder.empty() ||
                   (!facts.framesGiven && (facts.shiftHeldAtLaunch || (hooks.shiftHeldNow && hooks.shiftHeldNow())));
  if (!ask) return outcome;

  fs::path const chosen = hooks.chooseFolder ? hooks.chooseFolder(facts.gameFolder) : fs::path();
  // Runs after the conversation whatever its answer, so keys still queued from that time are
  // dropped too.
  if (hooks.discardKeyEvents) hooks.discardKeyEvents();

  if (!chosen.empty()) {
    spdlog::info("Game folder: {} (chosen)", printableText(pathToUtf8(chosen)));
    if (hooks.storeFolder) hooks.storeFolder(facts.engineIniPath, chosen);
    outcome.gameFolder = chosen;
  } else if (facts.gameFolder.empty()) {
    spdlog::info("Game folder: none chosen, exiting");
    outcome.exit = true;
    outcome.exitCode = 0;
  } else {
    spdlog::info("Game folder: {} (kept)", printableText(pathToUtf8(facts.gameFolder)));
  }
  return outcome;
}

}  // namespace zalvern
