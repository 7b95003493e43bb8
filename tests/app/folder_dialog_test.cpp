/*
 * Drives chooseGameFolder through scripted hooks in place of SDL's message boxes, folder dialog
 * and event queue, so no window is needed. ScriptedPlayer feeds it answers and dialog replies from
 * two queues and records the questions, start locations, error boxes and events it gets back. A
 * test fills the queues, calls choose() and then reads those records. A reply normally comes from
 * a second thread while chooseGameFolder polls waitEvent, so the two run side by side until the
 * player joins its threads. The last test checks folderDialogLocation alone.
 */
#include "app/folder_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LogCapture;
using testing::TempFolder;

// What the fake folder dialog answers when it is opened.
struct DialogReply {
  // ScriptedPlayer also delivers this default once its replies have run out, so a test that
  // scripts too few ends with no folder instead of waiting for an answer.
  enum Kind { choose, cancel, fail } kind = cancel;
  std::string folder;  // for choose
  // When true the callback runs before openFolderDialog returns; otherwise it runs on a thread
  // after replyDelay.
  bool sameThread = false;
};

struct Question {
  std::string message, first, second;
};

// A scripted player: the answers to the questions and the dialog replies, in
// order. Dialog replies arrive on a thread of their own, as SDL delivers them.
class ScriptedPlayer {
 public:
  std::deque<bool> answers;
  std::deque<DialogReply> replies;
  bool quitWhileWaiting = false;
  // Copied into the thread when the dialog opens, so a test has to set it before calling choose().
  std::chrono::milliseconds replyDelay = 20ms;

  std::vector<Question> questions;
  // One entry for each dialog opened; nullopt stands for a null location, which keeps it apart
  // from an empty string.
  std::vector<std::optional<std::string>> locations;
  std::vector<std::string> errorBoxes;
  std::vector<SDL_EventType> pushed;

  // Destroying a std::thread that is still joinable terminates the program, and a reply can be due
  // after chooseGameFolder has returned. Joining lets such a late callback finish first.
  ~ScriptedPlayer() {
    for (std::thread& t : threads_) t.join();
  }

  // The lambdas capture this player's address, so it must outlive the hooks and must not move
  // while they are in use.
  FolderDialogHooks hooks() {
    FolderDialogHooks h;
    h.askQuestion = [this](SDL_Window*, char const* message, char const* first, char const* second) {
      questions.push_back({message, first, second});
      // With no answers left the second button counts as pressed, which ends the conversation.
      if (answers.empty()) return false;
      bool const answer = answers.front();
      answers.pop_front();
      return answer;
    };
    h.openFolderDialog = [this](SDL_DialogFileCallback callback, void* userdata, SDL_Window*, char const* location) {
      locations.push_back(location ? std::optional<std::string>(location) : std::nullopt);
      DialogReply reply = replies.empty() ? DialogReply{} : replies.front();
      if (!replies.empty()) replies.pop_front();
      // The reply is captured by value because the thread runs after this hook has returned. The
      // array below points into that copy, so the path is valid only during the callback.
      auto deliver = [callback, userdata, reply] {
        char const* chosen[2] = {reply.folder.c_str(), nullptr};
        char const* none[1] = {nullptr};
        // SDL's convention for the list: null means an error, a list whose first entry is null
        // means the player cancelled, otherwise the paths up to a closing null. The -1 says that
        // no filter was selected.
        if (reply.kind == DialogReply::fail) callback(userdata, nullptr, -1);
        if (reply.kind == DialogReply::cancel) callback(userdata, none, -1);
        if (reply.kind == DialogReply::choose) callback(userdata, chosen, -1);
      };
      if (reply.sameThread) {
        deliver();
      } else {
        threads_.emplace_back([deliver, delay = replyDelay] {
          std::this_thread::sleep_for(delay);
          deliver();
        });
      }
    };
    h.waitEvent = [this](SDL_Event* event, int timeoutMs) {
      EXPECT_EQ(timeoutMs, 50);
      if (quitWhileWaiting) {
        event->type = SDL_EVENT_QUIT;
        return true;
      }
      // Sleeps far less than the 50 ms asked for, to keep the tests quick: a reply due after 20 ms
      // is met after about ten empty polls.
      std::this_thread::sleep_for(2ms);
      return false;
    };
    h.pushEvent = [this](SDL_Event* event) { pushed.push_back(static_cast<SDL_EventType>(event->type)); };
    h.showError = [this](SDL_Window*, char const* text) { errorBoxes.push_back(text); };
    h.lastError = [] { return std::string("no portal"); };
    return h;
  }

