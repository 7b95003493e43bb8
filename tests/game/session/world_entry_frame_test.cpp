// The world entry frame of the synthetic game's first area, loaded into a
// scene slot as the session loads it.

#include "game/session/world_entry_frame.h"

#include <gtest/gtest.h>

#include "tests/game/characters/character_scene_fixture.h"
#include "tests/render/bucket_fixture.h"

namespace zalvern::render {
namespace {

using zalvern::testing::SyntheticGame;

// Holds the scene and all inputs of a build, so a test changes one input and builds again. The
// sources point into scene_, which is declared first and therefore outlives them.
class WorldEntryFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests can rely on loaded decor
    // and a placed character in slot 0.
    auto loaded = scene_.load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_TRUE(scene_.graph.entry(0).decorLoaded);
    hero_ = scene_.persos.perso(0);
    ASSERT_EQ(hero_->state, game::Perso::kPlaced);
    sources_.sceneGraph = &scene_.graph;
    sources_.persos = &scene_.persos;
    // Distances are scaled by about 39.37 units: 100 gives the far plane of 3937.0078 expected
    // below, and the fog starts at a quarter of that, 984.25195.
    area_.fogDistance = 100;
    area_.ambientColours = {0x102030, 0x102030, 0x102030, 0x102030};
    view_.eye = {400, -200, -1500};
    view_.target = {400, -200, 0};
    view_.viewportWidth = 640;
    view_.viewportHeight = 480;
    view_.fov = 60;
    settings_.width = 640;
  }

  // Returns a frame built without a kept workspace, which also makes it the reference for the test
  // of repeated builds.
  WorldEntryFrame build(int slot = 0) {
    return buildWorldEntryFrame(sources_, slot, area_, view_, settings_, EnvironmentAnimation{}, untextured_);
  }

  game::CharacterScene scene_;
  game::Perso* hero_ = nullptr;
  WorldEntrySources sources_;
  formats::Area area_;
  SceneView view_;
  DrawListSettings settings_;
  MaterialsProvider untextured_ = [](formats::ThreeDoModel const&) { return ModelMaterials{}; };
};

TEST_F(WorldEntryFrameTest, ShownSlotDrawsDecorAndCharacter) {
  // Cleared first, so the 1 expected at the end can come only from this build.
  hero_->drawnInView = 0;
  WorldEntryFrame const frame = build();
  ASSERT_TRUE(frame.valid);
  EXPECT_EQ(frame.ambient, 0x102030u);
  EXPECT_FLOAT_EQ(frame.view.far, 3937.0078f);
  EXPECT_FLOAT_EQ(frame.view.fogStart, 984.25195f);
  EXPECT_FLOAT_EQ(frame.view.fov, 60.0f);
  // The floor's top, the fronts of the three decor panels, and three faces
  // of each of the character's three boxes; all between the fog's start and
  // end, so in one bucket.
  EXPECT_EQ(frame.stats.triangles, 2u + 6u + 3u * 6u);
  ASSERT_EQ(frame.buckets.size(), 1u);
  EXPECT_EQ(frame.buckets[0].vertices.size(), 3u * frame.stats.triangles);
  EXPECT_EQ(hero_->drawnInView, 1) << "the character's drawn flag follows its root";
}

// Each cause is tried on its own: slots other than the loaded one, then the loaded slot hidden,
// then no scene graph at all. The graph pointer is removed last because the earlier checks need
// it.
TEST_F(WorldEntryFrameTest, EmptyOrHiddenSlotGivesAnInvalidFrame) {
  EXPECT_FALSE(build(1).valid);
  EXPECT_FALSE(build(5).valid);
  scene_.graph.entry(0).state = game::SceneGraph::kHidden;
  WorldEntryFrame const hidden = build();
  EXPECT_FALSE(hidden.valid);
  EXPECT_TRUE(hidden.buckets.empty());
  sources_.sceneGraph = nullptr;
  EXPECT_FALSE(build().valid);
}

TEST_F(WorldEntryFrameTest, UnderwaterCameraWinsOverTheArea) {
  sources_.cameraUnderwater = true;
  WorldEntryFrame const frame = build();
  ASSERT_TRUE(frame.valid);
  // The area's 0x102030 and its distance of 100 are both set aside. The far plane is 15 x 39.37 =
  // 590.55, with the fog starting at a quarter of it and ending at 95 percent, 561.02.
  EXPECT_EQ(frame.ambient, 0x405028u);
  EXPECT_FLOAT_EQ(frame.view.far, 590.5512f);
  EXPECT_FLOAT_EQ(frame.view.fogStart, 147.6378f);
  EXPECT_FLOAT_EQ(frame.view.fogEnd, 561.0236f);
}

