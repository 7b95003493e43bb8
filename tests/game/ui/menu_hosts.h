/*
 * Fakes of the game behind the menus. A test fills the public fields, drives a screen, then
 * compares the lines in calls. An action appends its name and arguments as one text line, so both
 * wording and order matter to the tests, while queries answer from the fields and leave no line.
 * Where an action can fail, the line is added before the outcome is decided, so refused attempts
 * are counted too. Typed characters and binding input are queues that reading consumes.
 */
#pragma once
// Recording hosts of the start and save menus and of the options screen,
// with scripted answers, for tests that drive the screens through the
// screen driver.

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "game/ui/options_screen.h"
#include "game/ui/start_menu.h"

namespace zalvern::testing {
using namespace zalvern::game;

class RecordingMenuHost : public StartMenu::Host {
 public:
  std::array<std::string, StartMenu::kSlotCount> names{};
  bool readable = true;  // answer of loadSlotNames
  std::deque<char> typed;
  int stat5 = 0;
  int price = 0;
  bool spendAnswer = true;
  bool saveFails = false;
  std::string runningGame;
  std::vector<std::string> calls;  // every call but the reads, in order

  bool loadSlotNames(std::array<std::string, StartMenu::kSlotCount>& out) override {
    // The output is overwritten on failure too, so names from an earlier read cannot linger in the
    // caller's array.
    out = readable ? names : std::array<std::string, StartMenu::kSlotCount>{};
    return readable;
  }
  void loadSlotDetails(std::array<SaveSlotDetails, StartMenu::kSlotCount>& details) override {
    // Slot 2, for example, gets {2, 0, "label 2"}, which lets a test tell the slots apart.
    for (std::size_t i = 0; i < details.size(); ++i) details[i] = {static_cast<int>(i), 0, "label " + std::to_string(i)};
  }
  void clearSlot(int slot) override {
    calls.push_back("clearSlot " + std::to_string(slot));
    // The name goes as well, so a later loadSlotNames shows the slot empty. The index is unchecked
    // and must lie below kSlotCount.
    names[static_cast<std::size_t>(slot)].clear();
  }
  void clearSlotsByName(std::string const& name) override { calls.push_back("clearSlotsByName " + name); }
  void setGameName(std::string const& name) override { calls.push_back("setGameName " + name); }
  void WriteSaveGameData() override { calls.push_back("WriteSaveGameData"); }
  void requestLoad(int slot) override { calls.push_back("requestLoad " + std::to_string(slot)); }
  void setTextInput(bool on) override { calls.push_back(on ? "textInput on" : "textInput off"); }
  char takeTypedChar() override {
    // Zero means that nothing is waiting; otherwise one call takes one character.
    if (typed.empty()) return 0;
    char const c = typed.front();
    typed.pop_front();
    return c;
  }
  void requestQuit() override { calls.push_back("requestQuit"); }
  int playerStat(int stat) override { return stat == StartMenu::kSaveStat ? stat5 : 0; }
  void setPlayerStat(int stat, int value) override {
    calls.push_back("setPlayerStat " + std::to_string(stat) + " " + std::to_string(value));
    // Other stats are recorded but not kept, and playerStat reads them as 0.
    if (stat == StartMenu::kSaveStat) stat5 = value;
  }
  std::string gameName() override { return runningGame; }
  Result<bool> saveToSlot(int slot) override {
    calls.push_back("saveToSlot " + std::to_string(slot));
    if (saveFails) return Failure{"Save: disk full"};
    return true;
  }
  int AddZoneAndGetVariable() override { return price; }
  bool spendStat5(int cost) override {
    calls.push_back("spendStat5 " + std::to_string(cost));
    // The answer comes from spendAnswer and not from the balance: a cost of 5 with stat5 at 3
    // leaves -2.
    if (!spendAnswer) return false;
    stat5 -= cost;
    return true;
  }
};

class RecordingOptionsHost : public OptionsScreen::Host {
 public:
  formats::GameSettingsBlock block;
  EngineSettings engine;
  std::vector<DisplayMode> modes;
  std::string driver = "vulkan";
  std::vector<int> msaaSupported{1, 2, 4};
  bool saveFails = false;
  // Scripted binding input: (device, code) answered once each, in order.
  std::deque<std::pair<int, unsigned>> input;
  std::vector<std::string> calls;
  bool sneakOpen = false;  // answer of isScreenOpen(9) when screens are not asked

  // Handed out by reference, so the screen edits this very block and a test can read the result
  // from it.
  formats::GameSettingsBlock& settings() override { return block; }
  EngineSettings& engineSettings() override { return engine; }
  void applySettings() override { calls.push_back("applySettings"); }
  void playVoiceSample() override { calls.push_back("playVoiceSample"); }
  void setSpatialSound(bool on) override { calls.push_back(on ? "spatial on" : "spatial off"); }
  Result<bool> saveSettings() override {
    calls.push_back("saveSettings");
    if (saveFails) return Failure{"Settings: cannot write"};
    return true;
  }
  std::vector<DisplayMode> displayModes() override { return modes; }
  void setDisplayMode(int width, int height) override {
    calls.push_back("setDisplayMode " + std::to_string(width) + "x" + std::to_string(height));
  }
  std::string gpuDriverName() override { return driver; }
  bool supportsMsaa(int samples) override {
    return std::find(msaaSupported.begin(), msaaSupported.end(), samples) != msaaSupported.end();
  }
  bool pollBindingInput(int device, unsigned& code) override {
    // Just the front entry is looked at. Input scripted for another device stays queued and holds
    // back what follows it, and code is left untouched.
    if (input.empty() || input.front().first != device) return false;
    code = input.front().second;
    input.pop_front();
    return true;
  }
  void applyInputBindings() override { calls.push_back("applyInputBindings"); }
  bool isScreenOpen(int id) override { return id == 9 && sneakOpen; }
  void focusScreen(int id) override { calls.push_back("focusScreen " + std::to_string(id)); }
  void closeScreenLater(int id) override { calls.push_back("closeScreenLater " + std::to_string(id)); }
};

}  // namespace zalvern::testing
