// The synthetic game folder's area loaded end to end through the real
// sources, then its object carried, dropped and taken.

#include <gtest/gtest.h>

#include "tests/game/scene/synthetic_area_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// Runs one loaded area through scene slots, scene graph and object table, which all come from the
// shared fixture base and must agree with one another. Setup loads the area into scene slot 0 and
// checks that the key took object slot 0, so the tests below can use index 0 for both. From there
// they load a neighbour beside it, let a hand-built character carry and drop the key, move the key
// into an inventory list, or unload and reload the area under other placement bits or a full id
// table.
struct SyntheticAreaTest : ::testing::Test, SyntheticArea {
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a half-loaded
    // area.
    auto loaded = load(0, SyntheticGame::kArea);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(slots.objectIdOfSlot(0), SyntheticGame::kObjectId);
  }
  // Where the area record places the key, in world units.
  std::array<float, 3> placed() const {
    auto const& p = slots.findPlacement(SyntheticGame::kArea, SyntheticGame::kObjectId)->position;
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  }
  // A character standing in entry 0 with a hand node.
  ObjectCarrier character() {
    SceneNodeTree& tree = graph.entry(0).tree;
    ObjectCarrier perso;
    perso.sceneEntry = 0;
    perso.rootNode = tree.addNode("body", -1);
    perso.handNode = tree.addNode("hand", perso.rootNode);
    std::array<float, 3> const key = placed();
    // Standing 10 units short of the key along z gives the nearest-object search its expected
    // distance of 10. The hand's y of -10 shows up again in the muzzle position once the key is
    // carried.
    tree.setPosition(perso.rootNode, {key[0], 0, key[2] - 10});
    tree.setPosition(perso.handNode, {key[0], -10, key[2] - 10});
    tree.updateTransforms();
    return perso;
  }
};

TEST_F(SyntheticAreaTest, TheAreaLoadsEndToEnd) {
  // Step 0 means that no load is still under way.
  EXPECT_EQ(slots.loadStep(), 0);
  EXPECT_EQ(slots.slot(0).sceneId, SyntheticGame::kScene);
  EXPECT_NE(slots.areaContext(0), nullptr);
  EXPECT_NE(slots.sceneContext(0), nullptr);
  ASSERT_TRUE(slots.findZone(SyntheticGame::kZoneTag).has_value());
  ASSERT_TRUE(slots.findCamera(SyntheticGame::kCameraId).has_value());
  ASSERT_TRUE(slots.startScript(SyntheticGame::kScriptKind, 0, 0).ok());

  SceneGraph::Entry const& entry = graph.entry(0);
  EXPECT_EQ(entry.areaId, SyntheticGame::kArea);
  EXPECT_TRUE(entry.decorLoaded);
  EXPECT_TRUE(entry.scriptedScenePresent);
  EXPECT_EQ(entry.scriptedScene.objects.size(), 2u);  // the door and the room's turn
  EXPECT_GE(entry.tree.find(SyntheticGame::kSharedNode, 0), 0);
  EXPECT_EQ(graph.sky().name(), "SKY.3DO");
  EXPECT_EQ(graph.shownAreas(), std::vector<int>{SyntheticGame::kArea});
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(graph.warnings().empty()) << graph.warnings().front();

  // The object: placed from the scenario bits, in the scene, posed.
  SceneObjects::Slot const& key = objects.slot(0);
  EXPECT_EQ(key.state, SceneObjects::kInScene);
  EXPECT_EQ(key.carried, SceneObjects::kTakeable);
  EXPECT_EQ(slots.findPlacement(SyntheticGame::kArea, SyntheticGame::kObjectId)->slot, 0);
  EXPECT_EQ(objects.objectPosition(0), placed());
  EXPECT_EQ(entry.tree.node(key.node).group, 0);
  EXPECT_TRUE(entry.tree.node(key.node).render);
  // Fatal, because the next check uses this value as a node index.
  ASSERT_GE(key.fireNode, 0);
  EXPECT_EQ(entry.tree.node(key.fireNode).group, -1);  // the muzzle waits detached
  EXPECT_TRUE(objects.warnings().empty());
}

TEST_F(SyntheticAreaTest, TheNeighbourSharesTheDoorNode) {
  // The first area stays in slot 0, so both areas are loaded at once and the node they have in
  // common can be flagged in the neighbour's tree.
  ASSERT_TRUE(load(1, SyntheticGame::kNeighbourArea).ok());
  SceneNodeTree const& neighbour = graph.entry(1).tree;
  int const shared = neighbour.find(SyntheticGame::kSharedNode, 0);
  ASSERT_GE(shared, 0);
  EXPECT_TRUE(neighbour.node(shared).flags & SceneNodeTree::kFlagSharedWithShownArea);

  // The neighbour replaced by the first area's slot going: its flag goes too.
  slots.unloadSlot(0);
  // Unloading slot 0 has to reach into entry 1, which stays loaded; the tree reference and node
  // index taken above are therefore still good.
  EXPECT_FALSE(neighbour.node(shared).flags & SceneNodeTree::kFlagSharedWithShownArea);
  EXPECT_EQ(slots.objectIdOfSlot(0), -1);
  EXPECT_EQ(objects.slot(0).state, SceneObjects::kFree);
  EXPECT_EQ(graph.sky().root(), -1);
}

