#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>

#include "tests/support/game_run.h"
#include "tests/support/intro_movies.h"

// Last: the X headers' macros (None, Bool, Status) would clash with the
// others'.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zalvern::testing {

using namespace std::chrono_literals;

XDisplay::XDisplay(std::string const& screen) : server_(screen) {
  if (!server_.ready()) return;
  display_ = XOpenDisplay(server_.name().c_str());
  // A key held for long is one press, as the player meant it.
  if (display_ != nullptr) XAutoRepeatOff(display_);
}

XDisplay::~XDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void XDisplay::press(std::string const& key, std::chrono::milliseconds held) {
  hold(key);
  std::this_thread::sleep_for(held);
  release(key);
}

void XDisplay::hold(std::string const& key) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(key.c_str())), True, CurrentTime);
  XFlush(display_);
}

void XDisplay::release(std::string const& key) {
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(key.c_str())), False, CurrentTime);
  XFlush(display_);
}

bool XDisplay::held(std::string const& key) {
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  KeyCode const code = XKeysymToKeycode(display_, XStringToKeysym(key.c_str()));
  return (keys[code / 8] & (1 << (code % 8))) != 0;
}

void XDisplay::type(std::string const& text, std::chrono::milliseconds perKey) {
  KeyCode const shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (char c : text) {
    bool const upper = c >= 'A' && c <= 'Z';
    if (upper) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    press(std::string(1, static_cast<char>(upper ? c - 'A' + 'a' : c)), perKey / 2);
    if (upper) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(perKey - perKey / 2);
  }
}

void XDisplay::pointAt(int x, int y) {
  XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
  XFlush(display_);
}

std::vector<uint32_t> XDisplay::picture(PictureRegion const& r) {
  int const width = r.x1 - r.x0, height = r.y1 - r.y0;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.x0, r.y0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // A screen of 24-bit colour keeps each pixel in 32 bits as 0xRRGGBB: its
  // rows are copied as they are, any other layout read pixel by pixel.
  bool const direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                      image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (direct) {
      std::memcpy(row, image->data + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line),
                  static_cast<size_t>(width) * sizeof(uint32_t));
      for (int x = 0; x < width; ++x) row[x] &= 0xFFFFFF;
    } else {
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::vector<PictureRegion> XDisplay::windows() {
  std::vector<PictureRegion> shown;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    shown.push_back({attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height});
  }
  if (children != nullptr) XFree(children);
  return shown;
}

bool XDisplay::placeWindow(PictureRegion const& r) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return false;
  bool placed = false;
  for (unsigned i = 0; i < count && !placed; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    XMoveResizeWindow(display_, children[i], r.x0, r.y0, static_cast<unsigned>(r.x1 - r.x0),
                      static_cast<unsigned>(r.y1 - r.y0));
    placed = true;
  }
  if (children != nullptr) XFree(children);
  XSync(display_, False);
  return placed;
}

double XDisplay::share(PictureRegion const& r, uint32_t colour) {
  std::vector<uint32_t> const pixels = picture(r);
  if (pixels.empty()) return 0.0;
  size_t const shown = static_cast<size_t>(
      std::count_if(pixels.begin(), pixels.end(), [colour](uint32_t p) { return nearColour(p, colour); }));
  return static_cast<double>(shown) / static_cast<double>(pixels.size());
}

ScreenPicture XDisplay::screen() {
  PictureRegion const whole{0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                            DisplayHeight(display_, DefaultScreen(display_))};
  return laidOver(whole, picture(whole), whole.x1, whole.y1);
}

bool XDisplay::waitForMark(std::function<bool(ScreenPicture const&)> const& mark, std::chrono::seconds timeout) {
  return waitUntil([&] { return mark(screen()); }, timeout);
}

