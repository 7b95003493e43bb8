// The synthetic game's character walked end to end through a control file
// written by the walk-graph writer, from scripted input masks: its moves,
// its mode commands, its turns and its root motion.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/ctl_file.h"
#include "game/characters/character_control.h"
#include "tests/game/characters/character_scene_fixture.h"
#include "tests/support/walk_graph_writer.h"

namespace zalvern::game {
namespace {

using zalvern::testing::SyntheticGame;
using zalvern::testing::WalkGraph;

// Acts on the character as the updater's host does, in the little that the
// walk needs: the step's mask, turns, root motion and the model's position.
struct HeroHost : ControlHost {
  HeroHost(PersoSystem& pool, int heroSlot) : persos(pool), slot(heroSlot) {}
  Perso& hero() { return *persos.perso(slot); }
  unsigned nextInputMask() override { return mask; }
  void rotateByStep(Vector const& degrees) override {
    for (std::size_t axis = 0; axis < 3; ++axis) hero().angles[axis] += degrees[axis] * stepLength();
  }
  void applyRootMotion(Vector const& motion) override {
    for (std::size_t axis = 0; axis < 3; ++axis) hero().position[axis] += motion[axis];
  }
  void moveHorizontal(Vector const& motion) override {
    hero().position[0] += motion[0];
    hero().position[2] += motion[2];
  }
  bool followsMoveGraph() override { return true; }
  bool registerModeCommand(std::string const& name) override {
    commands.push_back(name);
    return true;
  }
  void syncModelPosition() override { persos.placeModel(slot, hero().position); }

  PersoSystem& persos;
  int slot;
  unsigned mask = 0;
  std::vector<std::string> commands;
};

struct MoveGraphWalkTest : ::testing::Test, CharacterScene {
  void SetUp() override {
    auto loaded = load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    auto parsed = formats::parseCtlFile(zalvern::testing::writeWalkGraph());
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    Perso& hero = *persos.perso(0);
    hero.ctlFile = std::make_shared<formats::CtlFile const>(std::move(parsed).value());
    hero.animator->setOrientation(hero.rotation);
    hero.control = std::make_unique<CharacterControl>(*hero.ctlFile, *hero.animator, &host);
    ASSERT_TRUE(hero.control->start(true));
  }
  // Runs `steps` steps holding `mask`; records each move the walk stands at
  // after a step, once per stay.
  void hold(unsigned mask, int steps) {
    host.mask = mask;
    for (int i = 0; i < steps; ++i) {
      ASSERT_TRUE(hero().control->step()) << hero().control->lastError();
      persos.placeModel(0, hero().position);
      int const move = hero().control->current.move;
      if (visited.empty() || visited.back() != move) visited.push_back(move);
    }
  }
  Perso& hero() { return *persos.perso(0); }

  HeroHost host{persos, 0};
  std::vector<int> visited;
};

TEST_F(MoveGraphWalkTest, ScriptedInputWalksTheCharacterThroughTheGraph) {
  CharacterControl const& control = *hero().control;
  formats::CtlFile const& file = *hero().ctlFile;
  math::Vec3 const origin = hero().position;
  float const heading = hero().angles[1];

  // Standing still: the stand plays round and nothing moves.
  hold(0, 6);
  EXPECT_EQ(control.current.move, WalkGraph::kStand);
  EXPECT_GT(control.repeatCount, 0);
  EXPECT_EQ(hero().position, origin);

  // The turn input turns the character each step and leaves the stand be.
  hold(WalkGraph::kTurnInput, 3);
  EXPECT_FLOAT_EQ(hero().angles[1], heading + 3 * WalkGraph::kTurnDegrees);
  EXPECT_EQ(control.current.move, WalkGraph::kStand);
  hold(0, 1);

  // A press of the walk input walks once: the walk names its command, plays
  // out, fades back through the transition and the stand plays again though
  // the input is still held.
  hold(WalkGraph::kWalkInput, 1);
  EXPECT_EQ(control.current.move, WalkGraph::kWalk);
  EXPECT_EQ(host.commands, std::vector<std::string>{WalkGraph::kWalkCommand});
  EXPECT_EQ(hero().animator->current, &file.banks[1]);
  hold(WalkGraph::kWalkInput, static_cast<int>(WalkGraph::kWalkFrames + WalkGraph::kBackFrames) + 2);
  EXPECT_EQ(control.current.move, WalkGraph::kStand);
  EXPECT_EQ(hero().animator->current, &file.banks[0]);
  EXPECT_FALSE(hero().animator->fading());
  EXPECT_EQ(host.commands.size(), 1u);

  // The walk moved the character along its facing only, a whole number of
  // strides.
  math::Vec3 const forward = math::vectorTimesMatrix({0, 0, 1}, hero().rotation);
  math::Vec3 moved{};
  for (std::size_t axis = 0; axis < 3; ++axis) moved[axis] = hero().position[axis] - origin[axis];
  float const distance = moved[0] * forward[0] + moved[1] * forward[1] + moved[2] * forward[2];
  EXPECT_NEAR(std::fmod(distance, WalkGraph::kStride), 0.0f, 1e-3f) << distance;
  EXPECT_GE(distance, WalkGraph::kStride * (WalkGraph::kWalkFrames - 1));
  for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(moved[axis], distance * forward[axis], 1e-3f) << axis;
  EXPECT_EQ(persos.modelPosition(0), hero().position);

  // The hop passes through its transit move into the landing at its link
  // frame, without moving the character, and lands back in the stand.
  hold(0, 1);
  math::Vec3 const beforeHop = hero().position;
  hold(WalkGraph::kHopInput, 1);
  EXPECT_EQ(control.current.move, WalkGraph::kLand);
  EXPECT_EQ(control.frame, WalkGraph::kLandFrame + 1.0f);
  EXPECT_EQ(hero().animator->current, &file.banks[2]);
  hold(0, static_cast<int>(WalkGraph::kLandFrames + WalkGraph::kBackFrames) + 2);
  EXPECT_EQ(control.current.move, WalkGraph::kStand);
  EXPECT_EQ(hero().position, beforeHop);

  EXPECT_EQ(visited, (std::vector<int>{WalkGraph::kStand, WalkGraph::kWalk, WalkGraph::kBack, WalkGraph::kStand,
                                       WalkGraph::kLand, WalkGraph::kBack, WalkGraph::kStand}));

  // The stand's pose reaches the character's nodes.
  persos.applyPoses();
  SceneNodeTree const& tree = graph.entry(0).tree;
  formats::AnimBank::Track const* head = file.banks[0].findTrack(3);
  ASSERT_NE(head, nullptr);
  int const key = static_cast<int>(control.frame) - 1;  // the cursor is one step ahead of the frame shown
  EXPECT_EQ(tree.node(hero().bodyPartNodes[PersoSystem::kHeadPart]).rotation,
            math::quaternionToMatrix(head->rotations[static_cast<std::size_t>(key)]));
}

}  // namespace
}  // namespace zalvern::game
