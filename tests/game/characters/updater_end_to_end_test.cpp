// The synthetic character driven through the character updater: its control
// is installed over the synthetic control file, its input masks come from the
// host step by step, the walk moves it by the animation's root motion and the
// physics drops it onto a synthetic floor.

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "formats/ctl_file.h"
#include "formats/three_do_model.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/collision_fixture.h"
#include "tests/game/characters/recording_character_host.h"
#include "tests/support/pose_fixture.h"
#include "tests/support/record_store.h"
#include "tests/support/synthetic_game.h"

namespace zalvern::game {
namespace {

using testing::rectangle;

struct ScriptedInput : RecordingCharacterHost {
  uint32_t nextInputMask() override {
    uint32_t mask = step < masks.size() ? masks[step] : 0;
    if (step >= masks.size() && repeatLast && !masks.empty()) mask = masks.back();
    ++step;
    return mask;
  }
  std::vector<uint32_t> masks;
  std::size_t step = 0;
  bool repeatLast = false;  // past the end the last mask stays held
};

// The synthetic character on a wide floor under the updater and physics.
struct UpdaterEndToEnd : ::testing::Test {
  void SetUp() override {
    auto modelBytes = zalvern::testing::writeThreeDo(zalvern::testing::characterFixture());
    auto model = formats::parseThreeDoModel(modelBytes.data());
    ASSERT_TRUE(model.ok()) << model.error();
    trees.trees = {decor.get()};
    updater.physics = &physics;
    updater.player.player = &hero;
    hero.state = Perso::kLoaded;
    persos.activate(0);
    hero.state = Perso::kPlaced;
    hero.model = std::make_shared<formats::ThreeDoModel>(std::move(model).value());
    hero.animator = std::make_unique<CharacterAnimator>(hero.model.get());
    hero.controlMode = Perso::kModeControlFile;
    hero.gravity = PersoSystem::kCharacterGravity;
    hero.boundsMinY = zalvern::testing::SyntheticGame::kHipHeight - 42;
    hero.boundsMaxY = zalvern::testing::SyntheticGame::kHipHeight;
  }
  void step() {
    updater.globals.dt = 1.0f;
    updater.update();
  }

