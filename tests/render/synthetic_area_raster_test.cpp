// The raster list of the synthetic game's first area as the scene runtime
// loads it: the decor's panels and the placed character, in one bucket.

#include <gtest/gtest.h>

#include "render/scene_raster_list.h"
#include "tests/game/characters/character_scene_fixture.h"

namespace zalvern::render {
namespace {

using zalvern::testing::SyntheticGame;

TEST(SyntheticAreaRaster, DecorAndPlacedCharacterOfTheLoadedSlot) {
  game::CharacterScene scene;
  auto loaded = scene.load(0, SyntheticGame::kArea);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  game::SceneGraph::Entry& entry = scene.graph.entry(0);
  ASSERT_TRUE(entry.decorLoaded);
  game::Perso const& hero = *scene.persos.perso(0);
  ASSERT_EQ(hero.state, game::Perso::kPlaced);

  SceneView view;
  // Far enough back to see the decor near the origin and the character.
  view.eye = {400, -200, -1500};
  view.target = {400, -200, 0};
  view.viewportWidth = 640;
  view.viewportHeight = 480;
  view.fov = 60;
  view.near = 2;
  view.fogStart = 5000.0f;
  view.fogEnd = 7480.315f;
  view.far = 7874.0156f;
  RasterEnvironment environment;
  environment.minColour = 0x202020;
  SceneRasterList list(view, environment);
  MaterialsProvider const untextured = [](formats::ThreeDoModel const&) { return ModelMaterials{}; };
  list.submitTree(entry.tree, 0, untextured, -1);

  // The decor's three panels (two rooms and the shared node) and the
  // character's hip triangle.
  EXPECT_EQ(list.stats().nodesDrawn, 4u);
  EXPECT_EQ(list.stats().triangles, 7u);
  int heroRoots = 0;
  for (auto const& root : list.roots()) {
    if (root.node != hero.rootNode) continue;
    ++heroRoots;
    EXPECT_EQ(root.drawn, 1);
  }
  EXPECT_EQ(heroRoots, 1);
  int fromHero = 0;
  for (auto const& t : list.triangles()) fromHero += t.sourceNode == hero.rootNode ? 1 : 0;
  EXPECT_EQ(fromHero, 1);

  auto const buckets = list.buildDrawList(view, DrawListSettings{});
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].key, kWhitePage | SceneRasterList::kKeyNoFog);
  EXPECT_EQ(buckets[0].vertices.size(), 21u);
  for (auto const& v : buckets[0].vertices) {
    EXPECT_GE(v.x, 0.0f);
    EXPECT_LE(v.x, 640.0f);
    EXPECT_GE(v.y, 0.0f);
    EXPECT_LE(v.y, 480.0f);
  }
}

}  // namespace
}  // namespace zalvern::render
