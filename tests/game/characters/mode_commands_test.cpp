/*
 * Pins how a mode command name becomes a table row, how the registry collects the rows of a step,
 * and what executing a row does to a character and to the updater's shared state. The fixture owns
 * one active character in slot 0, a recording host and an updater, and its run() executes a row by
 * index on them. State left in the updater carries over from one run() to the next: a jump is
 * prepared by row 14 or 15, put into the velocity by row 16 and ended by row 50. Cases that share
 * a fixture therefore reset the fields they check before each run.
 */
#include "game/characters/mode_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "tests/game/characters/control_fixture.h"
#include "tests/game/characters/recording_character_host.h"

namespace zalvern::game {
namespace {

// Eight characters are compared, not a prefix of any length: "MDJUMP0AXYZ" finds row 14 as
// "MDJUMP0A" does, while the shorter "MDJUMP0" and "MDR" find nothing. Case counts too, so "mdrg"
// gives -1.
TEST(ModeCommandTableTest, NamesSelectTheFirstRowOfTheirFirstEightCharacters) {
  struct Case {
    char const* name;
    int index;
  };
  Case const cases[] = {
      {"MDSNEAK0", 0}, {"MDHEAD01", 2},     {"MDJUMP0A", 14}, {"MDJUMP0AXYZ", 14}, {"MDRG", 17},
      {"I2DMU", 33},   {"I2DM9", 46},       {"MDSW2SD", 55},  {"MDDIVBEG", 65},    {"MDR", -1},
      {"mdrg", -1},    {"MDHEAD02", 53},    {"", -1},         {"MDJUMP0", -1},     {"RSTNAGE", 58},
  };
  for (Case const& c : cases) EXPECT_EQ(findModeCommand(c.name), c.index) << c.name;
  // Row 52 repeats the name of row 2, so a lookup of "MDHEAD01" stops at 2 and row 52 is reached
  // by index alone. Reordering the table would change which of the two a name selects.
  EXPECT_EQ(std::string(modeCommandTable()[52].name), "MDHEAD01");
  EXPECT_EQ(modeCommandTable()[52].routineId, 0x46B720u);
}

TEST(ModeCommandRegistryTest, OnlyTheControlledCharacterRegistersKnownNames) {
  Perso a;
  Perso b;
  ModeCommandRegistry r;
  EXPECT_FALSE(r.registerCommand(&a, &a, ""));
  EXPECT_FALSE(r.registerCommand(&a, &a, "none"));
  EXPECT_FALSE(r.registerCommand(&b, &a, "MDRG"));
  // Two null pointers compare equal, so the test for the controlled character has to refuse null
  // as well.
  EXPECT_FALSE(r.registerCommand(nullptr, nullptr, "MDRG"));
  EXPECT_TRUE(r.registerCommand(&a, &a, "MDRG"));
  // The registry keeps row indices, not names, and the four refused calls above left nothing
  // behind.
  EXPECT_EQ(r.commands, std::vector<int>{17});
  // Unknown names are kept once each, however often they come.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(r.registerCommand(&a, &a, "MDUNKNOWN"));
  // The empty name, "none" and the refused "MDRG" calls are not in this list, so they do not count
  // as unmatched names.
  EXPECT_EQ(r.unmatchedNames.entries(), std::vector<std::string>{"MDUNKNOWN"});
  EXPECT_EQ(r.unmatchedNames.occurrences("MDUNKNOWN"), 5u);
}

TEST(ModeCommandRegistryTest, TheEleventhCommandOfAStepIsDropped) {
  Perso a;
  ModeCommandRegistry r;
  // The same name is accepted ten times over: commands are not merged, and repeats use up the
  // limit of ten.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(r.registerCommand(&a, &a, "MDAV")) << i;
  EXPECT_FALSE(r.registerCommand(&a, &a, "MDAR"));
  EXPECT_EQ(r.commands.size(), 10u);
  // A command dropped because the list is full shows as a false return, not as an unmatched name.
  EXPECT_TRUE(r.unmatchedNames.empty());
}

struct ModeCommandFixture : ::testing::Test {
  ModeCommandFixture() : updater(persos, host) {
    persos.perso(0)->state = Perso::kLoaded;
    persos.activate(0);
    persos.perso(0)->state = Perso::kPlaced;
  }
  Perso& p() { return *persos.perso(0); }
  void run(int index) {
    // The context works on the updater's own player and mode state, which is why tests can read
    // the effects there after a run.
    ModeCommandContext c{persos, host, updater, updater.player, updater.modeState};
    executeModeCommand(index, c, p());
  }

