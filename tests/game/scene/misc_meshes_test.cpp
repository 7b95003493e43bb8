/*
 * Checks a mesh slot that keeps one named model and hangs it on a scene node. The tests fill an
 * in-memory source, load through the slot and read back its tree, root and placement. A load has
 * to come before place, which is ignored on an empty slot. The source's load counts show when the
 * slot did without it.
 */
#include "game/scene/misc_meshes.h"

#include <gtest/gtest.h>

#include <map>

namespace zalvern::game {
namespace {

// A misc-mesh source of models built in memory that counts its loads.
struct CountingMiscSource : MiscMeshSource {
  Result<ModelPtr> load(std::string const& name) override {
    // Counted before the lookup, so a request for a missing name counts as well.
    ++loads[name];
    auto found = models.find(name);
    if (found == models.end()) return Failure{name + ": missing"};
    return found->second;
  }
  std::map<std::string, ModelPtr> models;
  std::map<std::string, int> loads;
};

// A root with one child, so that the scale can be checked below the root too.
ModelPtr skyModel(float y) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  formats::ThreeDoModel::Node root;
  root.name = "sky";
  root.flags = 0x3001;
  root.position = {1, y, 2};
  root.child = 1;
  formats::ThreeDoModel::Node dome;
  dome.name = "dome";
  dome.parent = 0;
  model->nodes = {root, dome};
  model->topNode = 0;
  return model;
}

TEST(MiscMeshSlot, LoadScalesLowersAndMarksTheSky) {
  CountingMiscSource source;
  source.models["SKY.3DO"] = skyModel(100.0f);
  MiscMeshSlot sky;
  ASSERT_TRUE(sky.load(source, "SKY.3DO"));
  EXPECT_EQ(sky.root(), 0);
  EXPECT_EQ(sky.attached(), MiscMeshSlot::kNothingPlaced);
  auto const& root = sky.tree().node(0);
  EXPECT_EQ(root.position[1], 100.0f - 2250.0f);
  // 0x3001 loses the bits 0x3000 and gains 0x30000; bit 0x1 stays.
  EXPECT_EQ(root.flags, 0x30001u);
  for (int n : {0, 1}) EXPECT_EQ(sky.tree().node(n).scale, (std::array<float, 3>{12.5f, 12.5f, 12.5f})) << n;
}

TEST(MiscMeshSlot, TheSameNameKeepsTreeAndPlacement) {
  CountingMiscSource source;
  source.models["SKY.3DO"] = skyModel(0.0f);
  MiscMeshSlot sky;
  ASSERT_TRUE(sky.load(source, "SKY.3DO"));
  sky.place({5, 0, 6}, true, 7);
  // The repeated name succeeds without asking the source, so the count stays at 1 and the
  // placement on 7 survives.
  ASSERT_TRUE(sky.load(source, "SKY.3DO"));
  EXPECT_EQ(source.loads["SKY.3DO"], 1);
  EXPECT_EQ(sky.attached(), 7);
}

TEST(MiscMeshSlot, AFailedLoadLeavesTheSlotEmpty) {
  CountingMiscSource source;
  source.models["SKY.3DO"] = skyModel(0.0f);
  source.models["EMPTY.3DO"] = std::make_shared<formats::ThreeDoModel>();
  MiscMeshSlot sky;
  ASSERT_TRUE(sky.load(source, "SKY.3DO"));
  EXPECT_FALSE(sky.load(source, "NONE.3DO"));
  EXPECT_EQ(sky.root(), -1);
  EXPECT_TRUE(sky.name().empty());
  // The source does deliver this model, but it has no nodes, so the load fails as it does for a
  // missing name.
  EXPECT_FALSE(sky.load(source, "EMPTY.3DO"));
  EXPECT_EQ(sky.root(), -1);
  EXPECT_EQ(sky.attached(), MiscMeshSlot::kNothingPlaced);
}

TEST(MiscMeshSlot, PlaceHangsHidesOrIgnores) {
  CountingMiscSource source;
  source.models["SKY.3DO"] = skyModel(0.0f);
  MiscMeshSlot empty;
  empty.place({1, 2, 3}, false, 4);
  EXPECT_EQ(empty.attached(), MiscMeshSlot::kNothingPlaced);

  MiscMeshSlot sky;
  ASSERT_TRUE(sky.load(source, "SKY.3DO"));
  sky.place({1, 2, 3}, false, 4);  // detached even though never linked elsewhere
  EXPECT_EQ(sky.attached(), MiscMeshSlot::kHidden);
  EXPECT_EQ(sky.tree().groupRoot(0), -1);
  EXPECT_EQ(sky.tree().node(0).group, -1);

  // Asking to show it with node -1 gives nothing to hang it on, so the slot stays hidden.
  sky.place({9, 9, 9}, true, -1);
  EXPECT_EQ(sky.attached(), MiscMeshSlot::kHidden);

  sky.place({30, 40, 50}, true, 7);
  EXPECT_EQ(sky.attached(), 7);
  EXPECT_EQ(sky.tree().groupRoot(0), 0);
  // Only x and z come from the call: the 40 is dropped and y stays at 0 - 2250 from the load.
  EXPECT_EQ(sky.tree().node(0).position, (std::array<float, 3>{30, -2250, 50}));

  sky.clear();
  EXPECT_EQ(sky.root(), -1);
  EXPECT_EQ(sky.attached(), MiscMeshSlot::kNothingPlaced);
}

}  // namespace
}  // namespace zalvern::game
