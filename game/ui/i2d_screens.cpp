#include "game/ui/i2d_screens.h"

#include <algorithm>

#include "game/ui/screen_table.h"
#include "game/ui/ui_flags.h"

namespace zalvern::game {
namespace {

constexpr int kDelayedCloseKind = 5;
constexpr uint32_t kLiftPageId = 0x4E50E8;
constexpr uint32_t kLiftGroupId = 0x4E5058;
constexpr uint32_t kMecaPageId = 0x4C4578;
constexpr uint32_t kShootPageId = 0x4C4618;
constexpr uint32_t kSneakTabsGroupId = 0x4DE210;
constexpr uint32_t kSneakCloseElementId = 0x4DE1A8;
constexpr uint32_t kSneakMainPageId = 0x4DF128;
constexpr uint32_t kSneakListGroupId = 0x4DE6F0;
// The keys a screen closes by: its validation, back and close keys.
constexpr uint32_t kClosingKeys = ui::kInputValidate | ui::kInputBack | ui::kInputClose;

bool isTerminalScreen(int id) { return terminalIndex(id) >= 0; }
bool isLockScreen(int id) { return id >= CombinationLocks::kGridScreen && id <= CombinationLocks::kSymbolsScreen; }
bool isShopScreen(int id) {
  return (id >= I2dScreens::kFirstShopScreen && id <= I2dScreens::kLastShopScreen) || id == I2dScreens::kExtraShopScreen;
}

// The screen classes whose instances take input.
bool takesInput(ui::Instance const& in) {
  return in.isLift || in.isSneak || in.isShop || in.isTerminal || in.isLock || in.isMultiplan || in.isHighScore ||
         in.twoPhaseClose || in.isOptions || in.isPause || in.isMenu;
}

}  // namespace

I2dScreens::I2dScreens(CharacterGlobals& globals, Host& host, StartMenu::Host* startMenuHost,
                       PauseMenu::Host* pauseMenuHost, OptionsScreen::Host* optionsHost)
    : globals_(&globals),
      sneak(system, host),
      pauseMenu(system, pauseMenuHost != nullptr ? *pauseMenuHost : defaultPauseMenuHost_, &globals.textMenuSuspended),
      optionsBridge(*this, optionsHost),
      options(system, optionsBridge),
      terminal(system, &globals.screenResult),
      locks(system, &globals.screenResult),
      shop(system, host),
      multiplan(system, host),
      highScores(system, host),
      startMenu(system, startMenuHost != nullptr ? *startMenuHost : defaultStartMenuHost_, &globals.screenResult),
      host_(&host),
      startMenuHost_(startMenuHost != nullptr ? startMenuHost : &defaultStartMenuHost_) {
  host.globals = &globals;
  system.host = &host;
  options.bindingCapture = optionsHost != nullptr;
  liftPage = system.pageIndex(kLiftPageId);
  liftGroup = system.groupIndex(kLiftGroupId);
  system.bindHandler(kLiftKeypadKey, [this](ui::Instance& instance, int group) { return liftKeypad(instance, group); });
  fillHooks();
}

void I2dScreens::fillHooks() {
  system.delayedAction = [this](int kind, int ms, ui::Instance& instance) {
    Timer& timer = kind == kDelayedCloseKind ? delayedClose : inputPause;
    timer = Timer{true, 0, static_cast<uint32_t>(std::max(ms, 0)), instance.serial};
  };
  system.onPageEnter = [this](ui::Instance& instance) {
    // Only the instance's own page enter disarms its delayed close.
    if (delayedClose.armed && delayedClose.serial == instance.serial) delayedClose.armed = false;
    animator.restart();
    playInstanceSound(instance, I2dScreenInfo::kPageEnter);
  };
  system.onUpdate = [this](ui::Instance& instance) {
    if (instance.muted) return;
    uint32_t const in = instance.input;
    if ((in & ui::kInputValidate) != 0) playInstanceSound(instance, I2dScreenInfo::kValidate);
    else if ((in & ui::kInputBack) != 0) playInstanceSound(instance, I2dScreenInfo::kBack);
    else if ((in & ui::kInputClose) != 0) playInstanceSound(instance, I2dScreenInfo::kCloseKey);
    else if ((in & (ui::kInputLeft | ui::kInputRight | ui::kInputUp | ui::kInputDown)) != 0) {
      playInstanceSound(instance, I2dScreenInfo::kMove);
    }
  };
  system.playSound = [this](int id) { host_->playScreenSound(id); };
  sneak.activateOptions = [this] { focusScreen(kOptionsScreen); };
  startMenu.focusOptions = [this] { focusScreen(kOptionsScreen); };
  sneak.optionsLeft = [this](bool hidden) {
    for (ui::Instance& instance : instances) {
      if (instance.isOptions) instance.hidden = hidden ? 1 : 0;
    }
  };
}

void I2dScreens::playInstanceSound(ui::Instance const& instance, int position) {
  if (I2dScreenInfo const* info = findI2dScreenInfo(instance.screenId)) host_->playScreenSound(info->sounds[position]);
}

ui::Instance* I2dScreens::findBySerial(uint32_t serial) {
  for (ui::Instance& instance : instances) {
    if (instance.serial == serial) return &instance;
  }
  return nullptr;
}

bool I2dScreens::isOpen(int id) const {
  return std::any_of(instances.begin(), instances.end(), [id](ui::Instance const& in) { return in.screenId == id; });
}

uint32_t I2dScreens::currentPageId(int id) const {
  for (ui::Instance const& instance : instances) {
    if (instance.screenId != id) continue;
    ui::Page const* page = system.pageAt(instance.page);
    return page == nullptr ? 0 : page->id;
  }
  return 0;
}

void I2dScreens::takeFocus() {
  for (ui::Instance& instance : instances) instance.active = 0;
  globals_->uiInput = 0;
}

ui::Instance& I2dScreens::append(ui::Instance instance) {
  instance.serial = nextSerial_++;
  if (I2dScreenInfo const* info = findI2dScreenInfo(instance.screenId)) host_->loadScreenSounds(info->sounds);
  return instances.push_back(instance);
}

bool I2dScreens::opens(int id) {
  return id == kSneakMain || id == kLift || isTerminalScreen(id) || isLockScreen(id) || id == kPauseMenuScreen ||
         id == kMecaScreen || id == kShootScreen || id == kStartMenuScreen || id == kSaveMenuScreen ||
         id == kSliderCallScreen || id == kSneakScreen || isShopScreen(id) || id == kMultiplanScreen ||
         id == kHighScoreScreen;
}

bool I2dScreens::open(int id, int a, int b) {
  bool const sneak = id == kSliderCallScreen || id == kSneakScreen;
  bool const pauseBlocked = id == kPauseMenuScreen && (isOpen(kStartMenuScreen) || isOpen(kSaveMenuScreen));
  if (!opens(id)) return false;
  // The Sneak screens open whatever is open already.
  if (!sneak && (isOpen(id) || pauseBlocked)) return true;
  // A shooting sequence's screen takes the focus but no input: the screens
  // the player was working go first, each by its own close, so that none is
  // left up that no key reaches.
  if (id == kMecaScreen || id == kShootScreen) closeScreensTakingInput();

  takeFocus();
  ui::Instance fresh;
  fresh.screenId = id;
  if (id == kSneakMain) {
    fresh.variant = 2;
    fresh.twoPhaseClose = 1;
    openSneakMain(append(fresh));
  } else if (sneak) {
    openSneak(fresh);
  } else if (isShopScreen(id)) {
    fresh.variant = id == kExtraShopScreen ? 9 : id - kFirstShopScreen;
    fresh.isShop = 1;
    host_->setHeldKeys(ui::kMenuEdgeKeys);
    shop.open(append(fresh));
  } else if (id == kMultiplanScreen) {
    fresh.variant = -1;
    fresh.isMultiplan = 1;
    multiplan.open(append(fresh));
  } else if (id == kHighScoreScreen) {
    fresh.argument = a;
    fresh.variant = b;
    fresh.isHighScore = 1;
    fresh.closeOnOpen = 1;
    highScores.open(append(fresh), a, [this] {
      if (globals_->scriptedScreenState != 0) host_->screenClosed();
    });
  } else if (id == kLift) {
    fresh.page = liftPage;
    fresh.isLift = 1;
    system.enterPage(append(fresh));
  } else if (isTerminalScreen(id)) {
    fresh.isTerminal = 1;
    terminal.open(append(fresh), id);
  } else if (isLockScreen(id)) {
    fresh.isLock = 1;
    locks.open(append(fresh), id);
  } else if (id == kPauseMenuScreen) {
    fresh.isPause = 1;
    host_->setHeldKeys(ui::kMenuEdgeKeys);
    ui::Instance& instance = append(fresh);
    pauseMenu.open(instance, static_cast<int>(instances.size()));
  } else if (id == kStartMenuScreen || id == kSaveMenuScreen) {
    openMenu(fresh, a);
  } else {
    fresh.page = system.pageIndex(id == kMecaScreen ? kMecaPageId : kShootPageId);
    fresh.isShootScreen = 1;
    system.enterPage(append(fresh));
  }

  // A screen that closes when another opens goes now.
  for (std::size_t i = instances.size(); i-- > 0;) {
    if (i < instances.size() && instances[i].closeOnOpen && instances[i].screenId != id) removeInstance(i);
  }
  return true;
}

bool I2dScreens::openHighScore(int argument, int variant) { return open(kHighScoreScreen, argument, variant); }

// Screen 7 calls a slider, screen 9 opens on the inventory; screen 9 then
// opens the options screen over itself, undrawn until its tab shows it.
void I2dScreens::openSneak(ui::Instance fresh) {
  fresh.variant = 0;
  fresh.isSneak = 1;
  host_->setHeldKeys(ui::kMenuEdgeKeys);
  bool const withOptions = fresh.screenId == kSneakScreen;
  sneak.open(append(fresh), withOptions ? 0 : 1);
  if (!withOptions) return;
  openOptions();
  for (ui::Instance& instance : instances) {
    if (instance.isOptions) instance.hidden = 1;
  }
}

void I2dScreens::openSneakMain(ui::Instance& instance) {
  int const tabs = system.groupIndex(kSneakTabsGroupId);
  system.setGroupFlags(tabs, ui::kFlags1 | ui::bit(2), true);
  system.setGroupFlags(tabs, ui::kFlags2 | ui::bit(0), true);
  system.setElementFlags(system.elementIndex(kSneakCloseElementId), ui::kFlags2 | ui::bit(0), false);
  instance.page = system.pageIndex(kSneakMainPageId);
  if (ui::Page* page = system.pageAt(instance.page)) page->focusedGroup = 1;
  sneakResumePending = true;
  host_->resumeScreenScript();
  int const list = system.groupIndex(kSneakListGroupId);
  system.stackGroupElements(list, 95, 30);
  system.setGroupElementFlags(list, ui::kFlags2 | ui::bit(3), false);
  host_->setHeldKeys(ui::kMenuEdgeKeys);
  system.enterPage(instance);
}

// The start and save menus: an open pause menu goes once the menu is in the
// list, so the screens never run out between the two and a script waiting on
// the menu goes on waiting; the start menu then opens the options screen over
// itself, which finds it already open.
void I2dScreens::openMenu(ui::Instance fresh, int argument) {
  fresh.variant = -1;
  fresh.argument = argument;
  fresh.isMenu = 1;
  host_->setHeldKeys(ui::kMenuEdgeKeys);
  append(fresh);
  for (std::size_t i = 0; i < instances.size(); ++i) {
    if (instances[i].screenId == kPauseMenuScreen) {
      removeInstance(i);
      break;
    }
  }
  startMenu.open(instances.back());
  if (fresh.screenId == kStartMenuScreen) openOptions();
}

void I2dScreens::openOptions() {
  if (isOpen(kOptionsScreen)) return;
  ui::Instance fresh;
  fresh.screenId = kOptionsScreen;
  fresh.variant = 0;
  fresh.active = 0;
  fresh.isOptions = 1;
  fresh.stacked = 1;
  options.open(append(fresh));
}

// The lift keypad: keys 0 1 2 over 3 4 5, and 6 below.
int I2dScreens::liftKeypad(ui::Instance& instance, int group) {
  ui::Group* g = system.groupAt(group);
  if (g == nullptr) return 0;
  uint32_t const in = instance.input;
  int const p = g->selected;
  int next = p;
  bool const top = p >= 0 && p <= 2;
  bool const bottom = p >= 3 && p <= 5;
  if ((in & ui::kInputUp) != 0) {
    next = top ? 6 : p == 6 ? 4 : p - 3;
  } else if ((in & ui::kInputDown) != 0) {
    next = top ? p + 3 : p == 6 ? 1 : bottom ? 6 : p;
  } else if ((in & ui::kInputLeft) != 0) {
    if (top || bottom) next = (p / 3) * 3 + (p + 2) % 3;
  } else if ((in & ui::kInputRight) != 0) {
    if (top || bottom) next = (p / 3) * 3 + (p + 1) % 3;
  }
  g->selected = next;
  if ((in & ui::kInputValidate) != 0) {
    globals_->screenResult = next == 0 ? 6 : next - 1;
    instance.state = ui::Instance::kClosing;
  }
  return next != p ? 1 : 0;
}

void I2dScreens::focusScreen(int id) {
  if (!isOpen(id)) return;
  takeFocus();
  for (ui::Instance& instance : instances) {
    if (instance.screenId != id) continue;
    instance.active = 1;
    instance.hidden = 0;
  }
}

// Plays the close sound, releases the sounds and erases one instance.
void I2dScreens::releaseInstance(std::size_t index) {
  ui::Instance const& instance = instances[index];
  if (I2dScreenInfo const* info = findI2dScreenInfo(instance.screenId)) {
    host_->playScreenSound(info->sounds[I2dScreenInfo::kClose]);
    host_->releaseScreenSounds(info->sounds);
  }
  disarmTimersOf(instance.serial);
  instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(index));
}

