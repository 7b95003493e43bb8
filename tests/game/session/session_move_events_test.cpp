// A move group started between two steps of the player's move graph, in
// each way the game starts one: the first move of the group plays its move
// event (a sprite beside the player, then the start script's sound) once,
// and never a second time while the move runs.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <map>

#include "game/characters/perso_move_groups.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/anim_bank_writer.h"
#include "tests/support/ctl_writer.h"

namespace zalvern::game {
namespace {

using testing::CtlGroupSpec;
using testing::CtlMoveSpec;
using testing::SyntheticGame;
using testing::TagAssembler;
using vm::TagOpcode;

// The groups the ways start, by id.
constexpr uint32_t kIdleGroup = 100;      // the start group; a re-orient and a dialogue's end start it
constexpr uint32_t kPutGroup = 140;       // "MDNOTAKE" with the approach reached
constexpr uint32_t kPutAwayGroup = 150;   // the scene change while an object is carried
constexpr uint32_t kTrackGroup = 160;     // a script's player track
constexpr uint32_t kFallGroup = 2;        // the physics, as a fall begins
constexpr uint32_t kLandingGroup = 4;     // the physics, as a long fall lands
constexpr int kMoveFrames = 90;           // long enough that no move plays round in a test

// The event every group's first move carries: a sprite for 200 ticks from
// the move's first frame, and the start script's sound at once.
formats::CtlFile::Voice moveEvent() {
  formats::CtlFile::Voice event;
  uint32_t const duration = std::bit_cast<uint32_t>(200.0f);
  for (std::size_t i = 0; i < 4; ++i) event.head[i] = static_cast<uint8_t>(duration >> (8 * i));
  event.shorts = {SyntheticGame::kStartSprite, SyntheticGame::kStartSound};
  event.last = std::bit_cast<uint32_t>(8.0f);
  return event;
}

// A bank of kMoveFrames frames in which the character stands still.
std::vector<uint8_t> standingBank() {
  testing::AnimTrackSpec root{1, "Hanche", {}, {}};
  for (int k = 0; k <= kMoveFrames; ++k) {
    root.translations.push_back({0.0f, 0.0f, 0.0f});
    root.rotations.push_back({1.0f, 0.0f, 0.0f, 0.0f});
  }
  return testing::writeAnimBank({static_cast<uint32_t>(kMoveFrames), {root}});
}

CtlMoveSpec eventMove(uint32_t id, std::string name, uint32_t flags = 0x20) {
  CtlMoveSpec move;
  move.id = id;
  move.flags = flags;
  move.name = std::move(name);
  move.bank = standingBank();
  move.voices = {moveEvent()};
  return move;
}

// The player's graph: the stand, which offers a drop on the action key
// whose mode command "MDNOTAKE" starts the put group, and one group for
// each other way, each of one move with the event.
std::vector<uint8_t> eventControlFile() {
  constexpr uint32_t kInputDriven = 0x400;
  constexpr uint32_t kPopOnEntry = 0x100000;
  constexpr uint32_t kModeCommand = 0x10;
  CtlMoveSpec stand = eventMove(10, "Stand", 0x20 | kInputDriven | kPopOnEntry);
  stand.childIds = {11};
  CtlMoveSpec drop;
  drop.id = 11;
  drop.flags = kModeCommand | kInputDriven | kPopOnEntry;
  drop.name = "Drop";
  drop.secondName = "MDNOTAKE";
  drop.bank = standingBank();
  testing::setMoveFields(drop, {.inputCondition = SyntheticGame::kActionInput});
  testing::CtlSpec spec{0, {{kIdleGroup, 1, "Idle", {stand, drop}}}, {}};
  std::pair<uint32_t, char const*> const others[] = {{kPutGroup, "Put"},     {kPutAwayGroup, "PutAway"},
                                                     {kTrackGroup, "Track"}, {kFallGroup, "Fall"},
                                                     {kLandingGroup, "Land"}};
  for (auto const& [group, name] : others) spec.groups.push_back({group, 0, name, {eventMove(group, name)}});
  return testing::writeCtlFile(spec);
}

struct GroupStartWay {
  char const* what;
  std::function<void(testing::SessionWorld&, Perso&)> start;
  uint32_t group;  // the group whose first move must play its event
};

TEST(SessionMoveEventsTest, AGroupStartedBetweenTwoStepsPlaysItsFirstMovesEventOnce) {
  std::vector<GroupStartWay> const ways = {
      {"a mode command, run after the player's events", [](testing::SessionWorld& w, Perso&) {
         w.step(SyntheticGame::kActionInput);
       },
       kPutGroup},
      {"a script's player track", [](testing::SessionWorld& w, Perso&) {
         TagAssembler script;
         script.op(TagOpcode::PlayTagPlayerTrack).v(static_cast<int16_t>(kTrackGroup));
         w.runScript(script);
       },
       kTrackGroup},
      {"a dialogue's start and end", [](testing::SessionWorld& w, Perso& player) {
         GameSession& s = *w.session;
         FlushInputBuffers(player, s.characterHost, s.characters.globals);
         w.step();
         restorePersoAfterDialogue(player, s.characterHost, s.characters.globals);
       },
       kIdleGroup},
      {"the scene change an action asks for while an object is carried", [](testing::SessionWorld& w, Perso& player) {
         GameSession& s = *w.session;
         player.carriedObject = 0;
         ASSERT_TRUE(s.persos.runDefaultAction(s.characterHost, s.characters.globals, player));
       },
       kPutAwayGroup},
      {"a re-orient, before the step", [](testing::SessionWorld&, Perso& player) {
         player.reorientRequest = Perso::kReorientRestart;
       },
       kIdleGroup},
      {"a fall, started by the physics after the step", [](testing::SessionWorld&, Perso& player) {
         player.position[1] -= 100.0f;
       },
       kFallGroup},
  };
  for (GroupStartWay const& way : ways) {
    SCOPED_TRACE(way.what);
    testing::SessionWorld world;
    world.folder.write("ANIMS/" + SyntheticGame::kCharacterAnimations + ".CTL", eventControlFile());
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    Perso& player = *s.persos.controlled();
    int const slot = s.persos.controlledSlot();
    for (int i = 0; i < 10; ++i) world.step();
    ASSERT_EQ(player.control->current, (formats::CtlRef{0, 0})) << "standing";

    // The events of each move, by the move they belong to.
    auto const events = [&s, slot] {
      std::map<std::pair<int, int>, int> byMove;
      for (EffectSystem::CharacterEvent const& r : s.effects.characterEvents()) {
        if (r.inUse != 0 && r.character == slot) ++byMove[{r.move.group, r.move.move}];
      }
      return byMove;
    };
    std::map<std::pair<int, int>, int> const before = events();
    uint64_t const soundsBefore = s.audio.soundsStarted();
    way.start(world, player);
    for (int i = 0; i < 20; ++i) world.step();

    formats::CtlFile::Group const* group = player.ctlFile->findGroup(way.group);
    ASSERT_NE(group, nullptr);
    std::pair<int, int> const first{static_cast<int>(group - player.ctlFile->groups.data()), 0};
    std::map<std::pair<int, int>, int> const after = events();
    int started = 0;
    for (auto const& [move, count] : after) {
      auto const old = before.find(move);
      int const added = count - (old == before.end() ? 0 : old->second);
      EXPECT_LE(added, 1) << "move " << move.first << "." << move.second << " started its event twice";
      started += added;
    }
    auto const kept = before.find(first);
    EXPECT_EQ(after.count(first) ? after.at(first) - (kept == before.end() ? 0 : kept->second) : 0, 1)
        << "the group's first move started its event";
    EXPECT_EQ(s.audio.soundsStarted() - soundsBefore, static_cast<uint64_t>(started)) << "a sound per event";
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

}  // namespace
}  // namespace zalvern::game