TEST_F(SyntheticAreaTest, CarryFireAndDrop) {
  ObjectCarrier perso = character();
  double q = 0;
  // Neither start value is a possible answer (-1 stands for no object), so the checks show that
  // the search wrote both.
  int nearest = -2;
  float distance = -1;
  objects.findNearestObject(perso, nearest, distance, q, -1);
  EXPECT_EQ(nearest, 0);
  EXPECT_FLOAT_EQ(distance, 10.0f);
  // The slot and distance found before, 0 and 10, go back in as the starting point of this search.
  objects.findNearestObject(perso, nearest, distance, q, -1);  // nothing farther: the nearest again
  EXPECT_EQ(nearest, 0);
  EXPECT_FLOAT_EQ(distance, 10.0f);

  objects.attachToCharacter(perso, 0);
  EXPECT_EQ(perso.carriedObject, 0);
  EXPECT_EQ(objects.carriedObjectName(perso), "key");
  SceneNodeTree& tree = graph.entry(0).tree;
  EXPECT_EQ(tree.node(objects.slot(0).node).parent, perso.handNode);
  EXPECT_FALSE(tree.node(objects.slot(0).node).extraRotationSet);
  objects.findNearestObject(perso, nearest, distance, q, -1);
  EXPECT_EQ(nearest, -1);  // a carried object is not offered

  std::array<float, 3> muzzle{};
  ASSERT_TRUE(objects.attachFireNode(perso, muzzle));
  // The key now follows the hand at z - 10, and its muzzle lies 5 further along z, hence z - 5 at
  // the hand's height of -10.
  EXPECT_EQ(muzzle, (std::array<float, 3>{placed()[0], -10, placed()[2] - 5}));
  objects.detachFireNode(perso);
  EXPECT_EQ(tree.node(objects.slot(0).fireNode).group, -1);

  ASSERT_TRUE(objects.detachFromCharacter(perso, false));
  EXPECT_EQ(perso.carriedObject, -1);
  EXPECT_EQ(tree.node(objects.slot(0).node).parent, -1);
  EXPECT_EQ(tree.node(objects.slot(0).node).group, 0);
  // The dropped key is back at the position from the area record, not at the hand 10 units away.
  EXPECT_EQ(objects.objectPosition(0), placed());
  EXPECT_FALSE(objects.detachFromCharacter(perso, false));  // nothing carried

  objects.attachToCharacter(perso, 0);
  ASSERT_TRUE(objects.detachFromCharacter(perso, true));  // put away
  EXPECT_EQ(objects.slot(0).state, SceneObjects::kFree);
  // The freed slot still holds its node and group numbers, and the node has returned to that group
  // instead of the scene's group 0.
  EXPECT_EQ(tree.node(objects.slot(0).node).group, objects.slot(0).group);
}

TEST_F(SyntheticAreaTest, ACharacterInTheOtherEntryCannotHoldTheObject) {
  ObjectCarrier perso = character();
  // The body and hand nodes were made in entry 0's tree, where the key is too; only the
  // character's entry number now disagrees.
  perso.sceneEntry = 1;
  objects.attachToCharacter(perso, 0);
  EXPECT_EQ(objects.warnings().back(),
            "Scene objects: object 0: the character is not in the object's node pool");
  // The warning does not cancel the whole attach: the character is still recorded as carrying slot
  // 0, and the key's node has left the scene group.
  EXPECT_EQ(perso.carriedObject, 0);
  EXPECT_EQ(graph.entry(0).tree.node(objects.slot(0).node).group, -1);
}