 private:
  std::vector<std::thread> threads_;
};

// Begins with a blank line because it is appended to the first question's text; the question after
// a refused folder goes without it.
std::string const kPlease =
    "\n\nPlease select the folder where the game is installed (the one that contains the IAM folder).";
std::string const kNoInstall =
    "This folder does not contain an Zalvern: The Velmora installation (no IAM\\START file).";

class FolderDialog : public ::testing::Test {
 protected:
  TempFolder root;
  ScriptedPlayer player;
  LogCapture log;

  fs::path makeInstall(std::string const& relative) {
    root.write(relative + "/IAM/START", "");
    root.write(relative + "/IAM/GLOBAL", "");
    return root.path() / relative;
  }
  // An empty result means that the player chose nothing, whether or not a current folder was
  // given.
  fs::path choose(fs::path const& current) { return chooseGameFolder(nullptr, current, player.hooks()); }
};

TEST_F(FolderDialog, NoFolderKnownAndThePlayerQuits) {
  player.answers = {false};
  EXPECT_EQ(choose({}), fs::path());
  ASSERT_EQ(player.questions.size(), 1u);
  EXPECT_EQ(player.questions[0].message, "The Zalvern: The Velmora installation folder was not found." + kPlease);
  EXPECT_EQ(player.questions[0].first, "Select folder...");
  EXPECT_EQ(player.questions[0].second, "Quit");
  EXPECT_TRUE(player.locations.empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FolderDialog, KnownFolderIsShownAndCanBeKept) {
  fs::path const known = makeInstall("known");
  player.answers = {false};
  // Keeping the folder returns an empty path, not the known one: the caller has to hold on to what
  // it passed in.
  EXPECT_EQ(choose(known), fs::path());
  ASSERT_EQ(player.questions.size(), 1u);
  EXPECT_EQ(player.questions[0].message,
            "The current Zalvern: The Velmora installation folder is:\n" + known.string() + kPlease);
  EXPECT_EQ(player.questions[0].second, "Keep current folder");
}

TEST_F(FolderDialog, ChosenInstallIsReturnedAndTheDialogOpensAtTheKnownFolder) {
  fs::path const known = makeInstall("known");
  fs::path const other = makeInstall("other");
  player.answers = {true};
  player.replies = {{DialogReply::choose, other.string()}};
  EXPECT_EQ(choose(known), other);
  ASSERT_EQ(player.locations.size(), 1u);
  EXPECT_EQ(player.locations[0], known.string());
}

TEST_F(FolderDialog, DeletedKnownFolderOpensAtTheSystemDefault) {
  fs::path const game = makeInstall("game");
  player.answers = {true};
  player.replies = {{DialogReply::choose, game.string()}};
  EXPECT_EQ(choose(root.path() / "deleted"), game);
  ASSERT_EQ(player.locations.size(), 1u);
  // A folder that no longer exists is passed to the dialog as a null location, not as an empty
  // string.
  EXPECT_EQ(player.locations[0], std::nullopt);
}

TEST_F(FolderDialog, FolderHoldingTheGameOneLevelDownGivesThatSubfolder) {
  fs::path const game = makeInstall("parent/Zalvern");
  player.answers = {true};
  player.replies = {{DialogReply::choose, (root.path() / "parent").string()}};
  EXPECT_EQ(choose({}), game);
}

TEST_F(FolderDialog, TwoLevelsAboveIsRefusedAndTheSecondQuestionCanEndIt) {
  // The install lies two levels below the chosen folder a, one deeper than the search goes, so the
  // choice is refused.
  makeInstall("a/b/Zalvern");
  std::string const chosen = (root.path() / "a").string();
  player.answers = {true, false};
  player.replies = {{DialogReply::choose, chosen}};
  EXPECT_EQ(choose({}), fs::path());
  ASSERT_EQ(player.questions.size(), 2u);
  EXPECT_EQ(player.questions[1].message, kNoInstall);
  EXPECT_EQ(player.questions[1].first, "Select another folder...");
  EXPECT_EQ(player.questions[1].second, "Quit");
  EXPECT_TRUE(log.has(spdlog::level::warn, "Game folder: " + chosen + " contains no installation"));
}

TEST_F(FolderDialog, SecondChanceReopensAtTheFirstLocation) {
  fs::path const known = makeInstall("known");
  root.makeFolder("empty");
  fs::path const game = makeInstall("game");
  player.answers = {true, true};
  player.replies = {{DialogReply::choose, (root.path() / "empty").string()}, {DialogReply::choose, game.string()}};
  EXPECT_EQ(choose(known), game);
  ASSERT_EQ(player.locations.size(), 2u);
  EXPECT_EQ(player.locations[0], known.string());
  // The second dialog starts at the known folder again, not at the refused one.
  EXPECT_EQ(player.locations[1], known.string());
  EXPECT_EQ(player.questions[1].second, "Keep current folder");
}

TEST_F(FolderDialog, CancelGivesNoFolder) {
  player.answers = {true};
  player.replies = {{DialogReply::cancel, ""}};
  EXPECT_EQ(choose({}), fs::path());
  EXPECT_TRUE(player.errorBoxes.empty());
  // A cancel ends the conversation without the second question that a refused folder brings.
  EXPECT_EQ(player.questions.size(), 1u);
}

TEST_F(FolderDialog, NoDialogOnThisSystem) {
  player.answers = {true};
  player.replies = {{DialogReply::fail, ""}};
  EXPECT_EQ(choose({}), fs::path());
  ASSERT_EQ(player.errorBoxes.size(), 1u);
  EXPECT_EQ(player.errorBoxes[0],
            "No folder dialog is available on this system.\n\nStart the game with --game-dir <folder> or set "
            "ZALVERN_GAME_DIR.");
  EXPECT_TRUE(log.has(spdlog::level::err, "Game folder: no folder dialog (no portal)"));
}

TEST_F(FolderDialog, QuitWhileTheDialogIsOpenReturnsAtOnceAndKeepsTheQuit) {
  fs::path const game = makeInstall("game");
  player.answers = {true};
  player.quitWhileWaiting = true;
  // The first poll reports the quit, so choose() returns long before the 100 ms are over and the
  // callback comes during the player's destructor. Whatever userdata points to must still be alive
  // then.
  player.replyDelay = 100ms;  // the callback runs after the wait was abandoned
  player.replies = {{DialogReply::choose, game.string()}};
  EXPECT_EQ(choose({}), fs::path());
  // The wait took the quit event off the queue, so it has to be pushed back, once, for the
  // program's own loop to see it.
  ASSERT_EQ(player.pushed.size(), 1u);
  EXPECT_EQ(player.pushed[0], SDL_EVENT_QUIT);
}

TEST_F(FolderDialog, CallbackOnTheWaitingThreadWorksToo) {
  fs::path const game = makeInstall("game");
  player.answers = {true};
  // Here the reply is in before any waiting starts, so it must be noticed without a further event.
  player.replies = {{DialogReply::choose, game.string(), true}};
  EXPECT_EQ(choose({}), game);
}

TEST(FolderDialogLocation, ExistingFolderOnly) {
  TempFolder root;
  EXPECT_EQ(folderDialogLocation({}), "");
  EXPECT_EQ(folderDialogLocation(root.path() / "missing"), "");
  root.write("file", "x");
  // A plain file exists but is no folder, so it gives the empty string like a missing path.
  EXPECT_EQ(folderDialogLocation(root.path() / "file"), "");
#ifdef _WIN32
  EXPECT_EQ(folderDialogLocation(root.path()).find('/'), std::string::npos);
#else
  EXPECT_EQ(folderDialogLocation(root.path()), root.path().string());
#endif
}

}  // namespace
}  // namespace zalvern
