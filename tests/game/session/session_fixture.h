#pragma once
// A game session over the synthetic game folder, made by the real factory,
// for the session's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/game_files.h"
#include "game/session/game_session.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/temp_folder.h"
#include "vm/tag_context.h"
#include "vm/tag_opcodes.h"

namespace zalvern::testing {

struct SessionWorld {
  explicit SessionWorld(SyntheticGameVariant const& variant = {}) { writeSyntheticGame(folder, variant); }

  // Makes the session; false (with the failure recorded) when the factory refuses.
  bool make() {
    auto created = game::GameSession::create(files);
    if (!created.ok()) {
      ADD_FAILURE() << created.error();
      return false;
    }
    session = std::move(created).value();
    return true;
  }

  // Makes and starts the session: area 0 loads and the player is placed.
  bool makeAndStart() {
    if (!make()) return false;
    session->start();
    return true;
  }

  // One step as the game view runs it: the input mask, also queued, the
  // clock, then the session's step.
  void step(uint32_t mask = 0) {
    session->setInputMask(mask);
    session->inputQueues().masks.assign(16, mask);
    session->setGameClockMs(clockMs += 33);
    session->step(1.0f);
  }

  // Steps with `mask` until `done`, at most `limit` steps; whether it came.
  bool stepUntil(std::function<bool()> const& done, int limit, uint32_t mask = 0) {
    for (int i = 0; i < limit && !done(); ++i) step(mask);
    return done();
  }

  // Calls the slider of the nearest vehicle path to the player, waits until
  // it has stopped with its doors open and boards it; false when one of
  // these fails.
  bool callAndBoardASlider() {
    game::GameSession& s = *session;
    if (!s.passers.callSlider(s.persos.controlled()->position) || s.passers.currentSlot < 0) return false;
    game::PasserSystem::Slot const& slot = s.passers.slots[static_cast<std::size_t>(s.passers.currentSlot)];
    return stepUntil([&slot] { return slot.mode == 1; }, 2000) && s.slider->board();
  }

  // The character slot that holds character `characterId`; -1 when none
  // does.
  int slotOf(int characterId) {
    auto const& ids = session->sceneSlots.characterIds();
    auto const found = std::find(ids.begin(), ids.end(), static_cast<int16_t>(characterId));
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
  }

  // A script of scene slot `owner` (by default the current one) given a
  // place in the Tag machine's pool, not yet started; null, with the
  // failure recorded, when the pool is full.
  vm::TagContext* placeScript(TagAssembler script, int owner = -1) {
    std::vector<uint8_t> code{static_cast<uint8_t>(vm::TagOpcode::TagOpcodeNop)};  // entry 0 means none
    std::vector<uint8_t> const body = script.end().build();
    code.insert(code.end(), body.begin(), body.end());
    scripts.push_back(std::move(code));
    if (owner < 0) owner = session->sceneSlots.currentSlot();
    vm::TagContext* context = session->tagVm.allocateContext(static_cast<uint8_t>(owner), scripts.back(), 1, 0, 0);
    EXPECT_NE(context, nullptr) << "the Tag machine's pool is full";
    return context;
  }

  // A script started in the name of scene slot `owner` (by default the
  // current one), as a scene's script starts; it runs in the next step's
  // scenario pass.
  void runScript(TagAssembler script, int owner = -1) {
    vm::TagContext* context = placeScript(std::move(script), owner);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(session->tagVm.postEvent(*context, vm::kTagEventStart));
  }

  TempGameFolder folder;
  uint32_t clockMs = 0;
  GameFiles files{folder.path()};
  std::deque<std::vector<uint8_t>> scripts;  // the machine runs them where they lie
  std::unique_ptr<game::GameSession> session;
};

struct SessionFixture : ::testing::Test, SessionWorld {};

}  // namespace zalvern::testing