// No timer outlives the instance it was armed for.
void I2dScreens::disarmTimersOf(uint32_t serial) {
  for (Timer* timer : {&delayedClose, &inputPause}) {
    if (timer->armed && timer->serial == serial) timer->armed = false;
  }
}

// An armed delayed close or input pause holds the screens' input. The pause
// menu is held only by a timer of its own: the screens' time stands while it
// is up, so another screen's timer would hold it for good.
bool I2dScreens::inputHeld(ui::Instance const& instance) const {
  auto const holds = [&instance](Timer const& timer) {
    return timer.armed && (!instance.isPause || timer.serial == instance.serial);
  };
  return holds(delayedClose) || holds(inputPause);
}

// Removes, from the top down, every stacked instance; index follows its
// instance.
void I2dScreens::removeStacked(std::size_t& index) {
  for (std::size_t i = instances.size(); i-- > 0;) {
    if (i >= instances.size() || !instances[i].stacked) continue;
    releaseInstance(i);
    if (i < index) --index;
  }
}

void I2dScreens::removeInstance(std::size_t index) {
  if (index >= instances.size()) return;
  if (instances[index].isMenu) removeStacked(index);
  if (instances[index].isTerminal) terminal.close(instances[index]);
  if (instances[index].isShop) host_->closeObjectView();
  if (instances[index].isMultiplan) host_->closeObjectView();
  if (instances[index].isSneak) {
    removeStacked(index);
    sneak.close(instances[index]);
  }
  bool const wasActive = instances[index].active != 0;
  bool const wasPause = instances[index].isPause != 0;
  releaseInstance(index);
  if (wasActive && !instances.empty()) {
    for (std::size_t i = instances.size(); i-- > 0;) {
      if (instances[i].stacked) continue;
      instances[i].active = 1;
      break;
    }
  }
  if (instances.empty()) {
    clockIdle_ = true;
    globals_->edgeKeyMask = 0;
    globals_->uiInput = 0;
    if (globals_->scriptedScreenState != 0) host_->screenClosed();
    ++globals_->screensClosedCount;
  }
  if (wasPause) pauseMenu.closed();
}

