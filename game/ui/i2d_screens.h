#pragma once
// I2dScreens: the open 2D screens of a running game. It owns the element
// model, one object of each screen class, the stack of open screens (bottom
// first), the message line, the screen animator and the timers (delayed
// close, input pause, repeat guard). The game opens screens by id, calls
// update once per step with the world time in milliseconds and draws the
// open instances; the host reaches the game for sounds, scenario results and
// object views.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/characters/character_globals.h"
#include "game/ui/combination_locks.h"
#include "game/ui/high_score_screen.h"
#include "game/ui/multiplan_screen.h"
#include "game/ui/options_screen.h"
#include "game/ui/pause_menu.h"
#include "game/ui/screen_instances.h"
#include "game/ui/screen_animator.h"
#include "game/ui/shop_screen.h"
#include "game/ui/sneak.h"
#include "game/ui/start_menu.h"
#include "game/ui/terminal_screen.h"
#include "game/ui/ui_records.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {

// What the screens hold for one game: the open instances and what goes
// with them (their timers, the screen animator, the closes put off), the
// message line and the screens' clock. Put back whole by
// I2dScreens::resetForNewGame.
struct I2dScreensPlay {
  struct Timer {
    bool armed = false;
    uint32_t elapsedMs = 0;
    uint32_t durationMs = 0;
    uint32_t serial = 0;  // the instance it was armed for
  };
  struct RepeatGuard {
    bool armed = false;
    uint32_t elapsedMs = 0;
  };
  struct MessageLine {
    bool shown = false;
    uint32_t elapsedMs = 0;
    std::string text;
  };

  bool sneakResumePending = false;
  std::vector<int32_t> deferredCloses;
  ScreenInstances instances;
  ScreenAnimator animator;
  Timer delayedClose;
  Timer inputPause;
  RepeatGuard repeatGuard;
  uint32_t lastTimeMs = 0;
  MessageLine message;

 protected:
  std::vector<int32_t> closingIds_;  // deferredCloses while they are worked off
  bool clockIdle_ = true;  // no step has run since the screens were last all closed
};

class I2dScreens : public I2dScreensPlay {
 private:
  // First, so that the screen objects below can be given them.
  CharacterGlobals* globals_;
  PauseMenu::Host defaultPauseMenuHost_;
  StartMenu::Host defaultStartMenuHost_;

 public:
  class Host : public Sneak::Host {
   public:
    // The held keys live in the character globals the screen manager hands
    // over at construction; the game loop's edge latch reads them there.
    void setHeldKeys(uint32_t mask) override {
      if (globals != nullptr) globals->edgeKeyMask = mask;
    }
    uint32_t heldKeys() override { return globals != nullptr ? globals->edgeKeyMask : 0; }

    // The last open screen closed while a scripted screen was open.
    virtual void screenClosed() {}
    // The Sneak main screen hands the waiting script its result at once.
    virtual void resumeScreenScript() {}
    virtual void loadScreenSounds(std::array<int32_t, 12> const& /*ids*/) {}
    virtual void releaseScreenSounds(std::array<int32_t, 12> const& /*ids*/) {}
    // Id -1: nothing.
    virtual void playScreenSound(int32_t /*id*/) {}
    // The game has released the Sneak screen.
    virtual bool sneakReleased() { return false; }

    CharacterGlobals* globals = nullptr;
  };

  // The options screen's host: forwards to the given host, or answers the
  // defaults it holds; the screen queries are always its own.
  class OptionsBridge : public OptionsScreen::Host {
   public:
    OptionsBridge(I2dScreens& screens, OptionsScreen::Host* host);

    formats::GameSettingsBlock& settings() override;
    EngineSettings& engineSettings() override;
    void applySettings() override;
    void playVoiceSample() override;
    void setSpatialSound(bool on) override;
    Result<bool> saveSettings() override;
    std::vector<DisplayMode> displayModes() override;
    void setDisplayMode(int width, int height) override;
    std::string gpuDriverName() override;
    bool supportsMsaa(int samples) override;
    bool pollBindingInput(int device, unsigned& code) override;
    void applyInputBindings() override;
    bool isScreenOpen(int id) override;
    void focusScreen(int id) override;
    void closeScreenLater(int id) override;

