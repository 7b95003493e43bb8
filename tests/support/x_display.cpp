#include "tests/support/x_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

// Last: the X headers' macros (None, Bool, Status) would clash with the
// others'.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace zalvern::testing {

using namespace std::chrono_literals;

XDisplay::XDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  std::string const displayFd = std::to_string(fds[1]);
  char const* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp", "-ac", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t server = -1;
  if (posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) server = -1;
  server_ = server;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string number;
  char c = 0;
  while (server_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  // A key held for long is one press, as the player meant it.
  if (display_ != nullptr) XAutoRepeatOff(display_);
}

XDisplay::~XDisplay() {
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

void XDisplay::press(std::string const& key, std::chrono::milliseconds held) {
  KeyCode const code = XKeysymToKeycode(display_, XStringToKeysym(key.c_str()));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XFlush(display_);
  std::this_thread::sleep_for(held);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

void XDisplay::type(std::string const& text) {
  for (char c : text) {
    bool const upper = c >= 'A' && c <= 'Z';
    KeyCode const shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (upper) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    press(std::string(1, static_cast<char>(upper ? c - 'A' + 'a' : c)), 120ms);
    if (upper) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(750ms);
  }
}

void XDisplay::pressInTurn(std::vector<std::string> const& keys) {
  for (std::string const& key : keys) {
    std::this_thread::sleep_for(kKeyGap);
    press(key);
  }
}

void XDisplay::pointAt(int x, int y) {
  XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
  XFlush(display_);
}

double XDisplay::share(PictureRegion const& r, uint32_t colour) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.x0, r.y0, static_cast<unsigned>(r.x1 - r.x0),
                            static_cast<unsigned>(r.y1 - r.y0), AllPlanes, ZPixmap);
  if (image == nullptr) return 0.0;
  size_t shown = 0;
  for (int y = 0; y < r.y1 - r.y0; ++y) {
    for (int x = 0; x < r.x1 - r.x0; ++x) {
      if (nearColour(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF, colour)) ++shown;
    }
  }
  XDestroyImage(image);
  return static_cast<double>(shown) / ((r.x1 - r.x0) * (r.y1 - r.y0));
}

bool XDisplay::waitForColour(PictureRegion const& r, uint32_t colour, double least, std::chrono::seconds timeout) {
  auto const end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (share(r, colour) >= least) return true;
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

bool skipIntro(XDisplay& display, RunningProgram& program) {
  if (!program.started() || !program.waitForOutput("Movie: FLIS/KORVA.mpg: 32 x 32", 120s)) return false;
  display.pointAt(600, 400);
  std::this_thread::sleep_for(1s);
  display.press("space");  // the first movie skipped
  if (!program.waitForOutput("Splash: IMAGES/zalvern.BMP: 64 x 48", 120s)) return false;
  std::this_thread::sleep_for(1s);
  display.press("space");  // and the title image
  if (!program.waitForOutput("Splash: IMAGES/zalvern.BMP: skipped", 60s)) return false;
  return display.waitForColour(startMenuEntry(0), kSelectedEntry, 0.2, 60s);
}

void nameNewGame(XDisplay& display, std::string const& name) {
  display.pressInTurn({"Return"});  // new game: the name page
  std::this_thread::sleep_for(kKeyGap);
  display.type(name);
  display.pressInTurn({"Return", "Return"});  // the name done: to the OK button, then OK
}

bool walkAndSave(XDisplay& display) {
  std::this_thread::sleep_for(500ms);
  display.press("Up", 3000ms);  // a walk before the save point
  // The save menu, its first entry (save) selected.
  if (!display.waitForColour(kSaveMenuEntry, kSelectedEntry, 0.2, 60s)) return false;
  // Save: the slot list, the new-save row and its buttons, save.
  display.pressInTurn({"Return", "Return", "Return"});
  return true;
}

bool subtitlesOffOnTheOptionsScreen(XDisplay& display) {
  display.pressInTurn({"Down", "Down"});  // the options entry
  if (!display.waitForColour(startMenuEntry(2), kSelectedEntry, 0.2, 30s)) return false;
  display.pressInTurn({"Return"});                                    // the options screen's main page
  display.pressInTurn({"Down", "Down", "Down", "Down", "Down", "Down"});  // Interface Enhancement
  display.pressInTurn({"Return", "Right"});                           // its page; subtitles: off
  display.pressInTurn({"Down", "Down", "Down", "Down", "Return"});       // back: the confirmation page
  display.pressInTurn({"Up", "Return"});                              // save
  display.pressInTurn({"space"});                                     // back to the start menu
  return display.waitForColour(startMenuEntry(2), kSelectedEntry, 0.2, 30s);
}

bool quitThroughTheMenus(XDisplay& display) {
  // The pause menu's second entry and its yes lead back to the title and its
  // start menu, whose last entry and its yes end the program.
  for (char const* key : {"Escape", "Down", "Return", "Up", "Return"}) {
    display.press(key);
    std::this_thread::sleep_for(kKeyGap);
  }
  if (!display.waitForColour(startMenuEntry(0), kSelectedEntry, 0.2, 60s)) return false;
  display.pressInTurn({"Down", "Down", "Down", "Return", "Up", "Return"});
  return true;
}

}  // namespace zalvern::testing
