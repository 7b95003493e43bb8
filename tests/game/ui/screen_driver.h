#pragma once
// A driver for the 2D screens without drawing: it owns the character globals,
// a recording screen host with scripted answers, a recording pause-menu host
// and the screen manager. Each step sets the input bits, latches their edges
// as the game loop does and updates the screens with a clock that advances.

#include <array>
#include <cstdint>
#include <string>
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

  std::vector<std::string> calls;  // every call but the sounds, in order
  std::vector<int32_t> sounds;     // playScreenSound ids, -1 included
  int loads = 0;
  int releases = 0;

  void setObjectList(int list) override { calls.push_back("setObjectList " + std::to_string(list)); }
  ui::HostResult objectCount() override { return {listLength, listStatus}; }
  ui::HostResult showObject(int item) override {
    calls.push_back("showObject " + std::to_string(item));
    return {0, ui::HostResult::kValid};
  }
  int flagListCount() override { return listLength; }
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
