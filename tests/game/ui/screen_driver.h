#pragma once
// A driver for the 2D screens without drawing: it owns the character globals,
// a recording screen host with scripted answers (object lists, trades,
// sliders and places), a recording pause-menu host
// and the screen manager. Each step sets the input bits, latches their edges
// as the game loop does and updates the screens with a clock that advances.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/characters/character_globals.h"
#include "game/ui/i2d_screens.h"
#include "game/ui/ui_flags.h"

namespace zalvern::testing {
using namespace zalvern::game;

class RecordingScreenHost : public I2dScreens::Host {
 public:
  // Scripted answers of the object lists.
  int listLength = 0;
  int listStatus = ui::HostResult::kNone;
  bool released = false;  // answer of sneakReleased
  // Scripted answers of the Sneak, shop and multiplan slots.
  std::set<std::pair<int, int>> refusedCommands;  // (item, command); the others are done
  std::set<int> unavailable;                      // items whose objectStatus refuses
  std::map<int, int> prices;                      // objectId answers; 0 when absent
  int money = 0;
  ui::HostResult useAnswer{0, ui::HostResult::kRefused};
  int buyStatus = ui::HostResult::kDone;
  int sellStatus = ui::HostResult::kDone;
  bool actAlone = false;  // objectAction with one object
  bool combines = true;   // objectAction with two
  bool positionKnown = true;
  bool sliderSent = true;
  bool boards = false;
  int callObject = -1;
  std::string sceneName;
  int travelSequence = 0;
  int itemState = 0;

  std::vector<std::string> calls;  // every call but the sounds and messages, in order
  std::vector<int32_t> sounds;     // playScreenSound ids, -1 included
  std::vector<int> sneakSounds;    // playSound ids
  std::vector<int> messages;       // showSneakMessage entries
  int loads = 0;
  int releases = 0;

  int count(std::string const& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  void setObjectList(int list) override { calls.push_back("setObjectList " + std::to_string(list)); }
  ui::HostResult objectCount() override {
    calls.push_back("objectCount");
    return {listLength, listStatus};
  }
  ui::HostResult showObject(int item) override {
    calls.push_back("showObject " + std::to_string(item));
    return {item, ui::HostResult::kValid};
  }
  ui::HostResult objectId(int item) override {
    calls.push_back("objectId " + std::to_string(item));
    auto it = prices.find(item);
    return {it == prices.end() ? 0 : it->second, ui::HostResult::kValid};
  }
  ui::HostResult objectCommand(int item, int command) override {
    calls.push_back("objectCommand " + std::to_string(item) + " " + std::to_string(command));
    bool const refused = refusedCommands.count({item, command}) != 0;
    return {0, refused ? ui::HostResult::kRefused : ui::HostResult::kDone};
  }
  ui::HostResult objectStatus(int item) override {
    calls.push_back("objectStatus " + std::to_string(item));
    return {0, unavailable.count(item) != 0 ? ui::HostResult::kRefused : ui::HostResult::kValid};
  }
  int flagListCount() override { return listLength; }
  void selectObject(int item) override { calls.push_back("selectObject " + std::to_string(item)); }
  void clearSelectedObject() override { calls.push_back("clearSelectedObject"); }
  void loadUiModels() override { calls.push_back("loadUiModels"); }
  void unloadUiModels() override { calls.push_back("unloadUiModels"); }

  ui::HostResult useObject(int item) override {
    calls.push_back("useObject " + std::to_string(item));
    return useAnswer;
  }
  ui::HostResult buyObject(int item) override {
    calls.push_back("buyObject " + std::to_string(item));
    return {0, buyStatus};
  }
  ui::HostResult sellObject(int item) override {
    calls.push_back("sellObject " + std::to_string(item));
    return {0, sellStatus};
  }
  int playerStat(int stat) override { return stat == 4 ? money : 0; }
  int addZoneToScene(int kind, int value) override {
    calls.push_back("addZoneToScene " + std::to_string(kind) + " " + std::to_string(value));
    return 0;
  }
  void attachObjectToPlayer(int object) override { calls.push_back("attachObjectToPlayer " + std::to_string(object)); }
  bool objectAction(int first, int second) override {
    calls.push_back("objectAction " + std::to_string(first) + " " + std::to_string(second));
    return second == -1 ? actAlone : combines;
  }
  bool playerPosition(Sneak::Position& out) override {
    out = {1, 2, 3};
    return positionKnown;
  }
  bool objectPosition(int object, Sneak::Position& out) override {
    calls.push_back("objectPosition " + std::to_string(object));
    out = {static_cast<float>(object), 0, 0};
    return positionKnown;
  }
  std::string currentSceneName() override { return sceneName; }
  int travelToDistrict(std::string const& scene) override {
    calls.push_back("travelToDistrict " + scene);
    return travelSequence;
  }
  void stopSequence(int sequence) override { calls.push_back("stopSequence " + std::to_string(sequence)); }
  bool callSlider(Sneak::Position const& position) override {
    calls.push_back("callSlider " + std::to_string(static_cast<int>(position[0])));
    return sliderSent;
  }
  int sliderCallObject() override { return callObject; }
  void setSliderCallObject(int object) override {
    calls.push_back("setSliderCallObject " + std::to_string(object));
  }
  bool boardSlider(ui::Instance&, int argument) override {
    calls.push_back("boardSlider " + std::to_string(argument));
    return boards;
  }
  void attachCameraToSlider() override { calls.push_back("attachCameraToSlider"); }
  void setSneakReleased() override { calls.push_back("setSneakReleased"); }
  void showSneakMessage(int entry) override { messages.push_back(entry); }
  void showScreenMessage(int screenId, int entry) override {
    calls.push_back("showScreenMessage " + std::to_string(screenId) + " " + std::to_string(entry));
  }
  void playSound(int sound) override { sneakSounds.push_back(sound); }
  int objectItemState(int) override { return itemState; }

  void closeObjectView() override { calls.push_back("closeObjectView"); }
  void screenClosed() override { calls.push_back("screenClosed"); }
  void resumeScreenScript() override { calls.push_back("resumeScreenScript"); }
  void loadScreenSounds(std::array<int32_t, 12> const&) override { ++loads; }
  void releaseScreenSounds(std::array<int32_t, 12> const&) override { ++releases; }
  void playScreenSound(int32_t id) override { sounds.push_back(id); }
  bool sneakReleased() override { return released; }
};

class RecordingPauseHost : public PauseMenu::Host {
 public:
  int bindingMode = 2;
  int delayMs = 0;
  int pauseCount = 0;
  bool controlEnabled = true;
  std::vector<std::string> calls;

