// The raster list of the synthetic game's first area as the scene runtime
// loads it: the decor's room and panels and the placed character, in one
// bucket.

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

  // The room's floor and wall, the decor's three panels (two rooms and the
  // shared node), and the character's legs, torso and head. Seen from above
  // the floor, far down -z and from the low-x side of the character: the
  // floor's top (the wall turns its back), the panels' fronts, and three faces
  // of each of the character's boxes (low x, low z, and its underside, the
  // eye being below the character's raised placement).
  EXPECT_EQ(list.stats().nodesDrawn, 8u);
  EXPECT_EQ(list.stats().triangles, 2u + 6u + 3u * 6u);
  int heroRoots = 0;
  for (auto const& root : list.roots()) {
    if (root.node != hero.rootNode) continue;
    ++heroRoots;
    EXPECT_EQ(root.drawn, 1);
  }
  EXPECT_EQ(heroRoots, 1);
  int fromHero = 0;
  for (auto const& t : list.triangles()) fromHero += t.sourceNode == hero.rootNode ? 1 : 0;
  EXPECT_EQ(fromHero, 6) << "three faces of the legs";

  auto const buckets = list.buildDrawList(view, DrawListSettings{});
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].key, kWhitePage | SceneRasterList::kKeyNoFog);
  EXPECT_EQ(buckets[0].vertices.size(), 3u * list.stats().triangles);
  for (auto const& v : buckets[0].vertices) {
    EXPECT_GE(v.x, 0.0f);
    EXPECT_LE(v.x, 640.0f);
    EXPECT_GE(v.y, 0.0f);
    EXPECT_LE(v.y, 480.0f);
  }
}

}  // namespace
}  // namespace zalvern::render
