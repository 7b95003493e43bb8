#pragma once
// XDisplay: an X server of a test's own (XServer) on which the program runs
// as a player plays it: keys pressed and typed through the XTest extension,
// pictures of the screen read back by region. With it, the synthetic game's
// start as a player goes through it: the intro skipped, the start menu's
// entries, the options screen, a new game named and saved at the save point,
// and the quit. The X headers stay in the source file: keys are named as X
// names them ("Return", "Up", "space").

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/picture_region.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_marks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

struct _XDisplay;

namespace zalvern::testing {

class XDisplay {
 public:
  // A screen of `screen` ("1366x768x24").
  explicit XDisplay(std::string const& screen = "1280x1024x24");
  ~XDisplay();
  XDisplay(XDisplay const&) = delete;
  XDisplay& operator=(XDisplay const&) = delete;

  bool ready() const { return display_ != nullptr; }
  // The environment entry that puts a program on this display.
  std::string environment() const { return server_.environment(); }

  // A key held for `held`, then let go. The game keeps a press until a step
  // has seen it: a tap is enough.
  void press(std::string const& key, std::chrono::milliseconds held = std::chrono::milliseconds(30));
  // Each letter pressed in turn, `perKey` from one to the next (held for
  // half of it); capitals with Shift.
  void type(std::string const& text, std::chrono::milliseconds perKey = std::chrono::milliseconds(30));
  // A key held down until `release`, then let go.
  void hold(std::string const& key);
  void release(std::string const& key);
  // Whether the key is down on the display now.
  bool held(std::string const& key);
  // The pointer onto the window: without a window manager the keyboard's
  // focus follows the pointer.
  void pointAt(int x, int y);
  // The share of the region's pixels that show `colour`, on the screen now.
  double share(PictureRegion const& r, uint32_t colour);
  // The region's pixels now (0xRRGGBB, row by row); empty when it cannot be read.
  std::vector<uint32_t> picture(PictureRegion const& r);
  // The screen now, read by region as a screen's mark reads it: each region
  // from one picture of the whole screen taken here, so that a mark's regions
  // are all of one frame, where region by region a frame drawn between two
  // of them would mix two.
  ScreenPicture screen();
  // Waits until the screen shows `mark` (a screen's mark, screen_marks.h).
  bool waitForMark(std::function<bool(ScreenPicture const&)> const& mark, std::chrono::seconds timeout);
  // The shown windows straight under the screen's root, where they are on it.
  std::vector<PictureRegion> windows();
  // The first shown window moved and sized to `r` (the player's drag of its
  // frame, without a window manager); false when there is none.
  bool placeWindow(PictureRegion const& r);

 private:
  XServer server_;
  _XDisplay* display_ = nullptr;
};

// The root window's string property `name` set to `value` by a client that
// then leaves `display` (":7"); false when the display could not be opened.
bool markRootWindow(std::string const& display, std::string const& name, std::string const& value);
// The root window's string property `name` on `display`: empty when there is
// none, nothing when the display could not be opened.
std::optional<std::string> rootWindowMark(std::string const& display, std::string const& name);

// Says on the standard error which effect of a key the screen never showed;
// false.
bool notSeen(std::string const& what);
// The key tapped again and again until `taken` (which waits a while for the
// key's effect) answers true; false when `timeout` passed first. Only for
// keys that a second press does not undo.
bool tapUntil(XDisplay& display, std::string const& key, std::function<bool()> const& taken,
              std::chrono::seconds timeout);
// The region's text as the menus draw it: each pixel the index of its
// colour among the menus' text colours (from 1), 0 for anything else (the
// animated backgrounds, the world).
std::vector<uint8_t> textPicture(XDisplay& display, PictureRegion const& r);

// A menu watched through one region of the screen, for keys that each wait
// for what the one before did. The menu is at rest when its text keeps to
// one picture, or to the two a blinking entry shows by turns, for kRest; a
// key has acted when the text shows a picture the rest did not.
class MenuWatch {
 public:
  MenuWatch(XDisplay& display, PictureRegion const& region) : display_(display), region_(region) {}
  // Waits until the menu is at rest, and keeps its pictures.
  bool settle(std::chrono::seconds timeout);
  // The key tapped for `held` (the menu first at rest), then the wait for a
  // picture the rest did not show, then for the rest again (a page's slide
  // over, and a list's guard against repeats that drops a key within 200 ms
  // of game time of the one before).
  bool tap(std::string const& key, std::chrono::seconds timeout,
           std::chrono::milliseconds held = std::chrono::milliseconds(30));
  // Whether the text shows a picture the last rest did not.
  bool changed();
  XDisplay& display() { return display_; }

