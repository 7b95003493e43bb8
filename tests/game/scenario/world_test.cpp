/*
 * Checks what the World does for the host calls of scripts: object lists, snapshots, zones,
 * timers, camera requests and music. Calls go in through WorldTest::call, or in the last test
 * through a running script, and their effects are read from the lists, the scenario variables, the
 * recorded listener and slot calls, and the tally of unhandled calls. A bad list, object, zone,
 * address or variable gives an error text, whereas a call with nobody to serve it succeeds with
 * false and is counted. Scene slots and listeners are absent unless a test sets them.
 */
#include <gtest/gtest.h>

#include "tests/game/scenario/world_fixture.h"

namespace zalvern::game {
namespace {

using Op = vm::TagOpcode;

// Gives failure messages the opcode's name from the table in place of a number.
std::string_view names(Op op) { return vm::tagOpcodeRow(static_cast<uint8_t>(op)).name; }

TEST_F(WorldTest, AddTaggedObjectRules) {
  // Each case: the list, what it holds, the object added; what the list then
  // holds and which objects went to the character.
  struct Case {
    char const* what;
    int list;
    std::vector<int> before;
    int added;
    std::vector<int> after;
    std::vector<int> applied;
  } const cases[] = {
      {"plain object goes to the front", 0, {20, 21}, 22, {22, 20, 21}, {}},
      {"weapon takes its supplies", 0, {20, 8, 21}, 3, {3, 20, 21}, {8}},
      {"second weapon of a type is applied", 0, {3}, 13, {3}, {13}},
      {"supplies of a held weapon are applied", 0, {3}, 8, {3}, {8}},
      {"supplies without their weapon are kept", 0, {20}, 8, {8, 20}, {}},
      {"consumables are used at once", 0, {20}, 12, {20}, {12}},
      {"list 0 takes a second copy", 0, {20}, 20, {20, 20}, {}},
      {"list 2 keeps one copy", 2, {20}, 20, {20}, {}},
      {"list 3 keeps one copy", 3, {20}, 20, {20}, {}},
  };
  for (auto const& c : cases) {
    headers.clear();
    object(20, 0);
    object(21, 14);
    object(22, 1);
    // Objects 3 and 13 share the weapon type 3, and 8 has the type of their supplies. Adding 3 to
    // {20, 8, 21} takes 8 out and applies it, then puts 3 in front. Adding 13 while 3 is held
    // leaves the list alone and applies 13.
    object(3, 3);
    object(13, 3);
    object(8, 8);
    object(12, 12);
    applied.clear();
    world.objects().clear(c.list);
    fill(c.list, c.before);
    auto const result = call(Op::AddTaggedObject, {c.list, c.added});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(contents(c.list), c.after) << c.what;
    EXPECT_EQ(applied, c.applied) << c.what;
  }
}

TEST_F(WorldTest, ObjectListMoves) {
  object(1, 0);
  // The flag 0x02 marks objects 2 and 4 as removable, which the call with -1 goes by.
  object(2, 0, 0x02);
  object(3, 0);
  object(4, 0, 0x02);
  // Removal shifts the rest forward.
  fill(1, {1, 2, 3, 2, 4});
  // One call takes out the first copy of 2; the second copy stays behind object 3.
  ASSERT_TRUE(call(Op::HandleObjectRemoveTag, {1, 2}).ok());
  EXPECT_EQ(contents(1), (std::vector<int>{1, 3, 2, 4}));
  // Remove-by-flag with -1 removes the removable ones only; with an id, every copy.
  ASSERT_TRUE(call(Op::RemoveTaggedObjectsByFlag, {1, -1}).ok());
  EXPECT_EQ(contents(1), (std::vector<int>{1, 3}));
  // fill pushes to the front, so the list is now {3, 1, 3} and both copies of 3 must go to leave
  // {1}. Object 3 lacks the removable flag, which does not matter when its id is given.
  fill(1, {3});
  ASSERT_TRUE(call(Op::RemoveTaggedObjectsByFlag, {1, 3}).ok());
  EXPECT_EQ(contents(1), (std::vector<int>{1}));
  // A full list ignores a new object.
  world.objects().resetList(2, 2);
  fill(2, {1, 3});
  // Adding to a full list is not an error; the call succeeds and the list stays as it is.
  ASSERT_TRUE(call(Op::AddTaggedObject, {2, 4}).ok());
  EXPECT_EQ(contents(2), (std::vector<int>{1, 3}));
  // The check writes 1 or 0.
  ASSERT_TRUE(call(Op::HandleObjectCheckTag, {2, 3, 5}).ok());
  EXPECT_EQ(world.state().variable(5).value(), 1);
  // Variable 5 still holds 1 from the check before, so a 0 shows that a miss is written too.
  ASSERT_TRUE(call(Op::HandleObjectCheckTag, {2, 4, 5}).ok());
  EXPECT_EQ(world.state().variable(5).value(), 0);
}

TEST_F(WorldTest, MoveObjectsBetweenLists) {
  // The call takes the source list, the target list, the variable with the count and the variable
  // for the result. -1 asks for as many as fit: with room for 3, objects 1, 2 and 3 leave the
  // front of the source and each goes to the front of the target, giving {3, 2, 1} and the result
  // 3. A count of 9 stops at the five there are. -3 moves nothing and is itself written as the
  // result.
  struct Case {
    int32_t count;
    int room;
    std::vector<int> from, to;
    int32_t written;
  } const cases[] = {
      {-1, 3, {4, 5}, {3, 2, 1}, 3},
      {2, 16, {3, 4, 5}, {2, 1}, 2},
      {9, 16, {}, {5, 4, 3, 2, 1}, 5},
      {-3, 16, {1, 2, 3, 4, 5}, {}, -3},
  };
  for (auto const& c : cases) {
    world.objects().clear(0);
    world.objects().clear(3);
    // Sets the target's room for this case; the case with room 3 is the one where the room ends
    // the move.
    world.objects().resetList(3, c.room);
    fill(0, {1, 2, 3, 4, 5});
    ASSERT_TRUE(world.state().setVariable(7, c.count));
    auto const result = call(Op::MoveTagObjectsBetweenLists, {0, 3, 7, 8});
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(contents(0), c.from) << c.count;
    EXPECT_EQ(contents(3), c.to) << c.count;
    // The four expected results differ, so a value left over from the case before cannot pass for
    // a new one.
    EXPECT_EQ(world.state().variable(8).value(), c.written);
  }
}

TEST_F(WorldTest, ObjectListErrors) {
  // Texts must match exactly. For MoveTagObjectsBetweenLists a bad count variable passes on the
  // scenario state's own message behind the call's name, while a bad result variable gets the
  // World's wording.
  struct Case {
    Op id;
    std::vector<int32_t> args;
    char const* error;
  } const cases[] = {
      {Op::HandleObjectCheckTag, {4, 1, 1}, "World: no object list 4"},
      {Op::AddTaggedObject, {-1, 1}, "World: no object list -1"},
      {Op::RemoveTaggedObjectsByFlag, {-32768, 1}, "World: no object list -32768"},
      {Op::AddTaggedObject, {0, 99}, "World: object 99 missing from IAM\\OBJECT"},
      {Op::HandleObjectCheckTag, {0, 1, 999}, "World: variable 999 outside the scenario state"},
      {Op::MoveTagObjectsBetweenLists, {5, 0, 1, -1}, "World: MoveTagObjectsBetweenLists has no list 5"},
      {Op::MoveTagObjectsBetweenLists, {0, -2, 1, -1}, "World: MoveTagObjectsBetweenLists has no list -2"},
      {Op::MoveTagObjectsBetweenLists, {0, 1, 999, -1}, "World: MoveTagObjectsBetweenLists: Scenario state: variable 999 out of the table"},
      {Op::MoveTagObjectsBetweenLists, {0, 1, 1, 999}, "World: MoveTagObjectsBetweenLists variable 999 outside the scenario state"},
  };
  for (auto const& c : cases) {
    auto const result = call(c.id, c.args);
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
  // Without the header hook the list ids are tallied.
  world.objects().objectHeader = nullptr;
  EXPECT_TRUE(call(Op::AddTaggedObject, {0, 1}).ok());
  // The two AddTaggedObject calls that failed in the table were not tallied, so the count is
  // exactly 1.
  EXPECT_EQ(world.unhandledCalls().at(vm::tagCallId(Op::AddTaggedObject)), 1u);
}

TEST_F(WorldTest, Snapshots) {
  fill(0, {7, 8, 9});
  ASSERT_TRUE(call(Op::SaveTagObjectSnapshot, {}).ok());
  EXPECT_EQ(world.snapshot()[0], 7);
  // Places after the last saved object hold -1.
  EXPECT_EQ(world.snapshot()[3], -1);
  world.objects().clear(0);
  fill(0, {1});
  // The restore empties the list first, or the 1 would still be there. It then pushes 7, 8 and 9
  // to the front in turn, which leaves 9 first.
  ASSERT_TRUE(call(Op::RestoreTagObjectSnapshot, {}).ok());
  EXPECT_EQ(contents(0), (std::vector<int>{9, 8, 7}));  // restored in reverse
}

TEST_F(WorldTest, UnroutedCallsAreTallied) {
  // With neither slots nor a listener set, these calls have nobody to serve them. LoadTagAnimBank
  // comes twice so that the tally is seen to add up per call id.
  for (Op const op : {Op::LoadTagAnimBank, Op::LoadTagAnimBank, Op::StopTagCharacterShoot, Op::SwitchTagArea,
                      Op::SwapTagCameraObject, Op::StartTagDuel, Op::StartTagSpawnSearch, Op::LoadTagDialog,
                      Op::StartTagCinematicScene, Op::ShowTagI2DBitmap, Op::DisplayTagMessage,
                      Op::SetTagCameraEntity, Op::PlayTagMusic, Op::ResetTagInventory}) {
    auto const result = call(op, {1, 2, 3});
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.value());
  }
  auto const& tally = world.unhandledCalls();
  EXPECT_EQ(tally.at(vm::tagCallId(Op::LoadTagAnimBank)), 2u);
  for (Op const op : {Op::StopTagCharacterShoot, Op::SwitchTagArea, Op::SwapTagCameraObject, Op::StartTagDuel,
                      Op::StartTagSpawnSearch, Op::LoadTagDialog, Op::StartTagCinematicScene, Op::ShowTagI2DBitmap,
                      Op::DisplayTagMessage, Op::SetTagCameraEntity, Op::PlayTagMusic, Op::ResetTagInventory})
    EXPECT_EQ(tally.at(vm::tagCallId(op)), 1u) << names(op);
  // An opcode that was not called has no entry at all, rather than an entry of 0.
  EXPECT_EQ(tally.count(vm::tagCallId(Op::DebugPrintTagCameraName)), 0u);
}

TEST_F(WorldTest, ZonesAddressesRadarAndClock) {
  struct Listener : World::Listener {
    void zonesChanged() override { ++changes; }
    int changes = 0;
  } listener;
  world.setListener(&listener);
  ASSERT_TRUE(call(Op::EnableTagZone, {5}).ok());
  EXPECT_EQ(world.state().zoneEnabled(5).value(), 1);
  // The argument is reduced to its low 15 bits: 0x8005 names zone 5, as the negative tag of a
  // one-shot zone does.
  ASSERT_TRUE(call(Op::DisableTagZone, {0x8005}).ok());
  EXPECT_EQ(world.state().zoneEnabled(5).value(), 0);
  EXPECT_EQ(listener.changes, 2);
  auto const zone = call(Op::EnableTagZone, {300});
  ASSERT_FALSE(zone.ok());
  EXPECT_EQ(zone.error(), "World: zone 300 outside the scenario state");
  // A refused zone call does not notify the listener, so the count stays at 2.
  EXPECT_EQ(listener.changes, 2);

  ASSERT_TRUE(call(Op::EnableTagAddress, {3}).ok());
  EXPECT_EQ(world.state().addressEnabled(3).value(), 1);
  auto const address = call(Op::DisableTagAddress, {-1});
  ASSERT_FALSE(address.ok());
  EXPECT_EQ(address.error(), "World: address -1 outside the scenario state");

  ASSERT_TRUE(call(Op::EnableTagRadar, {}).ok());
  EXPECT_TRUE(world.radarEnabled());
  ASSERT_TRUE(call(Op::DisableTagRadar, {}).ok());
  EXPECT_FALSE(world.radarEnabled());

  world.setClockMs(5000);
  // With the flag false the first value is taken off the clock, 5000 - 1000 = 4000. With the flag
  // true the time stands still: it reads 4000 although the clock moves on to 9000.
  world.setPause(1000, false);
  EXPECT_EQ(world.nowMs(), 4000u);
  world.setPause(4000, true);
  world.setClockMs(9000);
  EXPECT_EQ(world.nowMs(), 4000u);
}

TEST_F(WorldTest, TimerCalls) {
  uint32_t clock = 100;
  // The hook captures clock by reference, so assigning to the local variable moves the game time.
  world.gameClock = [&] { return clock; };
  ASSERT_TRUE(call(Op::ResetTagGameTimer, {}).ok());
  ASSERT_TRUE(call(Op::SetTagTimerLimitSeconds, {30}).ok());
  ASSERT_TRUE(call(Op::SetTagGameTimerFlags, {0x08}).ok());
  ASSERT_TRUE(call(Op::ReactivateTagGameTimer, {}).ok());
  clock = 600;
  ASSERT_TRUE(call(Op::QueryTagGameTimerElapsed, {4}).ok());
  // The reset at 100 fixes the start and the query at 600 gives 500; setting the limit, the flags
  // and reactivating in between do not shift it.
  EXPECT_EQ(world.state().variable(4).value(), 500);
  auto const bad = call(Op::QueryTagGameTimerElapsed, {400});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "World: QueryTagGameTimerElapsed variable 400 outside the scenario state");
}

// Knows a single camera, id 12, whose mode a test can change. It keeps the music track it is
// given, so that the World can compare the next request with it.
struct RecordingSlots : SceneSlotServices {
  struct Hooks : SceneHooks {
    int pendingLoadKind() override { return pending; }
    void setLoadPacing(int mode) override { pacing.push_back(mode); }
    void playMusic(int16_t track, int mode) override { music.push_back({track, mode}); }
    int pending = -1;
    std::vector<int> pacing;
    std::vector<std::pair<int, int>> music;
  } sceneHooks;
  SceneHooks& hooks() override { return sceneHooks; }
  int musicTrack() const override { return track; }
  void setMusicTrack(int t) override { track = t; }
  std::optional<SceneCamera> findCamera(int16_t id) const override {
    if (id != 12) return std::nullopt;
    return SceneCamera{nullptr, mode};
  }
  int track = 0;
  int16_t mode = 0;
};

TEST_F(WorldTest, CameraRequests) {
  RecordingSlots slots;
  world.setSceneSlots(&slots);
  struct Listener : World::Listener {
    void cameraEntityRequested(CameraEntityRequest const& r) override { requests.push_back(r); }
    std::vector<CameraEntityRequest> requests;
  } listener;
  world.setListener(&listener);

  ASSERT_TRUE(call(Op::SetTagCameraEntity, {99, 1, 0}).ok());  // unknown camera: nothing
  EXPECT_TRUE(listener.requests.empty());

  context->state = vm::kTagRunning;
  ASSERT_TRUE(call(Op::SetTagCameraEntity, {12, 40, 0}).ok());
  ASSERT_EQ(listener.requests.size(), 1u);
  EXPECT_EQ(listener.requests[0].value, 40);
  EXPECT_EQ(listener.requests[0].flag, 1);
  EXPECT_TRUE(listener.requests[0].waitingSlot.empty());
  EXPECT_EQ(listener.requests[0].ownerKind, 1);
  EXPECT_EQ(context->state, vm::kTagRunning);

  slots.mode = 4;
  ASSERT_TRUE(call(Op::WaitTagCameraEntity, {12, 41, 0x20}).ok());
  // 41 is halved to 20, dropping the remainder.
  EXPECT_EQ(listener.requests[1].value, 20);
  EXPECT_EQ(listener.requests[1].flag, 0x10);
  // The request names the waiting context by slot and generation together, not by pointer.
  EXPECT_EQ(listener.requests[1].waitingSlot, (vm::TagContextRef{context->slot, context->generation}));
  EXPECT_EQ(context->state, vm::kTagWaitCamera);

  // The wait above left the context in kTagWaitCamera; it is set back to running so that a further
  // wait would show.
  context->state = vm::kTagRunning;
  ASSERT_TRUE(call(Op::WaitTagCameraEntity, {12, 1, 0}).ok());  // halved to 0: no wait
  EXPECT_EQ(context->state, vm::kTagRunning);

  ASSERT_TRUE(call(Op::SetTagCameraSceneWait, {12, 5, 6}).ok());
  // This is request 3 because the one halved to 0 still reached the listener as request 2, while
  // the unknown camera sent none. Here the third argument becomes the value, not halved, and the
  // second becomes extra.
  EXPECT_EQ(listener.requests[3].value, 6);
  EXPECT_EQ(listener.requests[3].extra, 5);
  EXPECT_EQ(context->state, vm::kTagWaitCamera);
}

TEST_F(WorldTest, Music) {
  RecordingSlots slots;
  world.setSceneSlots(&slots);
  slots.track = 3;
  ASSERT_TRUE(call(Op::PlayTagMusic, {3, 0, 0}).ok());  // already playing
  EXPECT_TRUE(slots.sceneHooks.music.empty());
  slots.sceneHooks.pending = 2;
  ASSERT_TRUE(call(Op::PlayTagMusic, {5, 7, 0}).ok());
  // The pacing is set to the pending kind 2 before the music starts and back to 0 afterwards. The
  // exact list also shows that the call for the track already playing set no pacing.
  EXPECT_EQ(slots.sceneHooks.pacing, (std::vector<int>{2, 0}));
  EXPECT_EQ(slots.sceneHooks.music, (std::vector<std::pair<int, int>>{{5, 7}}));
  EXPECT_EQ(slots.track, 5);
  ASSERT_TRUE(call(Op::PlayTagMusic, {6, 7, 1}).ok());  // a2 not 0: no paced load first
  EXPECT_EQ(slots.sceneHooks.pacing, (std::vector<int>{2, 0, 0}));
}

TEST_F(WorldTest, ShowBitmapWithoutListenerStillWaits) {
  std::vector<uint8_t> code{0x02, 0x46, 1, 0, 0xFF, 0xFF, 3, 0, 0x03};
  vm::TagContext* c = vm.allocateContext(0, code, 1, 0, 0);
  vm.postEvent(*c, vm::kTagEventStart);
  vm.serviceContext(*c);
  ASSERT_TRUE(vm.run(*c).ok());
  // Nobody shows the bitmap and the call is tallied, yet the script is parked just as if a
  // listener had taken it.
  EXPECT_EQ(c->state, vm::kTagWaitScreen);
  EXPECT_EQ(world.unhandledCalls().at(vm::tagCallId(Op::ShowTagI2DBitmap)), 1u);
}

}  // namespace
}  // namespace zalvern::game
