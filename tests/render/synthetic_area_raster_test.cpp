#include <gtest/gtest.h>

#include "render/scene_raster_list.h"
#include "tests/game/scene/synthetic_area_fixture.h"

namespace zalvern::render {
namespace {

TEST(SyntheticAreaRaster, DecorOfTheLoadedSlot) {
  game::SyntheticArea area;
  auto loaded = area.load(0, testing::SyntheticGame::kArea);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  game::SceneGraph::Entry& entry = area.graph.entry(0);
  ASSERT_TRUE(entry.decorLoaded);

  SceneView view;
  view.eye = {1, 1, -50};
  view.target = {1, 1, 0};
  view.viewportWidth = 640;
  view.viewportHeight = 480;
  view.fov = 60;
  view.near = 2;
  view.fogStart = 1968.5039f;
  view.fogEnd = 7480.315f;
  view.far = 7874.0156f;
  RasterEnvironment environment;
  environment.minColour = 0x202020;
  SceneRasterList list(view, environment);
  MaterialsProvider const untextured = [](formats::ThreeDoModel const&) { return ModelMaterials{}; };
  list.submitTree(entry.tree, 0, untextured, -1);

  // The decor's three panels: two rooms and the shared node.
  // Two roots: the placed object and the decor, neither with vertices of its own.
  ASSERT_EQ(list.roots().size(), 2u);
  EXPECT_EQ(entry.tree.node(list.roots()[0].node).name, "key");
  EXPECT_EQ(entry.tree.node(list.roots()[1].node).name, "decor0");
  EXPECT_EQ(list.roots()[1].drawn, 0);
  EXPECT_EQ(list.stats().nodesDrawn, 3u);
  EXPECT_EQ(list.stats().triangles, 6u);
  auto const buckets = list.buildDrawList(view, DrawListSettings{});
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0].key, kWhitePage | SceneRasterList::kKeyNoFog);
  EXPECT_EQ(buckets[0].vertices.size(), 18u);
  for (auto const& v : buckets[0].vertices) {
    EXPECT_EQ(v.colour, 0xFF808080u);
    EXPECT_GE(v.x, 0.0f);
    EXPECT_LE(v.x, 640.0f);
  }
}

}  // namespace
}  // namespace zalvern::render
