#include "game/session/stand_in_session.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace zalvern::game {
namespace {

class StandInSessionTest : public ::testing::Test {
 protected:
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed
  // creation leaves session null and each test asserts it first.
  StandInSessionTest() {
    folder.write("IAM/START", "");
    folder.write("IAM/GLOBAL", "");
    auto created = createStandInSession(GameFiles(folder.path()));
    EXPECT_TRUE(created.ok());
    if (created.ok()) session = std::move(created.value());
  }

  // Declared before session, so the folder is destroyed after it.
  zalvern::testing::TempFolder folder;
  std::unique_ptr<ViewSession> session;
};

TEST_F(StandInSessionTest, FadesRefuseToInterruptEachOther) {
  ASSERT_TRUE(session);
  EXPECT_EQ(session->fadeType(), 0);
  // A running type 1 refuses another type 1 but gives way to type 2, which in turn refuses type 1.
  EXPECT_TRUE(session->startFade(1, 0x336699, 60, 0));
  EXPECT_EQ(session->fadeType(), 1);
  EXPECT_FALSE(session->startFade(1, 0x000000, 30, 0));
  EXPECT_TRUE(session->startFade(2, 0x000000, 30, 0));
  EXPECT_EQ(session->fadeType(), 2);
  EXPECT_FALSE(session->startFade(1, 0x000000, 30, 0));
  session->setFadeCurtain(true);
  session->setFadeCurtain(false);
}

TEST_F(StandInSessionTest, FadeNoiseRunsForTwoSecondsOfGameTime) {
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->fadeNoiseRunning());
  session->setGameClockMs(5000);
  session->startFadeNoise();
  EXPECT_TRUE(session->fadeNoiseRunning());
  // 7000 - 5000 is exactly 2000 ms and the noise still runs; one millisecond more ends it.
  session->setGameClockMs(7000);
  session->step(1.0f);
  EXPECT_TRUE(session->fadeNoiseRunning());
  session->setGameClockMs(7001);
  session->step(1.0f);
  EXPECT_FALSE(session->fadeNoiseRunning());
}

}  // namespace
}  // namespace zalvern::game
