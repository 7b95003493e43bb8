#pragma once
// XDisplay: an X server of a test's own (Xvfb on a free display) on which the
// program runs as a player plays it: keys pressed and typed through the XTest
// extension, pictures of the screen read back by region. With it, the
// synthetic game's start as a player goes through it: the intro skipped, the
// start menu's entries, the options screen, a new game named and saved at the
// save point, and the quit. The X headers stay in the source file: keys are
// named as X names them ("Return", "Up", "space").

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/picture_region.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_folder.h"

struct _XDisplay;

namespace zalvern::testing {

class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(XDisplay const&) = delete;
  XDisplay& operator=(XDisplay const&) = delete;

  bool ready() const { return display_ != nullptr; }
  // The environment entry that puts a program on this display.
  std::string environment() const { return "DISPLAY=" + name_; }

  // A key held for `held`, then let go. The game reads the keyboard once a
  // step: the key is held for longer than a step of a loaded machine.
  void press(std::string const& key, std::chrono::milliseconds held = std::chrono::milliseconds(1000));
  // Each letter pressed in turn, apart by more than a step of a loaded
  // machine (the game takes one typed character a step).
  void type(std::string const& text);
  // Each key pressed in turn, a screen's settling time (kKeyGap) before each.
  void pressInTurn(std::vector<std::string> const& keys);
  // The pointer onto the window: without a window manager the keyboard's
  // focus follows the pointer.
  void pointAt(int x, int y);
  // The share of the region's pixels that show `colour`, on the screen now.
  double share(PictureRegion const& r, uint32_t colour);
  // Waits until the region shows `colour` on at least `least` of its pixels.
  bool waitForColour(PictureRegion const& r, uint32_t colour, double least, std::chrono::seconds timeout);

 private:
  int server_ = -1;
  std::string name_;
  _XDisplay* display_ = nullptr;
};

// The start menu's entries as the screen shows them: the selected one bright,
// the others dim, four rows down the left of the window (which Xvfb's screen
// holds centred, from y 32).
constexpr uint32_t kSelectedEntry = 0xE6D2A0;
constexpr uint32_t kEntry = 0x736950;
inline PictureRegion startMenuEntry(int row) { return {170, 320 + 160 * row, 345, 355 + 160 * row}; }
// The save menu's first entry, over the game, from the left of its row.
inline constexpr PictureRegion kSaveMenuEntry{85, 160, 225, 200};
// The middle of the game's picture on the screen, where a 2D screen's
// background shows.
inline constexpr PictureRegion kGamePicture{200, 300, 1080, 700};
// The time a screen takes to take a key and settle before the next: its
// pages slide for half a second of game time, longer on a loaded machine.
constexpr std::chrono::milliseconds kKeyGap{1500};
// A terminal's opening pause (eight seconds of game time) with a margin for a
// loaded machine.
constexpr std::chrono::seconds kTerminalPause{12};

// The steps of the game's start as a player takes them, each from the
// screen the one before leaves; false when the screen awaited never showed.
// The intro movie and the title image skipped by a key, up to the start menu.
bool skipIntro(XDisplay& display, RunningProgram& program);
// From the start menu with its first entry selected: a new game, its name
// typed, then OK.
void nameNewGame(XDisplay& display, std::string const& name);
// From the new game's start: a walk to the title's wall, then the save point's
// save menu saving into the first free slot.
bool walkAndSave(XDisplay& display);
// From the start menu with its first entry selected: the options screen's
// Interface Enhancement page, its first setting (subtitles) switched off and
// saved, back on the start menu with its options entry selected.
bool subtitlesOffOnTheOptionsScreen(XDisplay& display);
// From the game, once its screens take keys: the pause menu's quit to the
// title, then the start menu's quit entry and its yes, which end the program.
bool quitThroughTheMenus(XDisplay& display);

}  // namespace zalvern::testing
