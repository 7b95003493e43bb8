#pragma once
// The live records of the 2D screens: pages, groups and elements (built from
// the static tables and changed by the screens at run time), an open screen
// (Instance), and the answer of the host's object-list queries.

#include <array>
#include <cstdint>
#include <vector>

namespace zalvern::game::ui {

// One full-screen state of a screen: a menu level, a sub-page, a dialog.
struct Page {
  uint32_t id = 0;
  int32_t backPage = -1;  // row of the page the back key returns to
  uint32_t enterKey = 0;
  uint32_t leaveKey = 0;
  uint32_t inputKey = 0;
  int32_t focusedGroup = -1;    // position in groups
  std::vector<int32_t> groups;  // group rows, in drawing order
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  int32_t extra = 0;      // free for the screens
  int32_t staticRow = 0;  // row of the static page table it came from
  int16_t slideX = 0;
  int16_t slideY = 0;
  int16_t slideStartX = 0;
  int16_t slideStartY = 0;
  int16_t slideDx = 0;
  int16_t slideDy = 0;
  float slideDuration = 0.0f;
  float slideElapsed = 0.0f;
};

// Elements that share a selection: a menu column, list rows, a keypad.
struct Group {
  uint32_t id = 0;
  int32_t count = 0;     // members that take part
  int32_t selected = 0;  // position in members
  uint32_t inputKey = 0;     // 0: the default selection move
  uint32_t activateKey = 0;  // not read
  std::vector<int32_t> members;  // element rows
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  int32_t listLength = 0;  // list groups: items of the shown list
};

// One drawn item.
struct Element {
  uint32_t id = 0;
  int32_t textWord = -1;  // low 16 bits entry, high 16 bits section of the screen's text bank
  uint32_t textSource = 0;
  int32_t fontWord = 255;
  uint32_t handlerKey = 0;
  int32_t targetPage = -1;
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  uint32_t flags3 = 0;
  int32_t value = 0;  // list item of a list row (-1 none), or a screen's own number
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t layer = 0;
  int16_t spriteX = 0;
  int16_t spriteY = 0;
  int16_t spriteAltX = 0;
  int16_t spriteAltY = 0;
};

// One open screen, owned by the screen manager.
struct Instance {
  enum State : int32_t { kOpening = 1, kRunning = 2, kClosing = 3 };

  int32_t screenId = 0;
  int32_t variant = 0;
  int32_t state = kOpening;
  int32_t page = -1;
  int32_t previousPage = -1;
  int32_t targetPage = -1;
  uint32_t input = 0;  // this step's UI input bits
  uint8_t active = 1;  // has the focus
  std::array<uint8_t, 3> screenBytes{};
  int32_t argument = -1;
  uint8_t noInput = 0;
  uint8_t twoPages = 0;
  uint8_t hidden = 0;
  uint8_t muted = 0;
  uint8_t repeatGuarded = 0;
  std::array<uint8_t, 3> moreScreenBytes{};
  uint8_t isLift = 0;
  uint8_t isSneak = 0;
  uint8_t isShop = 0;
  uint8_t isTerminal = 0;
  uint8_t isLock = 0;
  uint8_t isMultiplan = 0;
  uint8_t isHighScore = 0;
  uint8_t isShootScreen = 0;
  uint8_t closeOnOpen = 0;
  uint8_t twoPhaseClose = 0;
  uint8_t isOptions = 0;
  uint8_t isPause = 0;
  uint8_t isMenu = 0;
  uint8_t stacked = 0;
  // Names the instance for its whole life: timers keep it instead of a
  // position in the stack, which shifts when an instance below is removed.
  uint32_t serial = 0;
};

// Answer of a host query. Status: valid, done, refused, no list or no entry.
struct HostResult {
  enum Status : int32_t { kValid = 0, kDone = 1, kRefused = 2, kNone = 3 };
  int32_t value = 0;
  int32_t status = kNone;
};

}  // namespace zalvern::game::ui