  std::unique_ptr<SceneNodeTree> decor = testing::placeDecor(
      {{{0, 0, 0}, 0, {rectangle({-2000, 0, -2000}, {2000, 0, 2000}, {0, -1, 0})}}}, SceneNodeTree::kIdentity);
  CollisionTreeList trees;
  ScriptedInput host;
  PersoSystem persos;
  CharacterUpdater updater{persos, host};
  SceneGraph graph;
  CharacterPhysics physics{&updater, &graph, &trees};
  Perso& hero = *persos.perso(0);
};

TEST_F(UpdaterEndToEnd, TheSyntheticCharacterWalksAndLandsThroughTheUpdater) {
  auto ctl = formats::parseCtlFile(zalvern::testing::characterControlFile());
  ASSERT_TRUE(ctl.ok()) << ctl.error();
  // The forward action held all the way: the control file walks only then.
  host.masks = {zalvern::testing::SyntheticGame::kForwardInput};
  host.repeatLast = true;
  hero.position = {0, -200, 0};
  hero.lastValidPosition = hero.position;
  ASSERT_TRUE(updater.installControl(0, std::make_shared<formats::CtlFile const>(std::move(ctl).value()), true));

  bool fell = false;
  int steps = 0;
  for (; steps < 100; ++steps) {
    step();
    fell = fell || hero.fallState != 0;
    if (fell && hero.fallState == 0) break;
  }
  ASSERT_TRUE(fell);
  ASSERT_LT(steps, 100);
  EXPECT_NEAR(hero.position[1], -zalvern::testing::SyntheticGame::kHipHeight, 1e-3);  // standing on the floor
  EXPECT_GT(host.step, 0u);                 // the walk read the scripted masks
  // The root motion carried it along x.
  EXPECT_GT(hero.position[0], 1.0f);
  EXPECT_TRUE(physics.errors.empty());
  EXPECT_TRUE(host.messages.empty()) << host.messages.entries().front();
}

// The forward action held from the first step after the control starts: a
// 16-frame walk whose translation keys each move 2 units moves the character
// 2 units every step, in the step that enters the walk as in those that wrap
// its loop, whether moves end on their last frame exactly or just after it.
TEST_F(UpdaterEndToEnd, TheWalkMovesTwoUnitsAStepAcrossItsLoops) {
  auto ctl = formats::parseCtlFile(zalvern::testing::characterControlFile(true, 16));
  ASSERT_TRUE(ctl.ok()) << ctl.error();
  auto const file = std::make_shared<formats::CtlFile const>(std::move(ctl).value());
  host.masks = {zalvern::testing::SyntheticGame::kForwardInput};
  host.repeatLast = true;
  for (bool exactEnd : {true, false}) {
    for (int steps : {1, 15, 16, 17, 160}) {
      SCOPED_TRACE(::testing::Message() << (exactEnd ? "exact ends, " : "ends after the last frame, ") << steps
                                        << " steps");
      updater.exactFrameEnd = exactEnd;
      hero.position = {0, -zalvern::testing::SyntheticGame::kHipHeight, 0};  // standing on the floor
      hero.lastValidPosition = hero.position;
      ASSERT_TRUE(updater.installControl(0, file, true));
      for (int i = 0; i < steps; ++i) step();
      EXPECT_NEAR(hero.position[0], 2.0f * static_cast<float>(steps), 1e-3);
      EXPECT_NEAR(hero.position[2], 0.0f, 1e-3);
      EXPECT_NEAR(hero.position[1], -zalvern::testing::SyntheticGame::kHipHeight, 1e-3);
    }
  }
  EXPECT_TRUE(physics.errors.empty());
}

// A start group whose standing entry move offers a walk for input 1; the
// walk plays its four frames and leads back to the stand.
std::shared_ptr<formats::CtlFile const> steeredFile() {
  auto synthetic = formats::parseCtlFile(zalvern::testing::characterControlFile());
  EXPECT_TRUE(synthetic.ok()) << synthetic.error();
  auto store = std::make_shared<zalvern::testing::RecordStore>();
  auto file = std::make_shared<formats::CtlFile>();
  file->storage = store;
  // The stand: four frames of the root held still.
  std::vector<formats::AnimTrackKeys> still = zalvern::testing::turningTracks(4, {1}, 0.0);
  for (auto& track : still) {
    for (auto& rotation : track.rotations) rotation = track.rotations.front();
    for (auto& translation : track.translations) translation = {0.0f, 0.0f, 0.0f};
  }
  file->banks.push_back(formats::makeAnimBank(4, std::move(still)));
  // The synthetic walk's bank: its root moves along x.
  if (synthetic.ok()) {
    formats::CtlFile const& source = synthetic.value();
    formats::CtlRef const entry = source.startMove(source.startGroupIndex());
    EXPECT_TRUE(entry.valid());
    if (entry.valid()) {
      auto const& moves = source.groups[static_cast<size_t>(entry.group)].moves;
      auto const walks = moves[static_cast<size_t>(entry.move)].children;
      EXPECT_FALSE(walks.empty());
      if (!walks.empty() && walks[0] < moves.size()) {
        file->banks.push_back(source.banks.at(static_cast<size_t>(moves[walks[0]].bankIndex)));
      }
    }
  }
  formats::CtlFile::Group group;
  group.id = 100;
  group.flags = 1;
  formats::CtlFile::Move stand;
  // The entry, driven by input; entering it forgets the inputs queued
  // meanwhile, so that only the input still held starts the next walk.
  stand.flags = 0x20 | 0x400 | 0x1000000;
  stand.bankIndex = 0;
  stand.children = store->keep<uint32_t>({1});
  stand.link = {0, 0};
  formats::CtlFile::Move walk;
  walk.flags = 0x1;  // chained: at its end it follows its link
  walk.word1 = 0x1;  // input 1
  walk.bankIndex = 1;
  walk.link = {0, 0};
  walk.words3to6[3] = std::bit_cast<uint32_t>(4.0f);  // the link at the last frame
  group.moves = store->keep(std::vector{stand, walk});
  file->groups.push_back(std::move(group));
  return file;
}

TEST_F(UpdaterEndToEnd, InputSteersTheCharacterThroughItsMoveGraph) {
  hero.position = {0, -zalvern::testing::SyntheticGame::kHipHeight, 0};  // standing on the floor
  hero.lastValidPosition = hero.position;
  ASSERT_TRUE(updater.installControl(0, steeredFile(), true));
  ASSERT_TRUE(hero.control);
  host.repeatLast = true;

  // Without input the character stands.
  host.masks = {0};
  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(hero.control->current.move, 0);
  EXPECT_NEAR(hero.position[0], 0.0f, 1e-3);

  // Input 1 held: it walks along x.
  host.masks = {0x1};
  host.step = 0;
  bool walked = false;
  for (int i = 0; i < 8; ++i) {
    step();
    walked = walked || hero.control->current.move == 1;
  }
  EXPECT_TRUE(walked);
  float const afterWalk = hero.position[0];
  EXPECT_GT(afterWalk, 4.0f);

  // Released: back to the stand, where it stays.
  host.masks = {0};
  host.step = 0;
  for (int i = 0; i < 8; ++i) step();
  EXPECT_EQ(hero.control->current.move, 0);
  float const stopped = hero.position[0];
  for (int i = 0; i < 4; ++i) step();
  EXPECT_NEAR(hero.position[0], stopped, 1e-3);
  EXPECT_NEAR(hero.position[1], -zalvern::testing::SyntheticGame::kHipHeight, 1e-3);
  EXPECT_TRUE(physics.errors.empty());
  EXPECT_TRUE(host.messages.empty()) << host.messages.entries().front();
}

}  // namespace
}  // namespace zalvern::game