bool markRootWindow(std::string const& display, std::string const& name, std::string const& value) {
  Display* client = XOpenDisplay(display.c_str());
  if (client == nullptr) return false;
  XChangeProperty(client, DefaultRootWindow(client), XInternAtom(client, name.c_str(), False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<unsigned char const*>(value.data()),
                  static_cast<int>(value.size()));
  XSync(client, False);
  XCloseDisplay(client);
  return true;
}

std::optional<std::string> rootWindowMark(std::string const& display, std::string const& name) {
  Display* client = XOpenDisplay(display.c_str());
  if (client == nullptr) return std::nullopt;
  std::string value;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(client, DefaultRootWindow(client), XInternAtom(client, name.c_str(), False), 0, 1024, False,
                         XA_STRING, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_STRING && format == 8) value.assign(reinterpret_cast<char const*>(data), count);
    XFree(data);
  }
  XCloseDisplay(client);
  return value;
}

bool notSeen(std::string const& what) {
  std::fprintf(stderr, "XDisplay: not seen: %s\n", what.c_str());
  return false;
}

bool tapUntil(XDisplay& display, std::string const& key, std::function<bool()> const& taken,
              std::chrono::seconds timeout) {
  auto const end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    display.press(key);
    if (taken()) return true;
  }
  return false;
}

std::vector<uint8_t> textPicture(XDisplay& display, PictureRegion const& r) {
  static constexpr std::array<uint32_t, 5> kTextColours{kSelectedEntry, kEntry, 0xFFFFFF, 0x7F7F7F, 0x14A5FA};
  std::vector<uint32_t> const pixels = display.picture(r);
  std::vector<uint8_t> text(pixels.size(), 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    for (size_t c = 0; c < kTextColours.size(); ++c) {
      if (nearColour(pixels[i], kTextColours[c], 6)) text[i] = static_cast<uint8_t>(c + 1);
    }
  }
  return text;
}

bool MenuWatch::settle(std::chrono::seconds timeout) {
  // The pictures shown since `since`: a third one starts the wait again
  // from the newest, as a page sliding in shows a new picture each frame.
  std::vector<std::vector<uint8_t>> shown{textPicture(display_, region_)};
  auto since = std::chrono::steady_clock::now();
  bool const rested = waitUntil(
      [&] {
        std::vector<uint8_t> now = textPicture(display_, region_);
        auto const at = std::chrono::steady_clock::now();
        if (std::find(shown.begin(), shown.end(), now) == shown.end()) {
          if (shown.size() == 2) {
            shown.clear();
            since = at;
          }
          shown.push_back(std::move(now));
        }
        return at - since >= kRest;
      },
      timeout);
  rest_ = rested ? std::move(shown) : std::vector<std::vector<uint8_t>>{};
  return rested;
}

bool MenuWatch::changed() {
  std::vector<uint8_t> const now = textPicture(display_, region_);
  return std::find(rest_.begin(), rest_.end(), now) == rest_.end();
}

bool MenuWatch::tap(std::string const& key, std::chrono::seconds timeout, std::chrono::milliseconds held) {
  if (rest_.empty() && !settle(timeout)) return false;
  display_.press(key, held);
  bool const acted = waitUntil([this] { return changed(); }, timeout);
  return acted && settle(timeout);
}

bool waitForStartMenu(XDisplay& display, int selected, std::chrono::seconds timeout) {
  return display.waitForMark([selected](ScreenPicture const& s) { return startMenuShown(s, selected); }, timeout);
}

bool waitForStill(XDisplay& display, PictureRegion const& r, std::chrono::seconds timeout) {
  return MenuWatch(display, r).settle(timeout);
}

bool tapAndSettle(XDisplay& display, std::string const& key, PictureRegion const& r, std::chrono::seconds timeout) {
  return MenuWatch(display, r).tap(key, timeout);
}

bool waitForFrames(XDisplay& display, PictureRegion const& r, int count, std::chrono::seconds timeout) {
  std::vector<uint32_t> last = display.picture(r);
  int shown = 0;
  return waitUntil(
      [&] {
        std::vector<uint32_t> now = display.picture(r);
        if (now != last) {
          ++shown;
          last = std::move(now);
        }
        return shown >= count;
      },
      timeout);
}


bool skipIntro(XDisplay& display, RunningProgram& program) {
  return skipIntroMovie(display, program) && skipTitleImage(display, program);
}

