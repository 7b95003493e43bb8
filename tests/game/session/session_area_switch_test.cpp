// SwitchTagArea on a session over the synthetic game, from a script of the
// scene slot that the new area loads into: the load frees that script, and
// the new area's entry script, which may take its place in the Tag
// machine's pool, starts as any entry script does.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_context.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using testing::TagAssembler;
using vm::TagOpcode;

struct SessionAreaSwitchTest : ::testing::Test {
  SessionAreaSwitchTest() : world({.startMenu = true, .street = true}) {}

  GameSession& s() { return *world.session; }
  // A script of scene slot `owner` asks for `area`; it runs in the next
  // step's scenario pass, and marks kMarker when it goes on past the switch.
  vm::TagContext* switchFrom(int owner, int area) {
    TagAssembler script;
    script.op(TagOpcode::SwitchTagArea).v(static_cast<int16_t>(area));
    script.op(TagOpcode::SetTagVariableShort).v(kMarker).v(static_cast<int16_t>(area));
    vm::TagContext* context = world.placeScript(std::move(script), owner);
    if (context != nullptr) s().tagVm.postEvent(*context, vm::kTagEventStart);
    return context;
  }
  // A script of scene slot `owner` that waits for an event it never gets:
  // it holds its place in the machine's pool until it is freed.
  vm::TagContext* idleScript(int owner) { return world.placeScript(TagAssembler(), owner); }
  // Steps until `slot` holds `area` and the area gate is open again.
  bool loadedInto(int slot, int area) {
    return world.stepUntil([&] { return s().sceneSlots.areaOf(slot) == area && s().tagVm.transitionSlot() == -1; }, 60);
  }
  int32_t marker() {
    auto value = s().world.state().variable(kMarker);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? value.value() : -1;
  }
  int savePointEnabled() {
    auto enabled = s().world.state().zoneEnabled(SyntheticGame::kOutdoorSavePointTag);
    EXPECT_TRUE(enabled.ok()) << enabled.error();
    return enabled.ok() ? enabled.value() : -1;
  }

  static constexpr int kMarker = SyntheticGame::kTerminalVariable;  // no script of this game writes it
  testing::SessionWorld world;
};

TEST_F(SessionAreaSwitchTest, ASwitchFromTheSlotItLoadsIntoStartsTheNewAreaAsAnyEntry) {
  ASSERT_TRUE(world.makeAndStart());
  for (int i = 0; i < 10 && !s().startMenuOpen(); ++i) world.step();
  ASSERT_TRUE(s().closeStartMenu());
  world.step();
  ASSERT_EQ(s().sceneSlots.areaOf(s().sceneSlots.currentSlot()), SyntheticGame::kTitleArea);
  ASSERT_TRUE(s().world.state().setVariable(kMarker, 0));

  // The title's script brings the hall into the other slot and goes on;
  // another script of the title holds a place in the machine's pool below
  // the hall's own until it ends, once the hall is there.
  int const hallSlot = 1 - s().sceneSlots.currentSlot();
  vm::TagContext* other = idleScript(s().sceneSlots.currentSlot());
  ASSERT_NE(other, nullptr);
  switchFrom(s().sceneSlots.currentSlot(), SyntheticGame::kNeighbourArea);
  ASSERT_TRUE(loadedInto(hallSlot, SyntheticGame::kNeighbourArea));
  world.step();
  EXPECT_EQ(marker(), SyntheticGame::kNeighbourArea);
  s().tagVm.freeContext(other);

  // A script of the hall's own slot asks for the outdoor area: the hall
  // leaves that slot with its scripts (the asking one too), the outdoor
  // area takes it, and its entry script, in the first free place of the
  // pool, enables its save point as it does however the area comes.
  ASSERT_EQ(savePointEnabled(), 0);
  ASSERT_TRUE(s().world.state().setVariable(kMarker, 0));
  vm::TagContext* asking = switchFrom(hallSlot, SyntheticGame::kOutdoorArea);
  ASSERT_NE(asking, nullptr);
  ASSERT_LT(asking->slot, s().sceneSlots.areaContext(hallSlot)->slot) << "the first free place";
  ASSERT_TRUE(loadedInto(hallSlot, SyntheticGame::kOutdoorArea));
  for (int i = 0; i < 5; ++i) world.step();
  for (std::string const& error : s().loop->engine().errors()) ADD_FAILURE() << error;
  EXPECT_EQ(savePointEnabled(), 1) << "the outdoor area's entry script ran";
  EXPECT_EQ(marker(), 0) << "the freed script never went on";
  EXPECT_EQ(s().tagVm.transitionSlot(), -1);
}

}  // namespace
}  // namespace zalvern::game
