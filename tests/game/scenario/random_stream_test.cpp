#include "game/scenario/random_stream.h"

#include <gtest/gtest.h>

#include "game/scenario/game_timer.h"

namespace zalvern::game {
namespace {

TEST(RandomStream, KnownValuesAndSeeds) {
  RandomStream random;
  random.seed(1);
  EXPECT_EQ(random.next(0), 41);
  EXPECT_EQ(random.next(0), 18467);  // the second draw of the same generator
  EXPECT_EQ(random.state(), 1u * 214013u * 214013u + 2531011u * 214013u + 2531011u);

  RandomStream forced;
  forced.setForcedSeed(5);
  forced.seed(9);
  EXPECT_EQ(forced.state(), 5u);
  RandomStream lazy;
  lazy.setForcedSeed(1);
  EXPECT_EQ(lazy.next(0), 41);  // an unseeded stream starts from the forced seed
  EXPECT_TRUE(lazy.seeded());
}

TEST(RandomStream, Override) {
  RandomStream random;
  random.seed(1);
  std::vector<uint32_t> keys;
  random.drawOverride = [&](uint32_t key) -> std::optional<int> {
    keys.push_back(key);
    if (key == 7) return 1234;
    return std::nullopt;
  };
  EXPECT_EQ(random.next(7), 1234);
  EXPECT_EQ(random.state(), 1u);
  EXPECT_EQ(random.next(8), 41);
  EXPECT_EQ(keys, (std::vector<uint32_t>{7, 8}));
}

TEST(RandomStream, PickDifferent) {
  RandomStream random;
  random.seed(1);
  int32_t last = 3;
  int32_t out = 0;
  EXPECT_TRUE(random.pickDifferent(last, 3, 3, out));
  EXPECT_EQ(out, 3);
  EXPECT_EQ(random.state(), 1u);  // no draw
  EXPECT_FALSE(random.pickDifferent(last, 4, 3, out));

  // Picks from 0 to 1 alternate; the draw key is the one of opcode 0x78.
  std::vector<uint32_t> keys;
  random.drawOverride = [&](uint32_t key) -> std::optional<int> {
    keys.push_back(key);
    return static_cast<int>(keys.size());  // 1, 2, 3...
  };
  last = 1;
  EXPECT_TRUE(random.pickDifferent(last, 0, 1, out));
  EXPECT_EQ(out, 0);  // 1 % 2 = 1 equals last; 2 % 2 = 0
  EXPECT_EQ(last, 0);
  EXPECT_EQ(keys, (std::vector<uint32_t>{RandomStream::kTagPickKey, RandomStream::kTagPickKey}));

  // A draw that always repeats gives up instead of looping forever.
  random.drawOverride = [](uint32_t) -> std::optional<int> { return 0; };
  last = 10;
  EXPECT_FALSE(random.pickDifferent(last, 10, 20, out));
}

TEST(GameTimer, Instructions) {
  GameTimer timer;
  EXPECT_EQ(timer.elapsed(500), 500);  // a fresh timer runs from clock 0
  timer.reset();
  EXPECT_EQ(timer.elapsed(500), 0);
  timer.setLimitSeconds(60);
  timer.setFlags(0x08);
  EXPECT_EQ(timer.flags(), 0x09);
  EXPECT_EQ(timer.elapsed(700), 700);  // stopped but shown: not exactly 0x01
  timer.reactivate(1000);
  EXPECT_EQ(timer.flags(), 0x08);
  EXPECT_EQ(timer.startClock(), 1000);
  timer.setLimitSeconds(5);  // running: ignored
  EXPECT_EQ(timer.limitMs(), 60000);
  timer.suspend();
  EXPECT_TRUE(timer.stopped());
}

TEST(GameTimer, Update) {
  GameTimer fresh;
  GameTimer::Display shown = fresh.update(0);
  EXPECT_FALSE(shown.show);
  EXPECT_FALSE(shown.expired);
  shown = fresh.update(1);
  EXPECT_TRUE(shown.expired);  // limit 0
  EXPECT_FALSE(fresh.update(50).expired);  // once
  EXPECT_EQ(fresh.elapsed(50), 0);

  GameTimer countdown;
  countdown.reset();
  countdown.setLimitSeconds(60);
  countdown.setFlags(0x0C);
  countdown.reactivate(1000);
  GameTimer::Display const d = countdown.update(2000);
  EXPECT_TRUE(d.show);
  EXPECT_EQ(d.minutes, 0);
  EXPECT_EQ(d.seconds, 59);
  EXPECT_EQ(d.hundredths, 0);
  EXPECT_EQ(GameTimer::text(d), " 0:59:00");
  GameTimer::Display const late = countdown.update(61001);
  EXPECT_TRUE(late.expired);
  EXPECT_EQ(GameTimer::text(late), " 0:00:00");  // the clock overshot the limit: nothing left
  GameTimer::Display const after = countdown.update(70000);
  EXPECT_EQ(GameTimer::text(after), " 0:00:00");  // an expired countdown has nothing left

  GameTimer stopwatch;
  stopwatch.reset();
  stopwatch.setLimitSeconds(60);
  stopwatch.setFlags(0x08);
  stopwatch.reactivate(1000);
  EXPECT_TRUE(stopwatch.update(61001).expired);
  GameTimer::Display const taken = stopwatch.update(70000);
  EXPECT_EQ(taken.seconds, 0);
  EXPECT_EQ(taken.minutes, 1);  // an expired timer that counts up shows its limit
}

}  // namespace
}  // namespace zalvern::game
