/*
 * Checks how settleGameFolder decides at start-up whether to ask the player for the game folder,
 * and what follows from the answer. The table test feeds it facts and a Recorder whose hooks note
 * each call, then compares the outcome, the stored folder and the log with the row. Two later
 * tests replace parts of the Recorder by the real chooseGameFolder and saveGameFolder, so that the
 * path from the question to engine.ini is run as a whole.
 */
#include "app/folder_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/folder_dialog.h"
#include "app/folder_search.h"
#include "formats/engine_settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;
using spdlog::level::info;
using testing::LogCapture;
using testing::TempFolder;

// Records what the start-up asked of the player and of engine.ini.
struct Recorder {
  // Left empty, it stands for a player who quits or keeps the current folder, as chooseGameFolder
  // returns it.
  fs::path answer;
  bool shiftNow = false;
  int shiftQueries = 0;
  std::vector<fs::path> offered;
  int discards = 0;
  std::vector<std::pair<fs::path, fs::path>> stored;

  // The hooks write into this object, so the counts add up over several calls of hooks() and the
  // Recorder must outlive them.
  StartupFolderHooks hooks() {
    StartupFolderHooks h;
    h.shiftHeldNow = [this] {
      ++shiftQueries;
      return shiftNow;
    };
    h.chooseFolder = [this](fs::path const& current) {
      offered.push_back(current);
      return answer;
    };
    h.discardKeyEvents = [this] { ++discards; };
    h.storeFolder = [this](fs::path const& ini, fs::path const& folder) { stored.emplace_back(ini, folder); };
    return h;
  }
};

// The rows below fill this by position, so a field added or moved here shifts the meaning of every
// row.
struct DecisionCase {
  char const* name;
  bool interactive, framesGiven, shiftAtLaunch, shiftNow;
  bool folderKnown;
  bool playerChooses;
  // expected
  bool asked;
  bool exits;
  char const* result;  // "known", "chosen" or ""
};

class StartupDecision : public ::testing::TestWithParam<DecisionCase> {};

// The rows amount to this rule: an interactive run asks when no folder is known, or when Shift is
// held and no frame count was given. It exits only if it asked and still has no folder. For
// example, Shift with frames and a known folder goes on with that folder unasked, while frames
// without a folder still ask.
TEST_P(StartupDecision, FollowsTheTable) {
  DecisionCase const& c = GetParam();
  LogCapture log;
  Recorder player;
  player.shiftNow = c.shiftNow;
  if (c.playerChooses) player.answer = "/games/chosen";
  StartupFolderFacts facts;
  facts.interactive = c.interactive;
  facts.framesGiven = c.framesGiven;
  facts.shiftHeldAtLaunch = c.shiftAtLaunch;
  facts.gameFolder = c.folderKnown ? fs::path("/games/known") : fs::path();
  facts.engineIniPath = "/pref/engine.ini";

  StartupFolderOutcome const outcome = settleGameFolder(facts, player.hooks());

  EXPECT_EQ(player.offered.size(), c.asked ? 1u : 0u);
  // Key events are discarded after each question, also when the player declined.
  EXPECT_EQ(player.discards, c.asked ? 1 : 0);
  if (c.asked) {
    // The question is given the folder known so far, which is an empty path when there is none.
    EXPECT_EQ(player.offered[0], facts.gameFolder);
  }
  EXPECT_EQ(outcome.exit, c.exits);
  // Holds for the rows that exit too: a player who quits is no failure.
  EXPECT_EQ(outcome.exitCode, 0);
  std::string const result = c.result;
  fs::path const expected = result == "known" ? "/games/known" : result == "chosen" ? "/games/chosen" : "";
  EXPECT_EQ(outcome.gameFolder, expected);

  if (c.asked && c.playerChooses) {
    ASSERT_EQ(player.stored.size(), 1u);
    EXPECT_EQ(player.stored[0].first, fs::path("/pref/engine.ini"));
    EXPECT_EQ(player.stored[0].second, fs::path("/games/chosen"));
    EXPECT_TRUE(log.has(info, "Game folder: /games/chosen (chosen)"));
  } else {
    // A kept folder is not written again; only a new choice reaches storeFolder.
    EXPECT_TRUE(player.stored.empty());
  }
  if (c.exits) {
    EXPECT_TRUE(log.has(info, "Game folder: none chosen, exiting"));
  }
  if (c.asked && !c.playerChooses && c.folderKnown) {
    EXPECT_TRUE(log.has(info, "Game folder: /games/known (kept)"));
  }
}

