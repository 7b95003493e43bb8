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

#include <array>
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
constexpr PictureRegion inWindow(PictureRegion const& window, PictureRegion const& units) {
  int const w = window.x1 - window.x0, h = window.y1 - window.y0;
  return {window.x0 + units.x0 * w / 640, window.y0 + units.y0 * h / 480, window.x0 + units.x1 * w / 640,
          window.y0 + units.y1 * h / 480};
}
// A picture (`width` x `height`, row by row) laid over the region `place`
// of the screen, each of the region's pixels the picture's nearest, black
// around it.
ScreenPicture laidOver(PictureRegion const& place, std::vector<uint32_t> pixels, int width, int height);
// A picture of the game's frame (a screenshot) read as the display's screen
// shows the window: laid over kGameWindow.
ScreenPicture laidOnTheWindow(std::vector<uint32_t> pixels, int width, int height);

// The menus' entries: the selected one bright, the others dim.
constexpr uint32_t kSelectedEntry = 0xE6D2A0;
constexpr uint32_t kEntry = 0x736950;
// The start menu's entries, four rows down the left of the window.
PictureRegion startMenuEntry(int row, PictureRegion const& window = kGameWindow);
// The save menu over the game: its entries save, buy and close, and the rows
// of the first two at the top left (units). Close has no text: with it
// chosen both rows are dim (the pointer beside the chosen entry blinks).
constexpr int kSaveMenuEntries = 3;
inline constexpr std::array<PictureRegion, 2> kSaveMenuRows{{{40, 60, 300, 86}, {40, 92, 300, 118}}};
// The save menu's slot page (units): the selected row of its list (the
// new-save row), in white, and its buttons on the right.
inline constexpr PictureRegion kNewSaveRow{60, 159, 120, 169};
inline constexpr PictureRegion kSlotButtons{330, 260, 460, 420};
// The pause menu in the middle of the screen (units): its page's title, then
// the rows of its two entries, resume and quit.
inline constexpr PictureRegion kPauseTitle{200, 170, 440, 196};
inline constexpr std::array<PictureRegion, 2> kPauseRows{{{220, 206, 440, 232}, {220, 238, 440, 264}}};
// The pause menu's title and entries on the screen.
inline constexpr PictureRegion kPauseEntries = inWindow(kGameWindow, {200, 170, 440, 264});
// The middle of the game's picture on the screen, where a 2D screen's
// background shows.
inline constexpr PictureRegion kGamePicture{200, 300, 1080, 700};

// The menus' font draws each letter as a block: the letters of `colour`
// (within 6 of each channel) in the region are the spans of its rows in
// that colour that keep their place over `rows` rows at least. A fade or a
// flash over the region makes one such span at most, its noise none.
constexpr int kLetterRows = 8;
int letterBlocks(ScreenPicture const& picture, PictureRegion const& r, uint32_t colour, int rows = kLetterRows);
// An entry's text is a word of this many letters at least.
constexpr int kWordLetters = 4;

// The start menu over `window`, its entry `selected` bright and the three
// others dim.
bool startMenuShown(ScreenPicture const& picture, int selected, PictureRegion const& window = kGameWindow);
// The save menu over the game, its entry `chosen` (0 save, 1 buy, 2 close)
// chosen: the chosen entry's word bright, the others' dim, each a word of
// the menus' big font.
bool saveMenuShown(ScreenPicture const& picture, int chosen);
// The save menu over the game, whichever of its entries is chosen.
bool saveMenuOpen(ScreenPicture const& picture);
// The save menu's slot page, its new-save row selected while its list has
// the focus: no button bright.
bool slotPageShown(ScreenPicture const& picture);
// The pause menu's page: its title, and its two entries, one of them chosen,
// each a word of the menus' big font.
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