void I2dScreens::finishClose(std::size_t index) {
  if (index >= instances.size()) return;
  if (isOpen(kShootScreen)) {
    host_->closeObjectView();
    removeInstance(index);
    return;
  }
  if (sneakResumePending) {
    sneakResumePending = false;
    if (globals_->scriptedScreenState != 0) host_->screenClosed();
    delayedClose = Timer{true, 0, kSneakCloseDelayMs, instances[index].serial};
    return;
  }
  if (delayedClose.armed && !host_->sneakReleased()) return;
  globals_->screenFinished = 1;
  host_->closeObjectView();
  removeInstance(index);
}

// Top first; a stacked instance goes with the screen under it. The Sneak
// main screen closes as under an open shoot screen.
void I2dScreens::closeScreensTakingInput() {
  for (std::size_t i = instances.size(); i-- > 0;) {
    if (i >= instances.size() || instances[i].stacked || !takesInput(instances[i])) continue;
    if (instances[i].twoPhaseClose) host_->closeObjectView();
    removeInstance(i);
  }
}

bool I2dScreens::close(int id) {
  for (std::size_t i = 0; i < instances.size(); ++i) {
    if (instances[i].screenId == id && !instances[i].stacked) {
      removeInstance(i);
      return true;
    }
  }
  return false;
}

