// The weather as the scenario hears of it: in a rain area the zones of its
// beginning and its end each run their script once a shower, and a player
// under water, for whom the weather is off, hears of no shower beginning.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

struct SessionWeatherTest : testing::SessionFixture {
  GameSession& s() { return *session; }
  // One step that ends `ms` of the World's time after the last one.
  void stepFor(uint32_t ms) {
    clockMs += ms - kStepMs;
    step();
  }
  // Steps of a second each until `done`, for at most `seconds`.
  bool secondsUntil(std::function<bool()> const& done, int seconds) {
    for (int i = 0; i < seconds && !done(); ++i) stepFor(1000);
    return done();
  }
  int32_t counted(int variable) {
    auto const value = s().world.state().variable(variable);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? value.value() : -1;
  }
  int began() { return counted(SyntheticGame::kWeatherBeganVariable); }
  int ended() { return counted(SyntheticGame::kWeatherEndedVariable); }
  // The player's own control file asks for a control mode, as its moves do.
  void modeCommand(char const* name) {
    Perso* player = s().persos.controlled();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(s().characters.registry.registerCommand(player, player, name));
    step();
  }
  int playerMode() { return s().persos.controlled()->controlMode; }

  static constexpr uint32_t kStepMs = 33;  // SessionWorld::step's clock
};

// Twenty minutes under water in the rain: no shower begins for the player,
// so the scenario hears of none. Back on its feet, the player sees the next
// shower begin, and diving during it ends it: the scenario hears of its end.
TEST_F(SessionWeatherTest, UnderWaterTheScenarioHearsOfNoShowerAndADiveEndsTheOneFalling) {
  writeSyntheticGame(folder, {.weather = 1, .weatherZones = true});
  ASSERT_TRUE(makeAndStart());
  step();
  modeCommand("RSTNAGE");
  ASSERT_EQ(playerMode(), Perso::kModeSwimming);
  for (int i = 0; i < 20 * 60; ++i) stepFor(1000);
  ASSERT_EQ(playerMode(), Perso::kModeSwimming);
  EXPECT_EQ(began(), 0) << "showers the scenario heard begin under water";
  EXPECT_EQ(ended(), 0);

  modeCommand("RSTAVNT");
  ASSERT_EQ(playerMode(), Perso::kModeControlFile);
  ASSERT_TRUE(secondsUntil([this] { return s().weatherState() == render::WeatherEffect::kFull; }, 30 * 60));
  EXPECT_EQ(began(), 1);
  EXPECT_EQ(ended(), 0);
  modeCommand("RSTNAGE");
  stepFor(1000);
  EXPECT_EQ(s().weatherState(), render::WeatherEffect::kIdle);
  EXPECT_EQ(began(), 1);
  EXPECT_EQ(ended(), 1) << "the shower that ended as the player dived";
  for (int i = 0; i < 20 * 60; ++i) stepFor(1000);
  EXPECT_EQ(began(), 1);
  EXPECT_EQ(ended(), 1);
  EXPECT_TRUE(s().engineErrors().empty()) << s().engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game