   private:
    I2dScreens* screens_;
    OptionsScreen::Host* host_;
  };


  static constexpr uint32_t kMessageMs = 5000;
  static constexpr std::size_t kMessageLength = 127;
  static constexpr uint32_t kRepeatGuardMs = 200;
  static constexpr uint32_t kSneakCloseDelayMs = 100;
  static constexpr uint32_t kLiftKeypadKey = 0x4B00D0;

  // Screen ids with a meaning of their own here.
  enum ScreenId : int {
    kSneakMain = 0,
    kMultiplanScreen = 2,
    kLift = 4,
    kSliderCallScreen = 7,
    kSneakScreen = 9,
    kFirstShopScreen = 20,
    kLastShopScreen = 28,
    kExtraShopScreen = 32,
    kStartMenuScreen = 29,
    kSaveMenuScreen = 30,
    kPauseMenuScreen = 31,
    kMecaScreen = 33,
    kShootScreen = 34,
    kOptionsScreen = 35,
    kHighScoreScreen = 36,
  };

  I2dScreens(CharacterGlobals& globals, Host& host, StartMenu::Host* startMenuHost, PauseMenu::Host* pauseMenuHost,
             OptionsScreen::Host* optionsHost);
  I2dScreens(I2dScreens const&) = delete;
  I2dScreens& operator=(I2dScreens const&) = delete;

  // Opens screen id (true also when it is already open); false for an id
  // without a screen class.
  bool open(int id, int a, int b);
  // Whether open(id) opens that screen or finds it open: an id with a screen
  // class of its own (the options screen opens only over the start menu and
  // the Sneak's screen 9, never on its own).
  static bool opens(int id);
  // The high-score screen showing table variant (-1: browse from the first).
  bool openHighScore(int argument, int variant);
  bool isOpen(int id) const;
  // Id of the current page of the first instance of id; 0 when none.
  uint32_t currentPageId(int id) const;
  void focusScreen(int id);
  // Removes the first instance of id that is not stacked.
  bool close(int id);
  bool closeStartMenu();
  bool closePauseMenu();
  void closeAll();
  // A new game shows none of the last one's screens: every instance goes at
  // once, the Sneak main's two-phase close included (it waits for no
  // release), and the screens' state, the element model's live tables, the
  // Sneak's state and the terminals' are a fresh session's.
  void resetForNewGame();
  void showMessage(std::string const& text);
  void update(uint32_t nowMs);

  // The instance with that serial; null when it is gone.
  ui::Instance* findBySerial(uint32_t serial);

  // Kept from game to game: the element model (which resets its own live
  // tables) and the screen objects (the Sneak and the terminals reset their
  // own state), the lift keypad's rows, the hosts, and the instance serials,
  // which never repeat.
  ui::System system;
  Sneak sneak;
  PauseMenu pauseMenu;
  OptionsBridge optionsBridge;
  OptionsScreen options;
  TerminalScreen terminal;
  CombinationLocks locks;
  ShopScreen shop;
  MultiplanScreen multiplan;
  HighScoreScreen highScores;
  StartMenu startMenu;
  int32_t liftPage = -1;
  int32_t liftGroup = -1;

 private:
  ui::Instance& append(ui::Instance instance);
  // The common start of every open routine but the options screen's: takes
  // the focus from the open screens and clears the latched input.
  void takeFocus();
  void removeInstance(std::size_t index);
  // Removes every instance that takes input.
  void closeScreensTakingInput();
  void removeStacked(std::size_t& index);
  void releaseInstance(std::size_t index);
  void disarmTimersOf(uint32_t serial);
  bool inputHeld(ui::Instance const& instance) const;
  void finishClose(std::size_t index);
  void openSneakMain(ui::Instance& instance);
  void openSneak(ui::Instance fresh);
  void openMenu(ui::Instance fresh, int argument);
  void openOptions();
  int liftKeypad(ui::Instance& instance, int group);
  void fillHooks();
  void playInstanceSound(ui::Instance const& instance, int position);

  Host* host_;
  StartMenu::Host* startMenuHost_;
  uint32_t nextSerial_ = 1;
};

}  // namespace zalvern::game