  void resetPlayerControl() override { calls.push_back("resetPlayerControl"); }
  void setPlayerControlEnabled(bool enabled) override { controlEnabled = enabled; }
  void setSneakReleased() override { calls.push_back("setSneakReleased"); }
  int inputBindingMode() override { return bindingMode; }
  void applyInputBindings(int mode) override { bindingMode = mode; }
  void pauseClock() override { calls.push_back("pauseClock"); }
  int resumeClock() override {
    calls.push_back("resumeClock");
    return 0;
  }
  void pauseAudio() override { calls.push_back("pauseAudio"); }
  void resumeAudio() override { calls.push_back("resumeAudio"); }
  void addDelay(int ms) override { delayMs += ms; }
  void clearPauseRequest() override { calls.push_back("clearPauseRequest"); }
  void countPause() override { ++pauseCount; }
};

class ScreenDriver {
 public:
  static constexpr uint32_t kStepMs = 33;

  ScreenDriver() : screens(globals, host, nullptr, &pauseHost, nullptr) {}
  // With the menus' and the options screen's hosts (either may be null).
  ScreenDriver(StartMenu::Host* menuHost, OptionsScreen::Host* optionsHost)
      : screens(globals, host, menuHost, &pauseHost, optionsHost) {}

  // One game step with these input bits held.
  void step(uint32_t bits, uint32_t ms = kStepMs) {
    globals.inputMask = bits;
    globals.latchInputEdges();
    nowMs += ms;
    screens.update(nowMs);
  }
  // A key pressed for one step and released for one.
  void press(uint32_t bits) {
    step(bits);
    step(0);
  }
  // Steps without input until at least ms have passed.
  void idle(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += kStepMs) step(0);
  }

  ui::Instance* instance(int screen) {
    for (ui::Instance& in : screens.instances) {
      if (in.screenId == screen) return &in;
    }
    return nullptr;
  }
  uint32_t pageId(int screen) const { return screens.currentPageId(screen); }
  // Id of the selected element of the focused group of the screen's page; 0 none.
  uint32_t selectedId(int screen) {
    ui::Instance* in = instance(screen);
    ui::Page const* page = in == nullptr ? nullptr : screens.system.pageAt(in->page);
    if (page == nullptr || page->focusedGroup < 0) return 0;
    ui::Element const* e = screens.system.elementAt(screens.system.selectedElement(page->groups[page->focusedGroup]));
    return e == nullptr ? 0 : e->id;
  }
  ui::Element& element(uint32_t id) { return screens.system.elements[screens.system.elementIndex(id)]; }
  ui::Group& group(uint32_t id) { return screens.system.groups[screens.system.groupIndex(id)]; }
  // Which screens have the focus, bottom first.
  std::vector<int> focused() const {
    std::vector<int> ids;
    for (ui::Instance const& in : screens.instances) {
      if (in.active) ids.push_back(in.screenId);
    }
    return ids;
  }

  CharacterGlobals globals;
  RecordingScreenHost host;
  RecordingPauseHost pauseHost;
  I2dScreens screens;
  uint32_t nowMs = 100000;
};

}  // namespace zalvern::testing