bool skipIntroMovie(XDisplay& display, RunningProgram& program) {
  if (!program.started() || !program.waitForOutput("Movie: FLIS/KORVA.mpg: 32 x 32", 120s)) {
    return notSeen("the intro movie's start");
  }
  display.pointAt(600, 400);
  // The movie takes a key once it has seen none down: the key again until
  // the movie says it stopped.
  if (!tapUntil(display, "space", [&program] { return program.waitForOutput(" frame(s), stopped", 5s); }, 120s)) {
    return notSeen("the intro movie stopped");
  }
  return true;
}

bool titleImageShown(XDisplay& display) { return display.share(kGamePicture, kTitleImageColour) > 0.9; }

bool skipTitleImage(XDisplay& display, RunningProgram& program) {
  if (!program.said(kTitleImageLine) && !program.waitForOutput(kTitleImageLine, 120s)) {
    return notSeen("the title image");
  }
  // The image goes at a key, or by itself after five seconds of real time,
  // which a late look may have let pass: the key goes only while the image
  // shows (after it the key would reach the start menu), and the waits are
  // met by what lasts, the image skipped or gone, then the start menu, which
  // follows it either way.
  auto const imageShown = [&display] { return titleImageShown(display); };
  auto const menuShown = [&display] { return startMenuShown(display.screen(), 0); };
  if (!imageShown()) waitUntil([&] { return imageShown() || menuShown(); }, 60s);
  if (imageShown()) {
    auto const over = [&] {
      return waitUntil([&] { return program.said(kTitleImageSkipped) || !imageShown(); }, 5s);
    };
    if (!tapUntil(display, "space", over, 120s)) return notSeen("the title image gone");
  }
  // The start menu shown and done with its coming in.
  bool const shown = waitForStartMenu(display, 0, 60s);
  return (shown && waitForStill(display, kMenuArea, 60s)) || notSeen("the start menu");
}

int textRuns(std::vector<uint8_t> const& text, PictureRegion const& r, int y) {
  int const width = r.x1 - r.x0;
  if (y < r.y0 || y >= r.y1 || text.size() < static_cast<size_t>((r.y1 - r.y0) * width)) return 0;
  int runs = 0;
  bool inside = false;
  for (int x = 0; x < width; ++x) {
    bool const on = text[static_cast<size_t>((y - r.y0) * width + x)] != 0;
    if (on && !inside) ++runs;
    inside = on;
  }
  return runs;
}

int typedBlocks(XDisplay& display) { return textRuns(textPicture(display, kNameField), kNameField, kNameRow); }

bool nameNewGame(XDisplay& display, std::string const& name) {
  // New game: the name page slides in with its buttons.
  MenuWatch page(display, kNameButtons);
  if (!page.tap("Return", 60s)) return notSeen("the name page");
  // The name typed, shown whole (a block a letter), then Return to the OK
  // button, and OK.
  int const before = typedBlocks(display);
  display.type(name);
  int const letters = static_cast<int>(name.size());
  if (!waitUntil([&] { return typedBlocks(display) - before >= letters; }, 60s)) return notSeen("the typed name");
  if (!page.settle(60s) || !page.tap("Return", 60s)) return notSeen("the OK button");
  return page.tap("Return", 60s) || notSeen("the name page closed");
}

bool walkAndSave(XDisplay& display, std::filesystem::path const& saves, std::chrono::seconds timeout) {
  // The walk up to the title's wall: Up held until the save point's save
  // menu shows. Held on, Up moves the menu's choice on to close about a
  // second after the menu opens: once the menu shows, whichever entry is
  // chosen, the key is let go, and the menu's own Up brings the choice back
  // onto save.
  display.hold("Up");
  bool const walked = display.waitForMark(saveMenuOpen, timeout);
  display.release("Up");
  if (!walked) return notSeen("the save point's save menu");
  MenuWatch menu(display, kMenuArea);
  if (!menu.settle(60s)) return notSeen("the save menu at rest");
  auto const onSave = [&display] { return saveMenuShown(display.screen(), 0); };
  for (int key = 0; key < 2 && !onSave(); ++key) {
    if (!menu.tap("Up", 60s)) return notSeen("the save menu's Up");
  }
  if (!onSave()) return notSeen("the save menu's save entry chosen");
  return saveThroughTheMenu(display, saves);
}