// interactive, frames, shift at launch, shift now, folder known, player chooses -> asked, exits, result
INSTANTIATE_TEST_SUITE_P(
    Table, StartupDecision,
    ::testing::Values(
        DecisionCase{"KnownFolderNoShift", true, false, false, false, true, false, false, false, "known"},
        DecisionCase{"NoFolderPlayerQuits", true, false, false, false, false, false, true, true, ""},
        DecisionCase{"NoFolderPlayerChooses", true, false, false, false, false, true, true, false, "chosen"},
        DecisionCase{"NoFolderWithFramesStillAsks", true, true, false, false, false, true, true, false, "chosen"},
        DecisionCase{"ShiftAtLaunchPlayerKeeps", true, false, true, false, true, false, true, false, "known"},
        DecisionCase{"ShiftNowPlayerChooses", true, false, false, true, true, true, true, false, "chosen"},
        DecisionCase{"ShiftWithFramesDoesNotAsk", true, true, true, true, true, false, false, false, "known"},
        DecisionCase{"AutomatedNoFolderGoesOnWithout", false, false, true, true, false, true, false, false, ""},
        DecisionCase{"AutomatedKnownFolder", false, false, true, true, true, true, false, false, "known"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(StartupFolder, ShiftIsOnlyQueriedWhenItMatters) {
  Recorder player;
  StartupFolderFacts facts;
  facts.interactive = true;
  facts.shiftHeldAtLaunch = true;
  facts.gameFolder = "/games/known";
  settleGameFolder(facts, player.hooks());
  // Shift at launch already settles that the player is asked, so the live state is not read. The
  // second call lacks that fact and needs one query.
  EXPECT_EQ(player.shiftQueries, 0);
  facts.shiftHeldAtLaunch = false;
  settleGameFolder(facts, player.hooks());
  EXPECT_EQ(player.shiftQueries, 1);
}

// The whole conversation with no folder known: the folder dialog itself
// cannot be shown on this system.
TEST(StartupFolder, NoDialogPossibleEndsTheInteractiveRunWithZero) {
  LogCapture log;
  TempFolder pref;
  std::vector<std::string> errorBoxes;
  FolderDialogHooks dialog;
  dialog.askQuestion = [](SDL_Window*, char const*, char const*, char const*) { return true; };
  dialog.openFolderDialog = [](SDL_DialogFileCallback callback, void* userdata, SDL_Window*, char const*) {
    // The null list reports a failure at once, on the calling thread. chooseGameFolder then shows
    // its one error box and returns an empty path, and with no folder known settleGameFolder turns
    // that into an exit with code 0.
    callback(userdata, nullptr, -1);
  };
  dialog.waitEvent = [](SDL_Event*, int) { return false; };
  dialog.pushEvent = [](SDL_Event*) {};
  dialog.showError = [&](SDL_Window*, char const* text) { errorBoxes.emplace_back(text); };
  dialog.lastError = [] { return std::string("unsupported"); };

  StartupFolderHooks hooks;
  hooks.shiftHeldNow = [] { return false; };
  hooks.chooseFolder = [&](fs::path const& current) { return chooseGameFolder(nullptr, current, dialog); };
  hooks.discardKeyEvents = [] {};
  // The real writer is hooked up so that the missing file at the end proves it was not called.
  hooks.storeFolder = saveGameFolder;

  StartupFolderFacts facts;
  facts.interactive = true;
  facts.engineIniPath = pref.path() / "engine.ini";
  StartupFolderOutcome const outcome = settleGameFolder(facts, hooks);
  EXPECT_TRUE(outcome.exit);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(errorBoxes.size(), 1u);
  EXPECT_TRUE(log.has(info, "Game folder: none chosen, exiting"));
  EXPECT_FALSE(fs::exists(facts.engineIniPath));
}

TEST(StartupFolder, ChosenFolderIsStoredInEngineIni) {
  LogCapture log;
  TempFolder root;
  root.write("game/IAM/START", "");
  root.write("game/IAM/GLOBAL", "");
  // The other two hooks stay at their defaults: the decision must not depend on shiftHeldNow when
  // no folder is known, nor fail for want of discardKeyEvents.
  StartupFolderHooks hooks;
  hooks.chooseFolder = [&](fs::path const&) { return root.path() / "game"; };
  hooks.storeFolder = saveGameFolder;
  StartupFolderFacts facts;
  facts.interactive = true;
  // The pref folder does not exist yet, so storing the choice has to create it along with the
  // file.
  facts.engineIniPath = root.path() / "pref" / "engine.ini";
  EXPECT_EQ(settleGameFolder(facts, hooks).gameFolder, root.path() / "game");
  auto const stored = EngineSettings::load(facts.engineIniPath);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value().gameDir, (root.path() / "game").string());
}

}  // namespace
}  // namespace zalvern
