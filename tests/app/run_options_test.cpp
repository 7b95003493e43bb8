/*
 * Checks how command-line text turns into a RunOptions, calling the parser in-process rather than
 * starting the program. Arguments pass through refusalsOf, which hands parseCommandLine an argv
 * and gives back the refusal texts while the caller's RunOptions is filled in. Tests of accepted
 * input go through parse, which also expects that nothing was refused; tests of refused counts
 * call refusalsOf directly, so that they can compare the texts and look at the fields left behind.
 * The last test covers what is derived from the fields: automated or interactive, and which clock.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <vector>

namespace zalvern {
namespace {

// Puts a program name in front of args, since argv[0] is not an option, and counts it in argc. The
// vector ends at the last argument, with no null pointer after it, so argc is the only bound the
// parser gets.
std::vector<std::string> refusalsOf(std::initializer_list<char const*> args, RunOptions& options) {
  std::vector<char const*> argv{"new-zalvern"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
}

// The options of a command line that holds no refused count.
RunOptions parse(std::initializer_list<char const*> args) {
  RunOptions options;
  std::vector<std::string> const refusals = refusalsOf(args, options);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(refusals.empty()) << refusals.front();
  return options;
}

TEST(RunOptionsTest, EveryPositionIsExaminedAsAnOption) {
  RunOptions o = parse({"--frames", "3", "--nofmv"});
  EXPECT_EQ(o.frames, 3);
  EXPECT_TRUE(o.noMovies);

  // A value equal to an option's name acts as that option too.
  o = parse({"--save", "--debug"});
  // --save takes the next argument as its value without skipping it: --debug is stored as the file
  // name, then examined at its own position.
  EXPECT_EQ(o.saveFile, "--debug");
  EXPECT_TRUE(o.debug);
}

TEST(RunOptionsTest, OptionsWhoseValuesRunPastTheEndAreIgnored) {
  RunOptions o = parse({"--nofmv", "--frames"});
  // -1 is the value of a run with no frame count; --frames in last place leaves it untouched.
  EXPECT_EQ(o.frames, -1);
  o = parse({"--frames", "2", "--nofmv"});
  EXPECT_TRUE(o.noMovies);
  o = parse({"NOFMV"});
  EXPECT_TRUE(o.noMovies);
  // --hold needs a mask and a count, and --speak a character, a text and a frame. One value short,
  // the whole option is dropped, without a refusal.
  o = parse({"--hold", "5"});
  EXPECT_TRUE(o.holds.empty());
  o = parse({"--speak", "1", "hello"});
  EXPECT_EQ(o.speakCharacter, -1);
}

TEST(RunOptionsTest, NumbersFollowTheirParsingRules) {
  // The seed's base follows its prefix, so 0x10 is 16 and 010 is 8. The slot is read as decimal
  // and stops at the x, which leaves 0.
  RunOptions o = parse({"--seed", "0x10", "--slot", "0x10"});
  EXPECT_EQ(o.seed, 16u);
  EXPECT_EQ(o.slot, 0);
  o = parse({"--seed", "010"});
  EXPECT_EQ(o.seed, 8u);
  o = parse({"--frames", "  +7x"});
  EXPECT_EQ(o.frames, 7);
  o = parse({"--tag-message", "-0x10", "12"});
  EXPECT_EQ(o.tagMessageId, -16);
  EXPECT_EQ(o.tagMessageFrame, 12);
  // Text without digits reads as 0. That is within the range of --frames, so it is accepted here,
  // while --bench, which starts at 1, refuses the same text.
  o = parse({"--frames", "abc"});
  EXPECT_EQ(o.frames, 0);
}

TEST(RunOptionsTest, NumbersPastTheirRangeSaturate) {
  struct Case {
    // Case has to stay an aggregate initialized with braces in place: that keeps the array behind
    // each list alive as long as cases. Copied into a std::vector, the lists would dangle.
    std::initializer_list<char const*> args;
    int openScreen;
    uint32_t seed;
    int tagMessageId;
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr uint32_t kMaxSeed = std::numeric_limits<uint32_t>::max();
  // Each row gives the three options in the same order, because the failure messages pick the
  // values by index 1, 3 and 5. A seed of -5 becomes 4294967296 - 5 = 0xFFFFFFFB; a second sign or
  // a blank after the sign leaves no number, hence 0.
  Case const cases[] = {
      {{"--open-screen", "99999999999999999999", "--seed", "1", "--tag-message", "1", "0"}, kMax, 1, 1},
      {{"--open-screen", "2147483648", "--seed", "0x100000000", "--tag-message", "0x80000000", "0"}, kMax, kMaxSeed,
       kMax},
      {{"--open-screen", "-2147483649", "--seed", "99999999999999999999999", "--tag-message", "-0x80000001", "0"},
       kMin, kMaxSeed, kMin},
      {{"--open-screen", "2147483647", "--seed", "0xFFFFFFFF", "--tag-message", "-2147483648", "0"}, kMax, kMaxSeed,
       kMin},
      // A negative seed wraps as strtoul does; a magnitude past 32 bits saturates.
      {{"--open-screen", "-5", "--seed", "-5", "--tag-message", "-5", "0"}, -5, 0xFFFFFFFBu, -5},
      {{"--open-screen", "1", "--seed", " -0x100000000", "--tag-message", "1", "0"}, 1, kMaxSeed, 1},
      {{"--open-screen", "1", "--seed", "--5", "--tag-message", "1", "0"}, 1, 0, 1},
      {{"--open-screen", "1", "--seed", "- 5", "--tag-message", "1", "0"}, 1, 0, 1},
      {{"--open-screen", "1", "--seed", "+0x10", "--tag-message", "1", "0"}, 1, 16, 1},
  };
  for (auto const& c : cases) {
    RunOptions const o = parse(c.args);
    EXPECT_EQ(o.openScreen, c.openScreen) << c.args.begin()[1];
    EXPECT_EQ(o.seed, c.seed) << c.args.begin()[3];
    EXPECT_EQ(o.tagMessageId, c.tagMessageId) << c.args.begin()[5];
  }
}

// A count outside its range is refused by the text given, never saturated into
// another count or read as "none": a negative --frames or --slot, or a --bench
// of no frames, would turn an automated run into one that never ends.
TEST(RunOptionsTest, CountsOutsideTheirRangeAreRefusedByTheTextGiven) {
  struct Case {
    std::initializer_list<char const*> args;
    std::string refusal;
  };
  // The refusal repeats the value as typed, so " -7x" keeps its blank and gives two spaces. For
  // options with several values only the count is checked: --speak accepts -1 as its character and
  // is refused for the frame -9.
  Case const cases[] = {
      {{"--bench", "-5"}, "--bench -5: out of range (1 to 1000000)"},
      {{"--bench", "0"}, "--bench 0: out of range (1 to 1000000)"},
      {{"--bench", "abc"}, "--bench abc: out of range (1 to 1000000)"},
      {{"--bench", "1000001"}, "--bench 1000001: out of range (1 to 1000000)"},
      {{"--bench", "99999999999"}, "--bench 99999999999: out of range (1 to 1000000)"},
      {{"--bench", "99999999999999999999999"}, "--bench 99999999999999999999999: out of range (1 to 1000000)"},
      {{"--run-frames", "-1"}, "--run-frames -1: out of range (0 to 2147483647)"},
      {{"--run-frames", "2147483648"}, "--run-frames 2147483648: out of range (0 to 2147483647)"},
      {{"--frames", " -7x"}, "--frames  -7x: out of range (0 to 2147483647)"},
      {{"--slot", "-1"}, "--slot -1: out of range (0 to 2147483647)"},
      {{"--slot", "-99999999999999999999"}, "--slot -99999999999999999999: out of range (0 to 2147483647)"},
      {{"--screenshot-sequence", "-2"}, "--screenshot-sequence -2: out of range (0 to 2147483647)"},
      {{"--open-screen-after", "-3"}, "--open-screen-after -3: out of range (0 to 2147483647)"},
      {{"--hold", "1", "99999999999999999999"}, "--hold 99999999999999999999: out of range (0 to 2147483647)"},
      {{"--tag-message", "4", "-1"}, "--tag-message -1: out of range (0 to 2147483647)"},
      {{"--speak", "-1", "hi", "-9"}, "--speak -9: out of range (0 to 2147483647)"},
  };
  for (auto const& c : cases) {
    RunOptions o;
    EXPECT_EQ(refusalsOf(c.args, o), std::vector<std::string>{c.refusal}) << c.args.begin()[0];
    // The refused value must not reach its field. Stored after saturation, the slot of
    // -99999999999999999999 would be the lowest int instead of the untouched -1.
    EXPECT_EQ(o.benchFrames, 0) << "a refused benchmark is not a benchmark";
    EXPECT_FALSE(o.automated());
    EXPECT_EQ(o.slot, -1);
    EXPECT_EQ(o.frames, -1);
  }

  // Each end of a range is taken; every refusal is given, in order.
  RunOptions o;
  EXPECT_TRUE(refusalsOf({"--bench", "1", "--run-frames", "0", "--slot", "2147483647"}, o).empty());
  EXPECT_EQ(o.benchFrames, 1);
  EXPECT_EQ(o.slot, 2147483647);
  EXPECT_TRUE(refusalsOf({"--bench", "1000000", "--frames", "0"}, o).empty());
  EXPECT_EQ(o.benchFrames, 1000000);
  EXPECT_EQ(o.frames, 0);
  EXPECT_EQ(refusalsOf({"--bench", "-1", "--slot", "-2"}, o),
            (std::vector<std::string>{"--bench -1: out of range (1 to 1000000)", "--slot -2: out of range (0 to 2147483647)"}));
}

TEST(RunOptionsTest, HoldsAccumulateInOrderOtherOptionsReplace) {
  RunOptions o = parse({"--hold", "0x80000000", "3", "--hold", "017", "9", "--slot", "1", "--slot", "4"});
  ASSERT_EQ(o.holds.size(), 2u);
  // The mask keeps its top bit, where the same text as a --tag-message id saturates. 017 is octal:
  // 8 + 7 = 15.
  EXPECT_EQ(o.holds[0].mask, 0x80000000u);
  EXPECT_EQ(o.holds[0].frames, 3);
  EXPECT_EQ(o.holds[1].mask, 15u);
  EXPECT_EQ(o.holds[1].frames, 9);
  EXPECT_EQ(o.slot, 4);
}

TEST(RunOptionsTest, ViewerOptionsAreRefusedAndTheirValueExaminedNext) {
  // parse expects no refusals, so a viewer option adds nothing to the returned list; that list
  // holds only counts out of range. The stray 12 is passed over as well.
  RunOptions o = parse({"--model", "--debug", "--area", "12"});
  EXPECT_TRUE(o.debug);  // examined in its own turn
  o = parse({"--play", "TRACKS/1.ADP", "--loop"});
  EXPECT_EQ(o.playName, "TRACKS/1.ADP");
  EXPECT_TRUE(o.loop);
}

TEST(RunOptionsTest, AllValueOptionsReachTheirFields) {
  // Several names begin with another option's name, such as --open-screen-after and --bench-csv.
  // Their differing values show that names are matched whole: by prefix, the 9 would overwrite the
  // 7.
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
  // The parser keeps both clock flags as given; the choice between them is left to fixedStep().
  EXPECT_TRUE(o.deterministic && o.realtime);
}

TEST(RunOptionsTest, AutomatedRunsAndClockChoice) {
  struct Case {
    std::initializer_list<char const*> args;
    bool automated;
    bool fixedStep;
  };
  // An automated run gets the fixed step unless --realtime is given, and --deterministic brings it
  // to an interactive one. --frames alone limits a run without making it automated. Slot 0 counts
  // as a request, since no slot is -1.
  Case const cases[] = {
      {{}, false, false},
      {{"--frames", "10"}, false, false},
      {{"--deterministic"}, false, true},
      {{"--slot", "0"}, true, true},
      {{"--slot", "0", "--realtime"}, true, false},
      {{"--replay", "x"}, true, true},
      {{"--screenshot", "x.bmp"}, true, true},
      {{"--bench", "10"}, true, true},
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
