#pragma once
// PauseMenu: screen 31, opened when the player pauses. While it is open the
// game clock, the game audio and the player's control are frozen and the
// input bindings are in menu mode; closing restores them. Two pages: resume
// or go on to a confirmation page, whose yes releases the Sneak and closes.

#include <cstdint>

#include "game/ui/ui_records.h"

namespace zalvern::game {

namespace ui {
class System;
}  // namespace ui

class PauseMenu {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual void resetPlayerControl() {}
    virtual void setPlayerControlEnabled(bool /*enabled*/) {}
    virtual void setSneakReleased() {}
    virtual int inputBindingMode() { return 0; }
    // Mode 0 is the menu mode.
    virtual void applyInputBindings(int /*mode*/) {}
    virtual void pauseClock() {}
    // Answers the time spent paused.
    virtual int resumeClock() { return 0; }
    virtual void pauseAudio() {}
    virtual void resumeAudio() {}
    virtual void addDelay(int /*ms*/) {}
    virtual void clearPauseRequest() {}
    virtual void countPause() {}
  };

  static constexpr uint32_t kPausePageId = 0x4E26C8;
  static constexpr uint32_t kConfirmPageId = 0x4E2730;
  static constexpr uint32_t kPauseGroupId = 0x4E2530;
  static constexpr uint32_t kConfirmGroupId = 0x4E2638;
  // Milliseconds added to the host's counter when the menu closes.
  static constexpr int kResumeDelayMs = 500;

  // paused: the byte of the character globals that is 1 while the menu is open.
  PauseMenu(ui::System& system, Host& host, uint8_t* paused);
  PauseMenu(PauseMenu const&) = delete;
  PauseMenu& operator=(PauseMenu const&) = delete;

  // openCount: the open screens, this one included.
  void open(ui::Instance& instance, int openCount);
  // After the screen manager removed the instance.
  void closed();

  int pausePage() const { return pausePage_; }
  int confirmPage() const { return confirmPage_; }
  int pauseGroup() const { return pauseGroup_; }
  int confirmGroup() const { return confirmGroup_; }

 private:
  void bindHandlers();

  ui::System* ui_;
  Host* host_;
  uint8_t* paused_;
  int pausePage_ = -1;
  int confirmPage_ = -1;
  int pauseGroup_ = -1;
  int confirmGroup_ = -1;
  int savedBindingMode_ = 0;
};

}  // namespace zalvern::game
