#pragma once
// StartMenu: the start menu (screen 29) and the save menu (screen 30) over the
// 256 save slots. Slots are grouped by the name of the game they belong to:
// the start menu picks a game by name, then one of its slots, and starts a
// new game under a typed name; the save menu saves the running game into a
// new slot or over one of its own, and sells extra saves. StartMenu::Host is
// what the menus ask of the game: slot names and details, clearing slots, the
// game name, loading, text input, quitting, player stats and saving.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "formats/result.h"
#include "game/ui/game_calendar.h"
#include "game/ui/save_slot_details.h"
#include "game/ui/ui_records.h"

namespace zalvern::game {

namespace ui {
class System;
}  // namespace ui

class StartMenu {
 public:
  static constexpr int kSlotCount = 256;
  // The page the start menu opens on: new game, load, options and quit.
  static constexpr uint32_t kMainPageId = 0x4CF218;
  // Names are compared and kept on their first 32 bytes.
  static constexpr std::size_t kNameBytes = 32;
  static constexpr std::size_t kTypedNameBytes = 20;
  // The player stat that pays for saves.
  static constexpr int kSaveStat = 5;

  class Host {
   public:
    virtual ~Host() = default;
    // False when the save-games file cannot be opened (the names stay empty).
    virtual bool loadSlotNames(std::array<std::string, kSlotCount>& names) {
      names.fill({});
      return false;
    }
    virtual void loadSlotDetails(std::array<SaveSlotDetails, kSlotCount>& details) { details.fill({}); }
    virtual void clearSlot(int /*slot*/) {}
    virtual void clearSlotsByName(std::string const& /*name*/) {}
    virtual void setGameName(std::string const& /*name*/) {}
    // Creates the save-games file when none exists; never replaces one.
    virtual void WriteSaveGameData() {}
    virtual void requestLoad(int /*slot*/) {}
    virtual void setTextInput(bool /*on*/) {}
    // The character typed since the last call (then cleared); 0 none.
    virtual char takeTypedChar() { return 0; }
    virtual void requestQuit() {}
    virtual int playerStat(int /*stat*/) { return 0; }
    virtual void setPlayerStat(int /*stat*/, int /*value*/) {}
    virtual std::string gameName() { return {}; }
    // Saves the running game into the slot; the host reports a failure
    // itself and answers it here.
    virtual Result<bool> saveToSlot(int /*slot*/) { return true; }
    // The current purchase price.
    virtual int AddZoneAndGetVariable() { return 0; }
    // Takes cost from player stat 5 when it holds that much.
    virtual bool spendStat5(int /*cost*/) { return false; }
  };

  // startResult: the byte of the character globals that tells the game what
  // the player chose (1 new game, 0 load a slot).
  StartMenu(ui::System& system, Host& host, int32_t* startResult);
  StartMenu(StartMenu const&) = delete;
  StartMenu& operator=(StartMenu const&) = delete;

  void bindHandlers();
  // Sets up screen 29 or 30 on its new instance and enters its first page.
  void open(ui::Instance& instance);
  // Reads the slot names (cut to 32 bytes) and details from the host; the
  // answer of the names.
  bool loadSlotNames();
  SlotListView slotListView(int screen, bool textInput, int dayLength, std::function<std::string(int)> nameOf) const;

  // Slot grouping over slotNames.
  int countSlotsNamed(std::string const& name) const;
  int distinctGameCount() const;
  std::string gameNameAt(int index) const;
  int usedSlotCount() const;
  int firstFreeSlot() const;
  int findSlotByName(std::string const& name, int n) const;
  void selectGame(int index);

  // Handler bodies the tests reach through the element model.
  void enterSlotPage(ui::Instance& instance);
  int slotListInput(ui::Instance& instance);
  int nameInput(ui::Instance& instance);
  void saveAndClose(ui::Instance& instance, int slot);

  std::function<void()> focusOptions;
  ui::System* ui;
  Host* host;
  int32_t* startResult;

  // Rows looked up by bindHandlers.
  int saveMainPage = -1;
  int saveRefusedPage = -1;
  int buyPage = -1;
  int buyConfirmPage = -1;
  int costText = -1;
  int costValue = -1;
  int buyMessage = -1;
  int buyDone = -1;
  int saveMainGroup = -1;
  int buyListGroup = -1;
  int buyButtons = -1;
  int mainPage = -1;
  int namePage = -1;
  int slotPage = -1;
  int optionsPage = -1;
  int quitPage = -1;
  int deletePage = -1;
  int replacePage = -1;
  int mainGroup = -1;
  int nameGroup = -1;
  int nameButtons = -1;
  int slotListGroup = -1;
  int slotActions = -1;
  int slotPreview = -1;
  int deleteButtons = -1;
  int replaceButtons = -1;
  int quitButtons = -1;
  int okButton = -1;
  int loadButton = -1;
  int saveButton = -1;
  int deleteButton = -1;
  int backButton = -1;
  int replaceNoButton = -1;
  int slotListText = -1;
  int fullMessage = -1;
  int title = -1;

  int saveCost = 0;
  std::array<std::string, kSlotCount> slotNames;
  std::array<SaveSlotDetails, kSlotCount> slotDetails;
  std::string typedName;
  int cursor = 0;
  int selected = -1;
  int gameSlotCount = 0;
  int last = 0;
  int first = -1;
  int gameCount = 0;
  std::string gameName;
  int screen = 29;

 private:
  // Page slides: home, out to the right, out to the left.
  static constexpr int kHome = 0;
  static constexpr int kRight = 3;
  static constexpr int kLeft = 4;
  static constexpr float kSlideDuration = 15.0f;
  // The host list of the purchases.
  static constexpr int kBuyList = 2;

  bool onStartMenu() const { return screen == 29; }
  bool onSaveMenu() const { return screen == 30; }
  float slideDuration() const;
  void slide(int page, int kind, float duration);
  void setTextEntry(int element, int entry);
  void setTextSection(int element, int section);
  void setElementShown(int element, bool shown);
  void setGroupShown(int group, bool shown);
  void setGroupFocusSkipped(int group, bool skipped);
  void setSelectionSkipped(int element, bool skipped);
  void closeWith(ui::Instance& instance, int32_t result);
  void enterNamePage(ui::Instance& instance);
  int confirmName(ui::Instance& instance);
  void enterReplacePage(ui::Instance& instance);
  int replaceYes(ui::Instance& instance, int element);
  void showBuyList(ui::Instance& instance);
  void enterBuyPage(ui::Instance& instance);
  void enterBuyConfirmPage(ui::Instance& instance);
  void buyYes(ui::Instance& instance);
};

}  // namespace zalvern::game