bool I2dScreens::closeStartMenu() {
  for (ui::Instance& instance : instances) {
    if (instance.screenId != kStartMenuScreen || instance.state == ui::Instance::kClosing) continue;
    globals_->screenResult = 0;
    instance.state = ui::Instance::kClosing;
    return true;
  }
  return false;
}

bool I2dScreens::closePauseMenu() {
  for (ui::Instance& instance : instances) {
    if (instance.screenId != kPauseMenuScreen || instance.state == ui::Instance::kClosing) continue;
    instance.state = ui::Instance::kClosing;
    return true;
  }
  return false;
}

void I2dScreens::closeAll() {
  std::size_t i = 0;
  while (i < instances.size()) {
    std::size_t const before = instances.size();
    if (instances[i].twoPhaseClose) finishClose(i);
    else removeInstance(i);
    if (instances.size() == before) ++i;
  }
}

void I2dScreens::resetForNewGame() {
  while (!instances.empty()) {
    if (instances.back().twoPhaseClose) host_->closeObjectView();
    removeInstance(instances.size() - 1);
  }
  static_cast<I2dScreensPlay&>(*this) = {};
  system.resetForNewGame();
  sneak.resetForNewGame();
  terminal.resetForNewGame();
}

void I2dScreens::showMessage(std::string const& text) {
  message.text.assign(text, 0, std::min(text.size(), kMessageLength));
  message.shown = true;
  message.elapsedMs = 0;
}

