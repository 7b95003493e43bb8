#pragma once
// Sneak: the player's hand-held device (screens 7 and 9). Sneak::Host is what
// the Sneak and shop screens ask of the game beyond ui::Host: using, buying,
// selling and combining objects, places and sliders, messages and sounds.
// The screen object binds the group input that moves a selection left and
// right, which the groups of several screens use.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/ui/ui_host.h"
#include "game/ui/ui_records.h"

namespace zalvern::game {

namespace ui {
class System;
}  // namespace ui

class Sneak {
 public:
  using Position = std::array<float, 3>;

  class Host : public ui::Host {
   public:
    // Status done: used; value: an object to attach to the player.
    virtual ui::HostResult useObject(int /*item*/) { return {0, ui::HostResult::kNone}; }
    virtual ui::HostResult buyObject(int /*item*/) { return {0, ui::HostResult::kRefused}; }
    virtual ui::HostResult sellObject(int /*item*/) { return {0, ui::HostResult::kRefused}; }
    virtual int playerStat(int /*stat*/) { return 0; }
    virtual int addZoneToScene(int /*kind*/, int /*value*/) { return 0; }
    virtual void attachObjectToPlayer(int /*object*/) {}
    // Combines two objects, or acts on the first alone (second -1).
    virtual bool objectAction(int /*first*/, int /*second*/) { return false; }
    virtual bool playerPosition(Position& /*out*/) { return false; }
    virtual bool objectPosition(int /*object*/, Position& /*out*/) { return false; }
    virtual std::string currentSceneName() { return {}; }
    virtual int travelToDistrict(std::string const& /*sceneName*/) { return 0; }
    virtual void stopSequence(int /*sequence*/) {}
    virtual bool callSlider(Position const& /*position*/) { return false; }
    virtual int sliderCallObject() { return -1; }
    virtual void setSliderCallObject(int /*object*/) {}
    virtual void closeObjectView() {}
    virtual bool boardSlider(ui::Instance& /*instance*/, int /*argument*/) { return false; }
    virtual void attachCameraToSlider() {}
    virtual void setSneakReleased() {}
    virtual void showSneakMessage(int /*entry*/) {}
    virtual void showScreenMessage(int /*screenId*/, int /*entry*/) {}
    virtual void playSound(int /*sound*/) {}
    // 5: the item has a 3D model to show.
    virtual int objectItemState(int /*item*/) { return 0; }
  };

  // Group input: the selection moves with left and right.
  static constexpr uint32_t kSideMoveHandler = 0x42A930;

  Sneak(ui::System& system, Host& host);
  Sneak(Sneak const&) = delete;
  Sneak& operator=(Sneak const&) = delete;

  void bindHandlers();

  // Filled by the screen manager: focus to the options screen, and hide or
  // show the options instance under the Sneak screen.
  std::function<void()> activateOptions;
  std::function<void(bool hidden)> optionsLeft;

 private:
  ui::System* ui_;
  Host* host_;
};

}  // namespace zalvern::game