TEST_F(WorldEntryFrameTest, PlayerBeyondTheClassicViewIsNotDrawn) {
  // The flag concerns the controlled character, so the hero has to be activated before it can have
  // an effect.
  scene_.persos.activate(0);
  ASSERT_EQ(scene_.persos.controlled(), hero_);
  sources_.playerBeyondClassicView = true;
  WorldEntryFrame const frame = build();
  ASSERT_TRUE(frame.valid);
  // The full frame has 26 triangles; the 18 of the character's boxes are gone and 8 remain.
  EXPECT_EQ(frame.stats.triangles, 2u + 6u) << "the room and the panels alone";
  EXPECT_EQ(hero_->drawnInView, 0);
}

// Builds a chain of three nodes, 0 over 1 over 2, and places its middle part, which has both a
// parent to lose and a child to leave behind.
TEST(ProjectileNodeTreeTest, ModelsAndPartsArePlacedOnceAndPosedEachTime) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  model->nodes.resize(3);
  model->nodes[0].child = 1;
  model->nodes[1].parent = 0;
  model->nodes[1].child = 2;
  model->nodes[2].parent = 1;
  model->topNode = 0;
  ProjectileNodeTree projectiles;
  game::Shooter::Projectile shot;
  EXPECT_EQ(projectiles.place(shot).first, -1) << "no model";
  shot.model = model;
  // The model has nodes 0 to 2, so 3 is the first index past the end.
  shot.node = 3;
  EXPECT_EQ(projectiles.place(shot).first, -1) << "no such part";
  shot.node = 1;
  shot.position = {1, 2, 3};
  shot.flags = 0x4;
  shot.drawScale = {2, 2, 2};
  auto const [group, node] = projectiles.place(shot);
  ASSERT_GE(group, 0);
  game::SceneNodeTree& tree = projectiles.tree();
  EXPECT_EQ(tree.groupRoot(group), node) << "the part is a root of its group";
  EXPECT_EQ(tree.node(node).parent, -1);
  EXPECT_EQ(tree.node(node).firstChild, -1) << "its children are detached";
  // The shot's own flag 0x4 is kept and 0x80000 is added to it.
  EXPECT_EQ(tree.node(node).flags, 0x80004u);
  EXPECT_EQ(tree.node(node).position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(tree.node(node).scale, (std::array<float, 3>{2, 2, 2}));
  // Placing the same model and part again must return the same pair and add no nodes, while the
  // new position still reaches the node.
  int const nodes = tree.nodeCount();
  shot.position = {4, 5, 6};
  EXPECT_EQ(projectiles.place(shot), std::make_pair(group, node));
  EXPECT_EQ(tree.nodeCount(), nodes) << "the model is added once";
  EXPECT_EQ(tree.node(node).position, (std::array<float, 3>{4, 5, 6}));
}


// The frame driver keeps a workspace and a frame between frames: each build
// gives what a fresh one gives, and a slot drawn again after an invalid frame
// refills the memory of its first build.
TEST_F(WorldEntryFrameTest, AFrameBuiltAgainInItsWorkspaceKeepsItsMemory) {
  WorldEntryWorkspace workspace;
  WorldEntryFrame frame;
  auto buildKept = [&](int slot) {
    buildWorldEntryFrame(workspace, frame, sources_, slot, area_, view_, settings_, EnvironmentAnimation{},
                         untextured_);
  };
  auto expectFresh = [&] {
    WorldEntryFrame const fresh = build();
    EXPECT_EQ(frame.valid, fresh.valid);
    EXPECT_EQ(frame.ambient, fresh.ambient);
    EXPECT_FLOAT_EQ(frame.view.far, fresh.view.far);
    EXPECT_EQ(frame.stats.triangles, fresh.stats.triangles);
    EXPECT_EQ(frame.stats.objectsDrawn, fresh.stats.objectsDrawn);
    testing::expectSameBuckets(frame.buckets, fresh.buckets);
  };
  buildKept(0);
  ASSERT_TRUE(frame.valid);
  expectFresh();
  // The addresses of the vertex arrays are kept, not their contents: finding the same addresses
  // later shows that the memory was reused.
  std::vector<DrawVertex const*> const arrays = testing::vertexArraysOf(frame.buckets);

  // An invalid build has to empty the frame, or the last slot's triangles would still be drawn,
  // but the arrays must stay available for the next valid build.
  buildKept(1);
  EXPECT_FALSE(frame.valid);
  EXPECT_TRUE(frame.buckets.empty());
  EXPECT_EQ(frame.stats.triangles, 0u);
  buildKept(0);
  EXPECT_EQ(testing::vertexArraysOf(frame.buckets), arrays);
  expectFresh();

  // Another view and the fog of another area start from nothing of the last frame.
  view_.eye = {300, -250, -900};
  // The eye and the fog change together, so any value left over from the previous build would
  // differ from the fresh frame.
  area_.fogDistance = 0;
  buildKept(0);
  expectFresh();
}

}  // namespace
}  // namespace zalvern::render