  // The updater is built from persos and host, so both must be declared before it: members are
  // constructed in declaration order and destroyed in reverse.
  PersoSystem persos;
  RecordingCharacterHost host;
  CharacterUpdater updater;
};

TEST_F(ModeCommandFixture, MenuCommandsGainTheirKeys) {
  uint32_t const keys[] = {0x4, 0x8, 0x1, 0x2, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
  for (int i = 33; i <= 46; ++i) {
    // A bit already set shows that the key is added and does not replace the others: row 33 gives
    // 0x10004.
    updater.globals.menuKeys = 0x10000;
    run(i);
    EXPECT_EQ(updater.globals.menuKeys, 0x10000 | keys[i - 33]) << i;
  }
}

TEST_F(ModeCommandFixture, RowEffectsOnTheRecordAndTheModes) {
  struct Case {
    int index;
    int modeBefore;
    int modeAfter;
    int cameraKind;
    uint32_t motionFlags;
    uint8_t fire;
    std::vector<std::string> calls;
  };
  // Rows 9, 10 and 11 write camera kinds 0, 1 and 2. Row 8 requests fire in mode 3 but not in mode
  // 1. The five rows from 22 to 66 near the end, and the index -1, must leave every watched field
  // as it was.
  Case const cases[] = {
      {9, 1, 1, 0, 0, 0, {}},
      {10, 1, 1, 1, 0, 0, {}},
      {11, 1, 1, 2, 0, 0, {}},
      {8, 3, 3, 7, 0, 1, {}},
      {8, 1, 1, 7, 0, 0, {}},
      {12, 6, 7, 7, 0, 0, {"SetGlobalI2DBitmapSlot"}},
      {13, 8, 1, 7, 0, 0, {"ExitSliderInterfaceMode"}},
      {54, 1, 14, 7, 0, 0, {"AddZoneToScene 22"}},
      {58, 1, 14, 7, 0, 0, {}},
      {64, 1, 1, 7, 0x1, 0, {}},
      {65, 1, 1, 7, 0x2, 0, {}},
      {22, 1, 1, 7, 0, 0, {}},
      {23, 1, 1, 7, 0, 0, {}},
      {31, 1, 1, 7, 0, 0, {}},
      {32, 1, 1, 7, 0, 0, {}},
      {66, 1, 1, 7, 0, 0, {}},
      {-1, 1, 1, 7, 0, 0, {}},
  };
  for (Case const& c : cases) {
    p().controlMode = c.modeBefore;
    // 7 is a marker that differs from the 0, 1 and 2 the camera rows write, so a 7 afterwards
    // means the row left the kind alone.
    p().cameraKind = 7;
    p().flags = 0;
    updater.modeState.fireRequest = 0;
    host.calls.clear();
    run(c.index);
    EXPECT_EQ(p().controlMode, c.modeAfter) << c.index;
    EXPECT_EQ(p().cameraKind, c.cameraKind) << c.index;
    EXPECT_EQ(p().flags, c.motionFlags) << c.index;
    EXPECT_EQ(updater.modeState.fireRequest, c.fire) << c.index;
    EXPECT_EQ(host.calls, c.calls) << c.index;
  }
}

TEST_F(ModeCommandFixture, SliderCommandsInTheWrongModeReportOnce) {
  p().controlMode = 1;
  // Row 12 needs mode 6 and row 13 mode 8 to succeed in the table above; from mode 1 both report
  // and leave the mode as it is.
  run(12);
  run(12);
  run(13);
  EXPECT_EQ(p().controlMode, 1);
  EXPECT_EQ(host.messages.entries(), (std::vector<std::string>{"bad mode getting in slider !", "bad mode getting out of the slider !"}));
  // The host gets the text once, while the updater still counts both occurrences.
  EXPECT_EQ(updater.reported.occurrences("bad mode getting in slider !"), 2u);
}

TEST_F(ModeCommandFixture, PlayerKeysSetTheControllerFlags) {
  struct Case {
    int index;
    uint32_t before;
    uint32_t after;
  };
  // Row 26 clears the crouch and free-move flags but must keep kRun; row 27 swaps free move for
  // crouching.
  Case const cases[] = {
      {21, 0, PlayerController::kRun},
      {26, PlayerController::kCrouched | PlayerController::kFreeMove | PlayerController::kRun, PlayerController::kRun},
      {27, PlayerController::kFreeMove, PlayerController::kCrouched},
      {47, 0, PlayerController::kFreeMove},
  };
  for (Case const& c : cases) {
    updater.player.flags = c.before;
    run(c.index);
    EXPECT_EQ(updater.player.flags, c.after) << c.index;
  }
}

TEST_F(ModeCommandFixture, RunAndWalkCountsStartTheStoppingGroups) {
  auto file = entryGroups(3);
  file->groups[1].id = 164;
  file->groups[2].id = 166;
  giveControl(p(), file);
  struct Case {
    int index;
    int run, walk;
    int group;  // expected current group, -1 unchanged
  };
  // Row 61 needs more than 30 run steps: 31 starts the group, 30 does not. Row 62 also looks at
  // the walk count, where 2 still starts its group and 3 does not.
  Case const cases[] = {
      {61, 31, 0, 1}, {61, 30, 0, -1}, {62, 31, 2, 2}, {62, 31, 3, -1}, {62, 20, 0, -1},
  };
  for (Case const& c : cases) {
    // An empty cursor has group -1, so -1 after the run means that no group was started.
    p().control->current = {};
    updater.modeState.runCount = c.run;
    updater.modeState.walkCount = c.walk;
    run(c.index);
    EXPECT_EQ(p().control->current.group, c.group) << c.index << " " << c.run;
    // The run count is cleared even when no group starts.
    EXPECT_EQ(updater.modeState.runCount, 0);
  }
}

TEST_F(ModeCommandFixture, JumpPreparationGuardsItsFrameCount) {
  auto file = entryGroups(1);
  giveControl(p(), file);
  p().gravity = 10.0f;
  p().control->current = {0, 0};
  // Without frames the jump does not move.
  run(14);
  EXPECT_EQ(updater.modeState.jumping, 1);
  // The frame count comes from the move's first parameter word. Zero must not be divided by, so
  // the velocity stays zero although the jump is marked as begun.
  EXPECT_EQ(updater.modeState.jumpFrames, 0u);
  EXPECT_EQ(updater.modeState.jumpVelocity, (std::array<float, 3>{}));

  // A parameter of -1 reads as a huge count: a finite jump that hardly moves
  // sideways.
  auto wide = entryGroups(1, [](formats::CtlFile::Move& move, auto&) { move.words3to6[0] = 0xFFFFFFFFu; });
  giveControl(p(), wide);
  p().control->current = {0, 0};
  run(14);
  EXPECT_EQ(updater.modeState.jumpFrames, 0xFFFFFFFFu);
  run(16);
  for (float v : p().velocity) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(p().velocity[2], 0.0f, 1e-6);

  // Twenty frames over the short distance, facing -z.
  auto twenty = entryGroups(1, [](formats::CtlFile::Move& move, auto&) { move.words3to6[0] = 20; });
  giveControl(p(), twenty);
  p().control->current = {0, 0};
  run(15);
  // The distance is spread evenly over the frames: 137.795 / 20 is about 6.89 a frame, negative
  // because the character faces -z.
  EXPECT_FLOAT_EQ(updater.modeState.jumpVelocity[2], -137.795f / 20.0f);
  // The rise lasts half the frames: 10 frames times gravity 10, over 30, is about 3.33. Up is
  // negative y.
  EXPECT_FLOAT_EQ(updater.modeState.jumpVelocity[1], -10.0f * 10.0f / 30.0f);
}

// A long jump rises as fast as its frames ask: the fall cap of the physics
// is for the way down only.
TEST_F(ModeCommandFixture, ALongJumpsRiseIsNotCapped) {
  struct Case {
    uint32_t frames;
  };
  for (Case const& c : {Case{40}, Case{150}, Case{301}}) {
    auto file = entryGroups(1, [&](formats::CtlFile::Move& move, auto&) { move.words3to6[0] = c.frames; });
    giveControl(p(), file);
    p().control->current = {0, 0};
    p().gravity = PersoSystem::kCharacterGravity;
    run(14);
    run(16);
    // The half is an integer division, so 301 frames count as 150. The velocity lacks the division
    // by 30 that jumpVelocity carries.
    float const rise = -static_cast<float>(c.frames / 2) * PersoSystem::kCharacterGravity;
    EXPECT_NEAR(p().velocity[1], rise, 1e-3f * std::fabs(rise)) << c.frames;
  }
}

// The landing measures the height fallen from where the jump was prepared,
// wherever in the area that is, whatever the physics counted as a fall.
TEST_F(ModeCommandFixture, LandingKindsByHeightFallen) {
  struct Case {
    float fallen;
    uint8_t kind;
    bool camera;
  };
  Case const cases[] = {
      {200.0f, 4, true}, {120.0f, 3, true}, {80.0f, 1, true}, {10.0f, 2, false}, {-40.0f, 2, false},
  };
  for (float start : {500.0f, -300.0f}) {
    for (Case const& c : cases) {
      host.requests.clear();
      // No control is given in this test: row 14 still marks the jump and records the height
      // without one.
      p().position = {120.0f, start, -75.0f};
      run(14);
      p().position = {160.0f, start + c.fallen, -20.0f};
      // The same misleading fall height in each case: the kinds still differ, so they come from
      // the positions. Larger y is lower, and landing 40 above the start gives the same kind as a
      // drop of 10.
      p().fallHeight = 30.0f;
      ASSERT_EQ(updater.modeState.jumping, 1);
      run(50);
      EXPECT_EQ(updater.modeState.jumping, 0);
      EXPECT_EQ(p().fallState, c.kind) << start << " " << c.fallen;
      ASSERT_EQ(host.requests.size(), c.camera ? 1u : 0u) << start << " " << c.fallen;
      if (c.camera) {
        EXPECT_EQ(host.requests[0].mode, 18);
        EXPECT_FLOAT_EQ(host.requests[0].travelTime, 60.0f);
      }
    }
  }
}

TEST_F(ModeCommandFixture, ObjectCameraIsReleasedOnlyWhenOn) {
  for (int mode : {1, 0}) {
    host.requests.clear();
    host.cameraMode = mode;
    run(5);
    ASSERT_EQ(host.requests.size(), mode == 1 ? 1u : 0u);
    if (mode == 1) {
      EXPECT_EQ(host.requests[0].mode, 16);
      EXPECT_FLOAT_EQ(host.requests[0].travelTime, 30.0f);
    }
  }
  host.requests.clear();
  // Slot 4 must not reach the request of row 4, which names the character's own slot 0 as both
  // target and eye.
  updater.modeState.targetSlot = 4;
  run(4);
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].mode, 1);
  EXPECT_EQ(host.requests[0].targetSlot, 0);
  EXPECT_EQ(host.requests[0].eyeSlot, 0);
  EXPECT_EQ(host.requests[0].targetSlot2, -1);
}

}  // namespace
}  // namespace zalvern::game
