/*
 * Leads the player through picking the game folder, blocking the calling thread until there is an
 * answer. chooseGameFolder asks a first question, opens the folder dialog, waits for
 * folderDialogCallback to fill a FolderChoice and tests the picked folder, going round again while
 * the player asks for another one. The two sides share that record, and its done flag signals that
 * it is filled. Any way out other than a found install gives an empty path.
 */
#include "app/folder_dialog.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_messagebox.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>

#include "formats/game_install.h"
#include "formats/path_text.h"

namespace zalvern::debug {
namespace {

// What the dialog's callback hands to the waiting main thread. Each side owns
// the record through its own shared pointer, so a wait abandoned on quit
// leaves the record alive until the callback has written into it.
struct FolderChoice {
  std::mutex mutex;
  std::atomic<bool> done{false};  // set last, after the mutex is released
  bool failed = false;            // no dialog could be shown
  std::string path;               // UTF-8
  // Stays false when the player cancels; with failed also false, that tells a cancelled dialog
  // from one that could not be shown.
  bool hasPath = false;
};

}  // namespace
}  // namespace zalvern::debug

namespace zalvern {
namespace fs = std::filesystem;
using debug::FolderChoice;

namespace {

constexpr char const* kNoDialogText =
    "No folder dialog is available on this system.\n\nStart the game with --game-dir <folder> or set "
    "ZALVERN_GAME_DIR.";

}  // namespace

FolderDialogHooks FolderDialogHooks::system() {
  FolderDialogHooks hooks;
  hooks.askQuestion = askFolderQuestion;
  hooks.openFolderDialog = [](SDL_DialogFileCallback callback, void* userdata, SDL_Window* window,
                              char const* location) {
    SDL_ShowOpenFolderDialog(callback, userdata, window, location, false);
  };
  hooks.waitEvent = [](SDL_Event* event, int timeoutMs) { return SDL_WaitEventTimeout(event, timeoutMs); };
  hooks.pushEvent = [](SDL_Event* event) { SDL_PushEvent(event); };
  hooks.showError = showErrorBox;
  hooks.lastError = [] { return std::string(SDL_GetError()); };
  return hooks;
}

bool askFolderQuestion(SDL_Window* window, char const* message, char const* firstButton, char const* secondButton) {
  SDL_MessageBoxButtonData const buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, firstButton},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, secondButton},
  };
  SDL_MessageBoxData const data{SDL_MESSAGEBOX_INFORMATION, window, kMessageBoxTitle, message, 2, buttons, nullptr};
  // A box closed without a button leaves a value other than 1, so it counts as the second answer,
  // as does a box that cannot be shown.
  int pressed = -1;
  if (!SDL_ShowMessageBox(&data, &pressed)) return false;
  return pressed == 1;
}

void SDLCALL folderDialogCallback(void* userdata, char const* const* fileList, int /*filter*/) {
  auto* owner = static_cast<std::shared_ptr<FolderChoice>*>(userdata);
  FolderChoice& choice = **owner;
  {
    std::lock_guard lock(choice.mutex);
    // SDL passes a null list for an error and a list whose first entry is null for a cancelled
    // dialog. The name is copied because SDL's strings last only for the callback.
    if (fileList == nullptr) {
      choice.failed = true;
    } else if (fileList[0] != nullptr) {
      choice.path = fileList[0];
      choice.hasPath = true;
    }
  }
  // From here the waiter may read the record and drop its pointer at once; the callback's own
  // pointer keeps the flag's memory valid until the delete.
  choice.done.exchange(true);
  delete owner;
}

void showErrorBox(SDL_Window* window, char const* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kMessageBoxTitle, text, window);
}

std::string folderDialogLocation(fs::path const& current) {
  std::error_code ec;
  if (current.empty() || !fs::is_directory(current, ec)) return {};
  std::string location = pathToUtf8(current);
#ifdef _WIN32
  for (char& c : location) {
    if (c == '/') c = '\\';
  }
#endif
  return location;
}

fs::path chooseGameFolder(SDL_Window* window, fs::path const& current) {
  return chooseGameFolder(window, current, FolderDialogHooks::system());
}

fs::path chooseGameFolder(SDL_Window* window, fs::path const& current, FolderDialogHooks const& hooks) {
  // Both labels lead to the same empty result; the caller tells quitting from keeping by whether
  // it already had a folder.
  char const* const secondButton = current.empty() ? "Quit" : "Keep current folder";
  std::string question = current.empty()
                             ? std::string("The Zalvern: The Velmora installation folder was not found.")
                             : "The current Zalvern: The Velmora installation folder is:\n" + pathToUtf8(current);
  question += "\n\nPlease select the folder where the game is installed (the one that contains the IAM folder).";
  if (!hooks.askQuestion(window, question.c_str(), "Select folder...", secondButton)) return {};

  std::string const location = folderDialogLocation(current);
  for (;;) {
    // Each round needs a new record, since done stays true in the old one, and a new heap pointer,
    // since the callback deletes it.
    auto choice = std::make_shared<FolderChoice>();
    hooks.openFolderDialog(folderDialogCallback, new std::shared_ptr<FolderChoice>(choice), window,
                           location.empty() ? nullptr : location.c_str());

    // Keep the event queue moving while the dialog is open; a quit request
    // ends the wait and goes back on the queue for the program's loop.
    while (!choice->done.load()) {
      SDL_Event event;
      // The 50 ms limit bounds how late a set done flag is noticed when no events arrive. Events
      // other than quit are taken off the queue and dropped.
      if (hooks.waitEvent(&event, 50) && event.type == SDL_EVENT_QUIT) {
        hooks.pushEvent(&event);
        return {};
      }
    }

    std::string chosen;
    {
      std::unique_lock lock(choice->mutex);
      if (choice->failed) {
        lock.unlock();
        spdlog::error("Game folder: no folder dialog ({})", hooks.lastError());
        hooks.showError(window, kNoDialogText);
        return {};
      }
      if (!choice->hasPath) return {};
      chosen = choice->path;
    }

    // The result can be a subfolder of the choice: picking /Games returns /Games/Zalvern when only
    // the latter holds the game.
    if (auto const install = findInstallIn(utf8ToPath(chosen))) return *install;
    spdlog::warn("Game folder: {} contains no installation", printableText(chosen));
    if (!hooks.askQuestion(window,
                           "This folder does not contain an Zalvern: The Velmora installation (no IAM\\START file).",
                           "Select another folder...", secondButton)) {
      return {};
    }
  }
}

}  // namespace zalvern
