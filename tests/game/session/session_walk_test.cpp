// The player in area 0 of the synthetic game, whose room hangs under a
// turned node away from the origin: the room turns into place in the first
// step, and the player lands on its floor and walks two units a step with
// the forward action held, from the first step after a start or a load.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "game/session/game_session.h"
#include "math/rotation.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using testing::TagAssembler;

// The room's node takes its quarter turn in the first step's scene script:
// from then on the floor's and the wall's corners, in their nodes' world
// frames, are the room's, though no vertex holds a room coordinate.
TEST(SessionWalkTest, TheFirstStepTurnsTheRoomIntoPlace) {
  testing::SessionWorld world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  int const entry = s.sceneGraph.slotOfArea(SyntheticGame::kArea);
  ASSERT_GE(entry, 0);
  SceneNodeTree& tree = s.sceneGraph.entry(entry).tree;
  int const room = tree.find(SyntheticGame::kRoomNode, 0);
  ASSERT_GE(room, 0);
  EXPECT_EQ(tree.node(room).rotation, SceneNodeTree::kIdentity) << "the load leaves it unturned";
  s.step(1.0f);
  tree.updateTransforms();
  struct Part {
    std::string const& name;
    int axis;  // the axis the face lies across
    float at;
  };
  for (Part const& part : {Part{SyntheticGame::kFloorNode, 1, SyntheticGame::kFloorHeight},
                           Part{SyntheticGame::kWallNode, 2, SyntheticGame::kWallDistance}}) {
    SCOPED_TRACE(part.name);
    int const node = tree.find(part.name, 0);
    ASSERT_GE(node, 0);
    SceneNodeTree::Node const& n = tree.node(node);
    auto const vertices = tree.vertexSpan(node);
    ASSERT_EQ(vertices.size(), 4u);
    bool anyLocalInPlace = true;
    for (auto const& vertex : vertices) {
      std::array<float, 3> const local = vertex.position();
      std::array<float, 3> const turned = math::vectorTimesMatrix(local, n.worldRotation);
      std::array<float, 3> world{};
      for (std::size_t k = 0; k < 3; ++k) world[k] = n.transformedPosition[k] + turned[k];
      EXPECT_NEAR(world[static_cast<std::size_t>(part.axis)], part.at, 1e-3);
      EXPECT_NEAR(std::fabs(world[0]), 260.0f, 1e-3);
      anyLocalInPlace = anyLocalInPlace && std::fabs(local[static_cast<std::size_t>(part.axis)] - part.at) < 1.0f;
    }
    EXPECT_FALSE(anyLocalInPlace) << "the vertices are in the node's own frame";
  }
}

// A 16-frame walk whose keys each move 2 units, from the first step after a
// start and after a load, through two wraps of its loop, with moves ending
// on their last frame exactly (as in every fixed-step run) or just after it.
TEST(SessionWalkTest, ThePlayerWalksTwoUnitsAStepFromAStartAndFromALoad) {
  struct Case {
    char const* name;
    bool load;
    bool exactEnd;
    std::array<int32_t, 3> place;
  };
  constexpr int kSteps = 40;
  Case const cases[] = {{"a start, exact ends", false, true, SyntheticGame::kStartPosition},
                        {"a load, exact ends", true, true, SyntheticGame::kSavedPosition},
                        {"a start", false, false, SyntheticGame::kStartPosition},
                        {"a load", true, false, SyntheticGame::kSavedPosition}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world;
    testing::writeSyntheticGame(world.folder, {.savedGame = true});
    world.folder.write("ANIMS/" + SyntheticGame::kCharacterAnimations + ".CTL",
                       testing::characterControlFile(true, 16));
    ASSERT_TRUE(world.make());
    GameSession& s = *world.session;
    s.setExactEnd(c.exactEnd);
    s.start();
    if (c.load) {
      // The load waits for the area's entry script to leave the foreground.
      s.requestLoad(SyntheticGame::kSavedSlot);
      for (int i = 0; i < 4 && s.loop->engine().pendingSaveSlot() != -1; ++i) s.step(1.0f);
      ASSERT_EQ(s.loop->engine().pendingSaveSlot(), -1);
    }
    for (int i = 0; i < kSteps; ++i) {
      s.setInputMask(SyntheticGame::kForwardInput);
      s.inputQueues().masks.assign(16, SyntheticGame::kForwardInput);  // as the game view queues a step's input
      s.step(1.0f);
    }
    ASSERT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
    Perso const* player = s.persos.controlled();
    ASSERT_NE(player, nullptr);
    std::array<float, 3> const from = testing::worldPlace(c.place);
    float const walked = std::hypot(player->position[0] - from[0], player->position[2] - from[2]);
    EXPECT_NEAR(walked, 2.0f * kSteps, 1e-3);
    EXPECT_NEAR(player->position[1], SyntheticGame::kFloorHeight - SyntheticGame::kHipHeight, 1e-3) << "on the room's floor";
  }
}

