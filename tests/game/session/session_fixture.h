#pragma once
// A game session over the synthetic game folder, made by the real factory,
// for the session's tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/game_files.h"
#include "game/session/game_session.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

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

  TempGameFolder folder;
  uint32_t clockMs = 0;
  GameFiles files{folder.path()};
  std::unique_ptr<game::GameSession> session;
};

struct SessionFixture : ::testing::Test, SessionWorld {};

}  // namespace zalvern::testing