 private:
  XDisplay& display_;
  PictureRegion region_;
  std::vector<std::vector<uint8_t>> rest_;
};

// How long a menu's text keeps to its rest pictures before it counts as at
// rest: a few frames of a loaded machine, and two turns of a blinking entry
// (half a second each in game time).
constexpr std::chrono::milliseconds kRest{2000};

// Waits until the start menu shows, its entry `selected` selected.
bool waitForStartMenu(XDisplay& display, int selected, std::chrono::seconds timeout);
// Waits until the region's menu is at rest.
bool waitForStill(XDisplay& display, PictureRegion const& r, std::chrono::seconds timeout);
// The key tapped once the region's menu is at rest, then the wait for what
// it does (MenuWatch::tap).
bool tapAndSettle(XDisplay& display, std::string const& key, PictureRegion const& r, std::chrono::seconds timeout);

// Waits until the region's picture has changed `count` times: as many new
// frames drawn where the picture moves (a menu's animated background).
bool waitForFrames(XDisplay& display, PictureRegion const& r, int count, std::chrono::seconds timeout);

// The menus' pages, where their entries and buttons show.
inline constexpr PictureRegion kMenuArea{0, 32, 1280, 992};
// The start menu's name page: the typed name, a block a letter on the row
// kNameRow (below the blinking cursor), and the OK and back buttons.
inline constexpr PictureRegion kNameField{100, 430, 700, 510};
constexpr int kNameRow = 473;
inline constexpr PictureRegion kNameButtons{600, 520, 900, 760};
// Separate runs of text along row y of the region's text picture.
int textRuns(std::vector<uint8_t> const& text, PictureRegion const& r, int y);
// The blocks on the name page's row of the typed name.
int typedBlocks(XDisplay& display);
// How long a terminal takes no key after it opens, in game time.
constexpr uint32_t kTerminalOpeningPauseMs = 7000;

// The steps of the game's start as a player takes them, each from the
// screen the one before leaves, each key's effect seen before the next key;
// false when the screen awaited never showed.
// The intro movie and the title image skipped by a key, up to the start menu.
bool skipIntro(XDisplay& display, RunningProgram& program);
// The first intro movie skipped by a key once it plays.
bool skipIntroMovie(XDisplay& display, RunningProgram& program);
// The title image's lines in the log: shown, and skipped by a key.
inline constexpr char kTitleImageLine[] = "Splash: IMAGES/zalvern.BMP: 64 x 48";
inline constexpr char kTitleImageSkipped[] = "Splash: IMAGES/zalvern.BMP: skipped";
// The title image over the window now.
bool titleImageShown(XDisplay& display);
// From the title image, once the log has shown it: the image skipped by a
// key while it shows, or gone by itself (it shows for five seconds of real
// time), then the start menu.
bool skipTitleImage(XDisplay& display, RunningProgram& program);
// From the start menu with its first entry selected: a new game, its name
// typed, then OK.
bool nameNewGame(XDisplay& display, std::string const& name);
// From the new game's start: a walk to the title's wall, where the save
// point's save menu opens, then a save into the first free slot of `saves`,
// whichever entry the menu has chosen when the walk sees it; false, with the
// Up key let go, when no save menu showed within `timeout`.
bool walkAndSave(XDisplay& display, std::filesystem::path const& saves,
                 std::chrono::seconds timeout = std::chrono::seconds(120));
// On the start menu, `key` tapped for `held` through `menu` (MenuWatch::tap
// over kMenuArea): then entry `row` is the selected one.
bool moveOnStartMenu(MenuWatch& menu, std::string const& key, int row,
                     std::chrono::milliseconds held = std::chrono::milliseconds(30));
// From a save menu on any of its pages, Return on each page until the save
// file changes.
bool saveThroughTheMenu(XDisplay& display, std::filesystem::path const& saves);
// From the start menu with its first entry selected: the options screen's
// Interface Enhancement page, its first setting (subtitles) switched off and
// saved, back on the start menu with its options entry selected.
bool subtitlesOffOnTheOptionsScreen(XDisplay& display);
// Over the game: the menu key, then the pause menu's page at rest; false,
// with what was not seen said, when no pause menu showed within `timeout`.
bool pauseByKey(XDisplay& display, std::chrono::seconds timeout = std::chrono::seconds(120));
// From the game under a terminal just shown: the pause menu's quit to the
// title, then the start menu's quit entry and its yes, which end the
// program. `record` is the run's recording, whose game time tells when the
// terminal's opening pause is over.
bool quitThroughTheMenus(XDisplay& display, std::filesystem::path const& record);

}  // namespace zalvern::testing
