#pragma once
// The pause menu worked as a player works it, from the keyboard or from the
// pad alone, on a game session over the synthetic game (the pad's inputs go
// through the current control set's pad bindings, as the front end turns
// them into the step's input mask), and the screens the tests pause over
// brought up as a player brings them up.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "platform/frame_input.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::testing {

// The pause page's entries, by their place in its group; the confirm page's
// "yes" is its first.
inline constexpr int kPauseResumeEntry = 1;
inline constexpr int kPauseConfirmEntry = 2;
inline constexpr int kPauseYesEntry = 1;

enum class PadInput { up, down, south };

inline uint32_t padMask(game::GameSession const& s, PadInput input) {
  constexpr uint32_t kSouthButton = 1u << 0;
  constexpr int kDeadZone = 8000;
  PadState const pad = FrameInput::makePadState(0, 0, false, false, input == PadInput::up, input == PadInput::down,
                                                input == PadInput::south ? kSouthButton : 0u, 0, 0, kDeadZone);
  game::ControlBindings const bindings = s.controlBindings(std::clamp(s.bindingSet(), 0, 3));
  return FrameInput::padActions(pad, bindings.gamepad);
}

enum class Device { keyboard, pad };

// The input of one action (its input bit) as the device gives it: the
// keyboard's key, or the one pad button that the control set in force binds
// to the action, pressed alone; 0 when no pad button gives that action alone.
inline uint32_t actionBy(game::GameSession const& s, Device device, uint32_t action) {
  if (device == Device::keyboard) return action;
  game::ControlBindings const bindings = s.controlBindings(std::clamp(s.bindingSet(), 0, 3));
  int32_t const code = bindings.gamepad[static_cast<std::size_t>(std::countr_zero(action))];
  constexpr int32_t kFirstButton = 48;
  constexpr int kDeadZone = 8000;
  if (code < kFirstButton || code >= kFirstButton + 32) return 0;
  PadState const pad = FrameInput::makePadState(0, 0, false, false, false, false, 1u << (code - kFirstButton), 0, 0,
                                                kDeadZone);
  uint32_t const mask = FrameInput::padActions(pad, bindings.gamepad);
  return mask == action ? mask : 0;
}

struct MenuKeys {
  uint32_t up, down, validate;

  static MenuKeys of(game::GameSession const& s, Device device) {
    if (device == Device::keyboard) return {game::ui::kInputUp, game::ui::kInputDown, game::ui::kInputValidate};
    return {padMask(s, PadInput::up), padMask(s, PadInput::down), padMask(s, PadInput::south)};
  }
};

// One step with the menu key, or the pad's Start, then let go.
inline void pauseBy(SessionWorld& world, Device device) {
  world.session->setStepFlags(device == Device::keyboard, device == Device::pad);
  world.step();
  world.session->setStepFlags(false, false);
}

// A key pressed on one step and let go for a few.
inline void pressMenuKey(SessionWorld& world, uint32_t mask) {
  world.step(mask);
  for (int i = 0; i < 4; ++i) world.step();
}

// The entry selected in the group of the menu's page that is up.
inline int pauseEntry(game::GameSession& s, bool confirmPage = false) {
  game::PauseMenu const& menu = s.screens.pauseMenu;
  game::ui::Group const* group = s.screens.system.groupAt(confirmPage ? menu.confirmGroup() : menu.pauseGroup());
  return group == nullptr ? -1 : group->selected;
}

// Steps until the screen is open; false when it did not open.
inline bool stepUntilOpen(SessionWorld& world, int screen) {
  return world.stepUntil([&world, screen] { return world.session->screens.isOpen(screen); }, 30);
}

// Area 0's entry script opens the wheel lock; its keys solve it (7, 2, 1,
// 3), and its close waits. Answers the World's time at which it was solved.
inline uint32_t solveWheelLock(SessionWorld& world) {
  game::GameSession& s = *world.session;
  EXPECT_TRUE(stepUntilOpen(world, SyntheticGame::kLockScreen));
  for (int i = 0; i < 30; ++i) world.step();
  uint32_t const up = game::ui::kInputUp, down = game::ui::kInputDown, right = game::ui::kInputRight;
  uint32_t solvedAt = 0;
  for (uint32_t key : {up, up, up, right, down, down, right, down, right, down, down, down}) {
    world.step(key);
    if (solvedAt == 0 && s.screens.delayedClose.armed) solvedAt = s.world.timeMs();
    for (int i = 0; i < 8; ++i) world.step();
  }
  EXPECT_NE(solvedAt, 0u) << "the keys solved the lock";
  EXPECT_TRUE(s.screens.delayedClose.armed) << "its close waits";
  return solvedAt;
}

// The door variant's saved game, which stands before the door, loaded; the
// player walks into the door, and its hall is still loading.
inline void walkIntoTheDoor(SessionWorld& world) {
  game::GameSession& s = *world.session;
  s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
  for (int i = 0; i < 10; ++i) world.step();
  for (int i = 0; i < 300 && s.tagVm.transition().stage < 3; ++i) world.step(SyntheticGame::kForwardInput);
  ASSERT_GE(s.tagVm.transition().stage, 3) << "the player walked into the door";
  ASSERT_LT(s.tagVm.transition().stage, 8) << "and the hall is still loading";
}

// Validate until the menu is gone, a few steps at most.
inline void validateAndLeave(SessionWorld& world, MenuKeys const& keys) {
  game::GameSession& s = *world.session;
  world.step(keys.validate);
  for (int i = 0; i < 5 && s.paused(); ++i) world.step();
}

// Validate (Return, or the pad's bottom button) on the pause page's first
// entry.
inline void resumeBy(SessionWorld& world, Device device) {
  game::GameSession& s = *world.session;
  ASSERT_EQ(pauseEntry(s), kPauseResumeEntry);
  validateAndLeave(world, MenuKeys::of(s, device));
}
inline void resumeByThePad(SessionWorld& world) { resumeBy(world, Device::pad); }

// The restart, by the keyboard or by the pad alone: Down to the confirm
// entry, validate, Up to "yes" (the page comes up on "no"), validate.
inline void restartBy(SessionWorld& world, Device device) {
  game::GameSession& s = *world.session;
  MenuKeys const keys = MenuKeys::of(s, device);
  ASSERT_EQ(pauseEntry(s), kPauseResumeEntry);
  pressMenuKey(world, keys.down);
  ASSERT_EQ(pauseEntry(s), kPauseConfirmEntry);
  pressMenuKey(world, keys.validate);
  pressMenuKey(world, keys.up);
  ASSERT_EQ(pauseEntry(s, true), kPauseYesEntry) << "on \"yes\"";
  validateAndLeave(world, keys);
}
inline void restartByThePad(SessionWorld& world) { restartBy(world, Device::pad); }

}  // namespace zalvern::testing
