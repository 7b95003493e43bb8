#include "app/run_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <vector>

namespace zalvern {
namespace {

RunOptions parse(std::initializer_list<char const*> args) {
  std::vector<char const*> argv{"new-zalvern"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  parseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
  return options;
}

TEST(RunOptionsTest, EveryPositionIsExaminedAsAnOption) {
  RunOptions o = parse({"--frames", "3", "--nofmv"});
  EXPECT_EQ(o.frames, 3);
  EXPECT_TRUE(o.noMovies);
  EXPECT_FALSE(o.gpuDebug) << "a player's run creates the GPU device without debug mode";

  // A value equal to an option's name acts as that option too.
  o = parse({"--save", "--debug"});
  EXPECT_EQ(o.saveFile, "--debug");
  EXPECT_TRUE(o.debug);
  EXPECT_TRUE(o.gpuDebug) << "--debug also creates the GPU device in debug mode";
}

TEST(RunOptionsTest, OptionsWhoseValuesRunPastTheEndAreIgnored) {
  RunOptions o = parse({"--nofmv", "--frames"});
  EXPECT_EQ(o.frames, -1);
  o = parse({"--frames", "2", "--nofmv"});
  EXPECT_TRUE(o.noMovies);
  o = parse({"NOFMV"});
  EXPECT_TRUE(o.noMovies);
  o = parse({"--hold", "5"});
  EXPECT_TRUE(o.holds.empty());
  o = parse({"--speak", "1", "hello"});
  EXPECT_EQ(o.speakCharacter, -1);
}

TEST(RunOptionsTest, NumbersFollowTheirParsingRules) {
  RunOptions o = parse({"--seed", "0x10", "--slot", "0x10"});
  EXPECT_EQ(o.seed, 16u);
  EXPECT_EQ(o.slot, 0);
  o = parse({"--seed", "010"});
  EXPECT_EQ(o.seed, 8u);
  o = parse({"--frames", "  -7x"});
  EXPECT_EQ(o.frames, -7);
  o = parse({"--tag-message", "-0x10", "12"});
  EXPECT_EQ(o.tagMessageId, -16);
  EXPECT_EQ(o.tagMessageFrame, 12);
  o = parse({"--frames", "abc"});
  EXPECT_EQ(o.frames, 0);
}

TEST(RunOptionsTest, NumbersPastTheirRangeSaturate) {
  struct Case {
    std::initializer_list<char const*> args;
    int frames;
    uint32_t seed;
    int tagMessageId;
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr uint32_t kMaxSeed = std::numeric_limits<uint32_t>::max();
  Case const cases[] = {
      // Beyond int: the largest frame count, not -1 (no limit).
      {{"--frames", "99999999999999999999", "--seed", "1", "--tag-message", "1", "0"}, kMax, 1, 1},
      {{"--frames", "2147483648", "--seed", "0x100000000", "--tag-message", "0x80000000", "0"}, kMax, kMaxSeed, kMax},
      {{"--frames", "-2147483649", "--seed", "99999999999999999999999", "--tag-message", "-0x80000001", "0"},
       kMin, kMaxSeed, kMin},
      {{"--frames", "2147483647", "--seed", "0xFFFFFFFF", "--tag-message", "-2147483648", "0"}, kMax, kMaxSeed, kMin},
      // A negative seed wraps as strtoul does; a magnitude past 32 bits saturates.
      {{"--frames", "-5", "--seed", "-5", "--tag-message", "-5", "0"}, -5, 0xFFFFFFFBu, -5},
      {{"--frames", "1", "--seed", " -0x100000000", "--tag-message", "1", "0"}, 1, kMaxSeed, 1},
      {{"--frames", "1", "--seed", "--5", "--tag-message", "1", "0"}, 1, 0, 1},
      {{"--frames", "1", "--seed", "- 5", "--tag-message", "1", "0"}, 1, 0, 1},
      {{"--frames", "1", "--seed", "+0x10", "--tag-message", "1", "0"}, 1, 16, 1},
  };
  for (auto const& c : cases) {
    RunOptions const o = parse(c.args);
    EXPECT_EQ(o.frames, c.frames) << c.args.begin()[1];
    EXPECT_EQ(o.seed, c.seed) << c.args.begin()[3];
    EXPECT_EQ(o.tagMessageId, c.tagMessageId) << c.args.begin()[5];
  }
  RunOptions const o = parse({"--hold", "1", "99999999999999999999", "--slot", "-99999999999999999999"});
  EXPECT_EQ(o.holds.at(0).frames, kMax);
  EXPECT_EQ(o.slot, kMin);
}

TEST(RunOptionsTest, HoldsAccumulateInOrderOtherOptionsReplace) {
  RunOptions o = parse({"--hold", "0x80000000", "3", "--hold", "017", "9", "--slot", "1", "--slot", "4"});
  ASSERT_EQ(o.holds.size(), 2u);
  EXPECT_EQ(o.holds[0].mask, 0x80000000u);
  EXPECT_EQ(o.holds[0].frames, 3);
  EXPECT_EQ(o.holds[1].mask, 15u);
  EXPECT_EQ(o.holds[1].frames, 9);
  EXPECT_EQ(o.slot, 4);
}

TEST(RunOptionsTest, ViewerOptionsAreRefusedAndTheirValueExaminedNext) {
  RunOptions o = parse({"--model", "--debug", "--area", "12"});
  EXPECT_TRUE(o.debug);  // examined in its own turn
  o = parse({"--play", "TRACKS/1.ADP", "--loop"});
  EXPECT_EQ(o.playName, "TRACKS/1.ADP");
  EXPECT_TRUE(o.loop);
}

TEST(RunOptionsTest, AllValueOptionsReachTheirFields) {
  RunOptions o = parse({"--game-dir", "/g", "--open-screen", "7", "--open-screen-after", "9", "--run-frames", "100",
                        "--screenshot", "s.bmp", "--screenshot-sequence", "3", "--record", "rec", "--replay", "r",
                        "--bench", "5", "--bench-csv", "b.csv", "--speak", "2", "hi", "40", "--force-noise",
                        "--force-fade", "--force-weather", "--force-grayscale", "--force-fade-noise",
                        "--deterministic", "--realtime"});
  EXPECT_EQ(o.gameFolder, "/g");
  EXPECT_EQ(o.openScreen, 7);
  EXPECT_EQ(o.openScreenAfter, 9);
  EXPECT_EQ(o.runFrames, 100);
  EXPECT_EQ(o.screenshot, "s.bmp");
  EXPECT_EQ(o.screenshotSequence, 3);
  EXPECT_EQ(o.recordFolder, "rec");
  EXPECT_EQ(o.replay, "r");
  EXPECT_EQ(o.benchFrames, 5);
  EXPECT_EQ(o.benchCsv, "b.csv");
  EXPECT_EQ(o.speakCharacter, 2);
  EXPECT_EQ(o.speakText, "hi");
  EXPECT_EQ(o.speakFrame, 40);
  EXPECT_TRUE(o.forceNoise && o.forceFade && o.forceWeather && o.forceGrayscale && o.forceFadeNoise);
  EXPECT_TRUE(o.deterministic && o.realtime);
}

TEST(RunOptionsTest, AutomatedRunsAndClockChoice) {
  struct Case {
    std::initializer_list<char const*> args;
    bool automated;
    bool fixedStep;
  };
  Case const cases[] = {
      {{}, false, false},
      {{"--frames", "10"}, false, false},
      {{"--deterministic"}, false, true},
      {{"--slot", "0"}, true, true},
      {{"--slot", "0", "--realtime"}, true, false},
      {{"--replay", "x"}, true, true},
      {{"--screenshot", "x.bmp"}, true, true},
      {{"--bench", "10"}, true, true},
      {{"--bench", "0"}, false, false},
  };
  for (auto const& c : cases) {
    RunOptions const o = parse(c.args);
    EXPECT_EQ(o.automated(), c.automated);
    EXPECT_EQ(o.interactive(), !c.automated);
    EXPECT_EQ(o.fixedStep(), c.fixedStep);
  }
}

}  // namespace
}  // namespace zalvern