void I2dScreens::update(uint32_t nowMs) {
  if (instances.empty()) return;
  // The first step after the screens were all closed starts the clock again:
  // the time the game ran without screens must not run down the timers the
  // new screen armed when it opened.
  if (clockIdle_) {
    lastTimeMs = nowMs;
    clockIdle_ = false;
  }
  int64_t const difference = int64_t{nowMs} - int64_t{lastTimeMs};
  uint32_t const dt = difference < 0 ? 0 : static_cast<uint32_t>(difference);
  lastTimeMs = nowMs;

  if (message.shown) {
    message.elapsedMs += dt;
    if (message.elapsedMs >= kMessageMs) message.shown = false;
  }
  animator.advance(dt);
  if (delayedClose.armed) {
    delayedClose.elapsedMs += dt;
    if (delayedClose.elapsedMs >= delayedClose.durationMs) {
      delayedClose.armed = false;
      if (ui::Instance* instance = findBySerial(delayedClose.serial)) instance->state = ui::Instance::kClosing;
    }
  }
  if (inputPause.armed) {
    inputPause.elapsedMs += dt;
    if (inputPause.elapsedMs >= inputPause.durationMs) inputPause.armed = false;
  }
  if (repeatGuard.armed) {
    repeatGuard.elapsedMs += dt;
    if (repeatGuard.elapsedMs >= kRepeatGuardMs) repeatGuard.armed = false;
  }

  std::size_t i = 0;
  while (i < instances.size()) {
    bool tookInput = false;
    if (instances[i].state == ui::Instance::kRunning && takesInput(instances[i])) {
      if (instances[i].repeatGuarded && repeatGuard.armed) {
        ++i;
        continue;
      }
      if (instances[i].repeatGuarded && globals_->uiInput != 0) repeatGuard = RepeatGuard{true, 0};
      if (instances[i].active && !instances[i].noInput) {
        instances[i].input = globals_->uiInput;
        tookInput = !inputHeld(instances[i]);
        if (tookInput) {
          // The handlers may open and close screens (a script they run may
          // open one): the instance is held while they run, then found
          // again; gone, what followed it is at i now.
          ScreenInstances::Entry const held = instances.share(i);
          system.update(*held);
          std::optional<std::size_t> const at = instances.indexOf(held.get());
          if (!at) continue;
          i = *at;
        }
      }
    }
    if (i < instances.size() && instances[i].state == ui::Instance::kClosing) {
      // A screen closed by a key of this step's keeps that key from the
      // game for as long as it stays down.
      if (tookInput) globals_->spentKeys |= instances[i].input & kClosingKeys;
      std::size_t const before = instances.size();
      if (instances[i].twoPhaseClose) finishClose(i);
      else removeInstance(i);
      if (instances.size() != before) continue;
    }
    ++i;
  }

  std::swap(deferredCloses, closingIds_);
  for (int32_t id : closingIds_) close(id);
  closingIds_.clear();
}

}  // namespace zalvern::game
