#pragma once
// Asking the player for the game folder: a question box, the system's folder
// dialog (answered on a thread of SDL's), the install test of the choice with
// a second chance, and the error box of fatal start-up errors. The SDL calls
// go through FolderDialogHooks so the conversation can run without a screen.

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_video.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zalvern {

// The title of every box the program shows.
inline constexpr char const* kMessageBoxTitle = "Zalvern - The Velmora";

struct FolderDialogHooks {
  // A two-button question; true only when the first button was pressed.
  std::function<bool(SDL_Window*, char const* message, char const* firstButton, char const* secondButton)>
      askQuestion;
  // Opens the folder dialog; the callback receives `userdata` exactly once,
  // possibly on another thread.
  std::function<void(SDL_DialogFileCallback, void* userdata, SDL_Window*, char const* defaultLocation)>
      openFolderDialog;
  // Waits at most timeoutMs for an event; true when one was taken.
  std::function<bool(SDL_Event*, int timeoutMs)> waitEvent;
  std::function<void(SDL_Event*)> pushEvent;
  std::function<void(SDL_Window*, char const* text)> showError;
  std::function<std::string()> lastError;

  // The real SDL calls.
  static FolderDialogHooks system();
};

// The chosen install folder, or an empty path when the player declined,
// cancelled, quit, or no folder dialog is available. `current` is the folder
// known so far (may be empty).
std::filesystem::path chooseGameFolder(SDL_Window* window, std::filesystem::path const& current);
std::filesystem::path chooseGameFolder(SDL_Window* window, std::filesystem::path const& current,
                                       FolderDialogHooks const& hooks);

bool askFolderQuestion(SDL_Window* window, char const* message, char const* firstButton, char const* secondButton);

// The dialog's callback; `userdata` is a heap copy of the shared record that
// the callback fills and then deletes.
void SDLCALL folderDialogCallback(void* userdata, char const* const* fileList, int filter);

// An error box over the window (which may be null); its result is ignored.
void showErrorBox(SDL_Window* window, char const* text);

// Where the dialog opens: the known folder when it exists, else the system's
// default (empty). Separators become '\' on Windows.
std::string folderDialogLocation(std::filesystem::path const& current);

}  // namespace zalvern