// An approach (the action key's walk toward an object) scales the player's
// root motion for the moves of the group it started, until its step ends
// it. The saved game's walk brings the player within reach of the key, and
// the action key starts the approach. Cut short by a dialogue a script
// starts (the speaker's pose is a group of its own) and answered, the walk
// that follows covers its whole stride, as without an approach; walked on
// in the approach's own moves, it covers the approach's share of it.
TEST(SessionWalkTest, AnApproachCutShortLeavesTheWalkUnscaled) {
  struct Case {
    char const* what;
    bool approach;
    bool dialogue;  // a script's dialogue, answered, between approach and walk
  };
  constexpr int kSteps = 30;
  constexpr float kUnscaled = 2.0f * kSteps;  // the walk's stride
  for (Case const c : {Case{"no approach", false, false}, Case{"the approach's own moves", true, false},
                       Case{"an approach cut short by a dialogue", true, true}}) {
    SCOPED_TRACE(c.what);
    testing::SessionWorld world({.savedGame = true, .dialogue = true, .scriptedStages = true, .keyWithinReach = true});
    ASSERT_TRUE(world.make());
    GameSession& s = *world.session;
    s.start();
    s.requestLoad(SyntheticGame::kSavedSlot);
    for (int i = 0; i < 4 && s.loop->engine().pendingSaveSlot() != -1; ++i) world.step();
    ASSERT_EQ(s.loop->engine().pendingSaveSlot(), -1);
    Perso const& player = *s.persos.controlled();
    ASSERT_TRUE(player.control);
    for (int i = 0; i < 20; ++i) world.step(SyntheticGame::kForwardInput);
    float scale = 1.0f;
    if (c.approach) {
      world.step(SyntheticGame::kActionInput);
      world.step();
      ASSERT_TRUE(s.characters.rootMotionScaling) << "within reach of the key";
      scale = s.characters.rootMotionScale;
      ASSERT_LT(scale, 0.9f);
    }
    if (c.dialogue) {
      world.runScript(TagAssembler().op(vm::TagOpcode::LoadTagDialog).v(SyntheticGame::kDialogue));
      for (int i = 0; i < 10 && s.loop->engine().state() != 3; ++i) world.step();
      ASSERT_EQ(s.loop->engine().state(), 3) << "the dialogue under way";
      world.step();
      ASSERT_NE(player.control->current.group, s.characters.rootMotionGroup) << "the speaker's pose";
      // The validation key (the action key) ends the line, then takes the
      // first answer.
      for (int i = 0; i < 20 && s.loop->engine().state() == 3; ++i) {
        world.step(SyntheticGame::kActionInput);
        for (int k = 0; k < 4; ++k) world.step();
      }
      ASSERT_NE(s.loop->engine().state(), 3) << "the dialogue answered";
    }
    std::array<float, 3> const from = player.position;
    for (int i = 0; i < kSteps; ++i) world.step(SyntheticGame::kForwardInput);
    float const walked = std::hypot(player.position[0] - from[0], player.position[2] - from[2]);
    bool const scaled = c.approach && !c.dialogue;
    EXPECT_NEAR(walked, scaled ? kUnscaled * scale : kUnscaled, 1e-3);
    EXPECT_EQ(s.characters.rootMotionScaling, scaled);
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

// A move event of the character's control file that names a sound: the walk
// plays the start script's sound kStartSound through the session's audio
// when the player starts walking and again at each wrap of its loop, and
// not while the player stands.
TEST(SessionWalkTest, TheWalksMoveEventPlaysItsSound) {
  testing::SessionWorld world;
  formats::CtlFile::Voice step;  // an event at the move's first frame, sound only
  step.shorts = {0, SyntheticGame::kStartSound};
  world.folder.write("ANIMS/" + SyntheticGame::kCharacterAnimations + ".CTL",
                     testing::characterControlFile(true, 4, {.walkEvents = {step}}));
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  constexpr uint32_t kScriptDataBank = static_cast<uint32_t>(-2);
  uint16_t const sound = s.audio.sceneSoundById(kScriptDataBank, SyntheticGame::kStartSound);
  ASSERT_NE(sound, audio::GameAudio::kNoSound) << "the start script's sounds are loaded";
  for (int i = 0; i < 10; ++i) world.step();
  EXPECT_EQ(s.audio.device().findInstance(sound, 0), -1) << "standing plays nothing";
  uint64_t const before = s.audio.soundsStarted();
  Perso const* player = s.persos.controlled();
  ASSERT_NE(player, nullptr);
  // Each step: did it play a sound, and did it enter the walk or wrap its loop?
  int starts = 0;
  int previousMove = player->control->current.move;
  float previousFrame = player->control->frame;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(::testing::Message() << "walking step " << i);
    uint64_t const started = s.audio.soundsStarted();
    world.step(SyntheticGame::kForwardInput);
    ASSERT_EQ(player->control->current.move, 1) << "the walk";
    bool const looped = previousMove != 1 || player->control->frame < previousFrame;
    EXPECT_EQ(s.audio.soundsStarted() - started, looped ? 1u : 0u);
    starts += looped ? 1 : 0;
    previousMove = player->control->current.move;
    previousFrame = player->control->frame;
  }
  EXPECT_GE(starts, 4) << "the walk entered and wrapped at least three times";
  EXPECT_GE(s.audio.device().findInstance(sound, 0), 0) << "the event's sound plays";
  EXPECT_EQ(s.audio.soundsStarted() - before, static_cast<uint64_t>(starts));
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game