TEST_F(SyntheticAreaTest, NegativeAndEmptySlotsAreRefused) {
  ObjectCarrier perso = character();
  perso.carriedObject = -1;
  objects.removeObject(-1);
  objects.unlinkFromScene(-1);
  objects.linkToScene(-1);
  objects.setObjectPose(-1, {1, 2, 3}, {0, 0, 0});
  objects.attachToCharacter(perso, -1);
  EXPECT_EQ(perso.carriedObject, -1);
  EXPECT_FALSE(objects.detachFromCharacter(perso, true));
  EXPECT_FALSE(objects.releaseCarriedObject(SyntheticGame::kArea, perso));
  // A bad slot reads as the origin, so the result alone cannot tell it from an object lying there.
  EXPECT_EQ(objects.objectPosition(-1), (std::array<float, 3>{}));
  EXPECT_EQ(objects.objectHeightOffset(-1), 0.0f);
  std::array<float, 3> muzzle{};
  EXPECT_FALSE(objects.attachFireNode(perso, muzzle));
  EXPECT_FALSE(objects.placeObjectModel(-1, "KEY.3DO", 0, true));
  EXPECT_EQ(objects.warnings().back(), "Scene objects: object -1 out of range");
  EXPECT_EQ(objects.slot(0).state, SceneObjects::kInScene);

  ObjectLists lists(state);
  lists.clear(0);
  // Room for four entries, so the refusals below cannot come from a full list.
  lists.resetList(0, 4);
  int const before = lists.count(0);
  EXPECT_FALSE(objects.releaseSlot(-1, lists));
  EXPECT_FALSE(objects.releaseSlot(5, lists));  // empty slot
  EXPECT_FALSE(objects.releaseSlot(50, lists));
  EXPECT_EQ(lists.count(0), before);
  // An empty slot's id is -1; finding none shows that it was not stored as if it were an object.
  EXPECT_EQ(lists.indexOf(0, -1), -1);
}

TEST_F(SyntheticAreaTest, TakingTheObjectIntoTheInventory) {
  ObjectLists lists(state);
  // A capacity of 0 leaves no room. The refused take must leave the key in the scene, or it would
  // be lost from both places.
  lists.resetList(0, 0);  // full
  EXPECT_FALSE(objects.releaseSlot(0, lists));
  EXPECT_EQ(objects.slot(0).state, SceneObjects::kInScene);

  lists.clear(0);
  lists.resetList(0, 4);
  ASSERT_TRUE(objects.releaseSlot(0, lists));
  EXPECT_EQ(lists.at(0, 0), SyntheticGame::kObjectId);
  EXPECT_EQ(slots.objectIdOfSlot(0), -1);
  EXPECT_EQ(objects.slot(0).state, SceneObjects::kFree);
  // The key was in the scene, which takes bits 3; taking it clears the low bit and leaves 2, a
  // value that loads no object.
  EXPECT_EQ(state.placementState(SyntheticGame::kObjectPlacement).value(), 2);
  // The placement record outlives the object and only loses its link to a slot.
  EXPECT_EQ(slots.findPlacement(SyntheticGame::kArea, SyntheticGame::kObjectId)->slot, -1);

  // The area loads again without the object.
  slots.unloadSlot(0);
  ASSERT_TRUE(load(0, SyntheticGame::kArea).ok());
  EXPECT_EQ(slots.objectIdOfSlot(0), -1);
}

TEST_F(SyntheticAreaTest, PlacementBits) {
  // The low bit decides whether the object is loaded at all, so 0 and 2 both leave the slot free.
  // With it set, the second bit chooses between stored (1) and in the scene (3).
  struct Case {
    int bits;
    int idInTable;
    uint8_t state;
  } const cases[] = {{0, -1, SceneObjects::kFree}, {2, -1, SceneObjects::kFree},
                     {1, SyntheticGame::kObjectId, SceneObjects::kStored},
                     {3, SyntheticGame::kObjectId, SceneObjects::kInScene}};
  for (Case const& c : cases) {
    slots.unloadSlot(0);
    // Set between unloading and loading, since the bits take effect when the area loads.
    state.setPlacementState(SyntheticGame::kObjectPlacement, c.bits);
    ASSERT_TRUE(load(0, SyntheticGame::kArea).ok());
    EXPECT_EQ(slots.objectIdOfSlot(0), c.idInTable) << c.bits;
    EXPECT_EQ(objects.slot(0).state, c.state) << c.bits;
  }
}

TEST_F(SyntheticAreaTest, AFullObjectTableSkipsThePlacement) {
  slots.unloadSlot(0);
  // Any id other than -1 marks an entry as taken. The area must still load, with a warning in
  // place of its object.
  slots.objectIds().fill(99);
  ASSERT_TRUE(load(0, SyntheticGame::kArea).ok());
  EXPECT_EQ(objects.warnings().back(), "Scene objects: object 7: no free slot");

  slots.objectIds().fill(99);
  // The id table is longer than the range of object slots: entry 48 is free here, yet no object
  // can use it, so the add fails and the entry must stay at -1.
  slots.objectIds()[48] = -1;
  EXPECT_EQ(objects.addObjectToEntry(3, "KEY.3DO", 0), -1);
  EXPECT_EQ(objects.warnings().back(), "Scene objects: object 48 out of range");
  EXPECT_EQ(slots.objectIdOfSlot(48), -1);
}

}  // namespace
}  // namespace zalvern::game
