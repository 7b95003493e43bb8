#pragma once
// UiHookState: what the element draw kinds read of the game for one frame:
// the save-slot list, the typed name, the player's stats and texts, the item
// states, the views of the UI scenes and the live camera, the district map's
// positions and markers, the score tables of the option block and the
// options screen's rows. The frame builder fills it before it draws an open
// instance; any callback may stay empty, and a kind then draws nothing, an
// empty text or a zero value.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/option_block.h"
#include "game/ui/ui_scenes.h"

namespace zalvern::game::ui {

class System;

struct UiHookState {
  System* system = nullptr;
  uint32_t screenId = 0;
  int32_t slotSelected = -1;  // -1: no slot selected
  int32_t slotCount = 0;
  int32_t slotListRows = 0;  // not 0: the slot list is drawn as rows
  int32_t slotLast = 0;      // last slot index shown
  int32_t cursorPos = 0;     // caret position in the typed name
  std::string typedName;
  uint8_t slotListFocused = 0;
  std::function<std::string(int)> menuText;  // whole entry n of the screen's text bank
  std::function<std::string(int)> slotText;
  uint32_t thumbnailId = 0;  // 512 + the selected slot
  uint32_t pageId = 0;       // id of the instance's current page
  uint32_t tabElementId = 0;
  uint8_t markFlag = 0;  // the sneak screens mark up to three items
  std::array<uint32_t, 3> marks{};
  uint32_t pictureBitmap = 0;  // 1024 + the cutscene picture, 0: none
  uint32_t pictureWidth = 0;
  uint32_t pictureHeight = 0;
  std::string hookText;  // the session's text of the session-text kind
  std::function<int(int)> playerStat;
  std::function<std::string(int)> playerText;
  std::function<int(int)> itemState;  // 0, 2, 3, 4 or 5
  std::array<UiScene, 4> sceneViews{};  // UI scenes 2, 3, 4 and 5
  std::function<int(int)> sceneOfValue;  // -1: no scene for the item
  std::function<UiScene(int)> sceneView;
  uint32_t liveSceneShown = 0;  // 1 while an area is loaded
  UiSceneCamera liveCamera;
  // The controlled character's x, z and heading in degrees; false without one.
  std::function<bool(float&, float&, float&)> playerMapPosition;
  std::function<int()> markerCount;
  std::function<std::string(int)> markerName;
  std::function<bool(int, std::array<float, 3>&)> markerPosition;
  std::function<std::pair<int, int>(int)> bitmapSize;
  int32_t highScoreTable = 0;  // the instance's variant
  formats::GameSettingsBlock const* options = nullptr;
  uint8_t footerShown = 0;
  std::string footerText;
  std::function<int(int, int)> optionField;  // field f of option row r
  uint32_t inputDevice = 0;  // 1 keyboard and mouse, 2 gamepad
  std::function<std::string(int, unsigned)> keyName;
  uint8_t choiceOverride = 0;
  std::function<std::vector<std::string> const*(int)> optionChoices;
};

}  // namespace zalvern::game::ui
