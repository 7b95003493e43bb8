#pragma once
// ScreenMarks: what each screen of the synthetic game alone draws, and keeps
// drawing while it is up, read from a picture of a test display's screen:
// the menus' selected entries as letter blocks of their colours at their
// places, the shoot screen's cross at the window's centre, the duel's gauge
// of the opponent in its frame, the terminal's page. A keyed run waits for a
// screen by its mark, which neither the white fade of a load or a restart
// (with or without its noise), nor a flash, nor the first frames of a load
// shows. A picture is read by region, from the display or from a screenshot
// laid where the window stands on the screen.

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/picture_region.h"

namespace zalvern::testing {

// A region of the screen's picture, its pixels row by row (0xRRGGBB); empty
// when it cannot be read.
using ScreenPicture = std::function<std::vector<uint32_t>(PictureRegion const&)>;

// The game's window on the display's 1280 x 1024 screen: 1280 x 960, centred
// from y 32.
inline constexpr PictureRegion kGameWindow{0, 32, 1280, 992};
// A region of the screen's 640 x 480 units in the window's pixels.
PictureRegion inWindow(PictureRegion const& window, PictureRegion const& units);

// The menus' entries: the selected one bright, the others dim.
constexpr uint32_t kSelectedEntry = 0xE6D2A0;
constexpr uint32_t kEntry = 0x736950;
// The start menu's entries, four rows down the left of the window.
PictureRegion startMenuEntry(int row, PictureRegion const& window = kGameWindow);
// The save menu's first entry, over the game, from the left of its row.
inline constexpr PictureRegion kSaveMenuEntry{85, 160, 225, 200};
// The save menu's slot page: the selected row of the list (the new-save
// row), in white.
inline constexpr PictureRegion kNewSaveRow{120, 350, 240, 370};
// The pause menu's entries in the middle of the screen.
inline constexpr PictureRegion kPauseEntries{400, 400, 900, 620};
// The middle of the game's picture on the screen, where a 2D screen's
// background shows.
inline constexpr PictureRegion kGamePicture{200, 300, 1080, 700};

// The menus' font draws each letter as a block: the letters of `colour`
// (within 6 of each channel) in the region are the spans of its rows in
// that colour that keep their place over kLetterRows rows at least. A fade
// or a flash over the region makes one such span at most, its noise none.
constexpr int kLetterRows = 8;
int letterBlocks(ScreenPicture const& picture, PictureRegion const& r, uint32_t colour);
// An entry's text is a word of this many letters at least.
constexpr int kWordLetters = 4;

// The start menu over `window`, its entry `selected` bright and the three
// others dim.
bool startMenuShown(ScreenPicture const& picture, int selected, PictureRegion const& window = kGameWindow);
// The save menu over the game, its first entry (save) selected.
bool saveMenuShown(ScreenPicture const& picture);
// The save menu's slot page, its new-save row selected.
bool slotPageShown(ScreenPicture const& picture);
// The pause menu, one of its entries selected.
bool pauseMenuShown(ScreenPicture const& picture);
// A terminal's page over the game.
bool terminalShown(ScreenPicture const& picture);
// The shoot screen: its white cross at the window's centre, four bars with
// the game's picture between them.
bool shootScreenShown(ScreenPicture const& picture);
// A duel: the gauge of the opponent's health on the right of the window, its
// bar within the gauge's dark frame.
bool duelGaugesShown(ScreenPicture const& picture);

}  // namespace zalvern::testing