bool moveOnStartMenu(MenuWatch& menu, std::string const& key, int row, std::chrono::milliseconds held) {
  return (menu.tap(key, 60s, held) && startMenuShown(menu.display().screen(), row)) ||
         notSeen("the start menu's entry " + std::to_string(row) + " after " + key);
}

bool saveThroughTheMenu(XDisplay& display, std::filesystem::path const& saves) {
  MenuWatch menu(display, kMenuArea);
  if (!menu.settle(60s)) return notSeen("the save menu at rest");
  // Return on each page (the entry, the new-save row, with games in the
  // file the buttons' save) until the file is written.
  std::vector<uint8_t> const before = readFile(saves);
  auto const saved = [&] { return readFile(saves) != before; };
  for (int key = 0; key < 3 && !saved(); ++key) {
    if (!menu.tap("Return", 60s) && !saved()) return notSeen("the save menu's page " + std::to_string(key + 1));
  }
  return waitUntil(saved, 60s) || notSeen("the save written");
}

bool subtitlesOffOnTheOptionsScreen(XDisplay& display) {
  MenuWatch menu(display, kMenuArea);
  if (!menu.settle(60s)) return notSeen("the start menu at rest");
  for (int row : {1, 2}) {  // the options entry
    if (!moveOnStartMenu(menu, "Down", row)) return false;
  }
  // The options screen's main page, down to Interface Enhancement; its page,
  // where Right switches subtitles off; down to back, the confirmation page,
  // save; and space back to the start menu.
  // The switch's new value does not show on the page: two new frames of
  // the page's moving background say a step has taken the key.
  int step = 0;
  for (char const* key : {"Return", "Down", "Down", "Down", "Down", "Down", "Down", "Return", "Right", "Down", "Down",
                          "Down", "Down", "Return", "Up", "Return"}) {
    ++step;
    bool const shown = std::string_view(key) == "Right"
                           ? (display.press(key), waitForFrames(display, kGamePicture, 2, 60s) && menu.settle(60s))
                           : menu.tap(key, 60s);
    if (!shown) return notSeen("the options screen's key " + std::to_string(step) + " (" + key + ")");
  }
  display.press("space");
  return waitForStartMenu(display, 2, 60s);
}

bool pauseByKey(XDisplay& display, std::chrono::seconds timeout) {
  // The menu key once: a key is kept until a step has seen it, and a second
  // press would close the menu again.
  display.press("Escape");
  MenuWatch pause(display, kPauseEntries);
  return (display.waitForMark(pauseMenuShown, timeout) && pause.settle(60s)) || notSeen("the pause menu");
}

bool quitThroughTheMenus(XDisplay& display, std::filesystem::path const& record) {
  // For seven seconds of game time after a terminal opens, no screen takes
  // a key, a menu opened over it included: the keys wait for that much game
  // time from now, when the terminal has been seen.
  if (!waitForGameTime(record, kTerminalOpeningPauseMs, 120s)) return notSeen("the terminal's opening pause over");
  if (!pauseByKey(display)) return false;
  // The pause menu's second entry and its yes lead back to the title and its
  // start menu.
  MenuWatch pause(display, kPauseEntries);
  for (char const* key : {"Down", "Return", "Up"}) {
    if (!pause.tap(key, 60s)) return notSeen(std::string("the pause menu's ") + key);
  }
  display.press("Return");
  MenuWatch menu(display, kMenuArea);
  if (!waitForStartMenu(display, 0, 60s) || !menu.settle(60s)) {
    return notSeen("the title's start menu");
  }
  // The start menu's last entry and its yes end the program.
  for (int row : {1, 2, 3}) {
    if (!moveOnStartMenu(menu, "Down", row)) return false;
  }
  for (char const* key : {"Return", "Up"}) {
    if (!menu.tap(key, 60s)) return notSeen(std::string("the start menu's quit page, ") + key);
  }
  display.press("Return");
  return true;
}

}  // namespace zalvern::testing
