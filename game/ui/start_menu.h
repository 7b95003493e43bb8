#pragma once
// StartMenu: the start menu (screen 29) and the save menu (screen 30) over the
// 256 save slots. StartMenu::Host is what the menus ask of the game: slot
// names and details, clearing slots, the game name, loading, text input,
// quitting, player stats and saving.

#include <array>
#include <string>

#include "game/ui/save_slot_details.h"

namespace zalvern::game {

class StartMenu {
 public:
  static constexpr int kSlotCount = 256;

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
    virtual void WriteSaveGameData() {}
    virtual void requestLoad(int /*slot*/) {}
    virtual void setTextInput(bool /*on*/) {}
    virtual char takeTypedChar() { return 0; }
    virtual void requestQuit() {}
    virtual int playerStat(int /*stat*/) { return 0; }
    virtual void setPlayerStat(int /*stat*/, int /*value*/) {}
    virtual std::string gameName() { return {}; }
    virtual void saveToSlot(int /*slot*/) {}
    // The current purchase price.
    virtual int AddZoneAndGetVariable() { return 0; }
    virtual bool spendStat5(int /*cost*/) { return false; }
  };
};

}  // namespace zalvern::game
