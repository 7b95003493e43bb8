/*
 * Checks how a fixed pool of character records is tied to scene trees, id slots, collision entries
 * and the zone probe. A typical test loads a small model into a record, places or activates it,
 * then reads the shared state back: node groups and flags in scene entry 0's tree, the collision
 * list, the warnings. Loading comes first, since a free record can be neither placed nor
 * controlled; placing then moves the model's root from its own group into group 0. Tests that move
 * models also open scene entry 1, and a binding stored per entry lets a model return to the nodes
 * it already has there.
 */
#include "game/characters/perso_system.h"

#include <gtest/gtest.h>

#include "tests/game/characters/character_scene_fixture.h"
#include "tests/game/characters/control_fixture.h"

namespace zalvern::game {
namespace {

using zalvern::testing::SyntheticGame;

// A model with geometry under a bare top node, a head and two fire nodes.
ModelPtr soldier() {
  // Node positions are in model space, not relative to the parent: "Tete" hangs under "Hanche" at
  // y -30, yet its world position reads back as y -60. The one sphere, centred at y -30 with
  // radius 10, gives the bounds -40 and -20.
  return buildModel({{"Ombre"},
                     {"Hanche", -1, {0, -30, 0}, 4},
                     {"Tete", 1, {0, -60, 0}},
                     {"Tire1", 1, {0, -40, 10}},
                     {"Vise1", 1, {0, -40, 0}}},
                    {{0, -30, 0, 10}});
}

// Slot n gets the character id 500 + n, so a test can tell ids from slot numbers.
struct BarePersoTest : ::testing::Test, BareScene {
  // Loads a model into a record and gives the record the occupancy entry.
  Perso& loaded(int slot, std::string const& file = "SOLDIER.3DO") {
    // The id goes in before the load, because the record's own id is expected to match it
    // afterwards: slot 4 reads back 504.
    slots.characterIds()[static_cast<size_t>(slot)] = static_cast<int16_t>(500 + slot);
    // EXPECT, not ASSERT: a fatal gtest assertion needs a function returning void. A failed load
    // is therefore reported, but the record is still returned and the test goes on.
    EXPECT_TRUE(persos.loadModel(slot, file, -1));
    return *persos.perso(slot);
  }
  // The model is registered under its file name before a test body runs, so loadModel finds it by
  // that key. Tests add further models the same way.
  BarePersoTest() { models.models["SOLDIER.3DO"] = soldier(); }
  SceneNodeTree& tree() { return graph.entry(0).tree; }
};

// Follows one character from placed to controlled and then replaced by another. A body entry
// belongs to an uncontrolled character; the mover, group id, control mode and probe belong to the
// controlled one.
TEST_F(BarePersoTest, ActivationMovesTheControlledOnlyParts) {
  ZoneBroadphase broadphase(4, 1);
  // Must precede activate: without a broadphase the controlled character gets no probe and
  // zoneProbe stays -1, as the last test shows.
  persos.setZoneBroadphase(&broadphase);
  Perso& first = loaded(3);
  Perso& second = loaded(7);
  ASSERT_TRUE(persos.placeInScene(3));
  EXPECT_EQ(first.bodyEntry, 0);
  persos.activate(3);
  EXPECT_EQ(persos.controlledSlot(), 3);
  EXPECT_EQ(first.zoneProbe, 0);
  EXPECT_EQ(first.bodyEntry, -1);  // the body gives way to a mover
  EXPECT_EQ(persos.collisionEntries().usedCount(), 0);
  EXPECT_EQ(first.moverEntry, 0);
  EXPECT_EQ(first.groupId, 0);
  EXPECT_EQ(first.controlMode, Perso::kModeControlFile);
  EXPECT_EQ(tree().node(first.rootNode).flags & PersoSystem::kUncontrolledNodeFlags, 0u);

  // The only probe passes to the new character.
  first.inZone = 1;
  giveControl(first);
  persos.activate(7);
  EXPECT_EQ(first.zoneProbe, -1);
  EXPECT_EQ(first.inZone, 0);
  EXPECT_EQ(first.control, nullptr);
  EXPECT_EQ(first.moverEntry, -1);
  EXPECT_EQ(first.groupId, -1);
  EXPECT_EQ(first.controlMode, Perso::kModeNone);
  // Comparing with the whole mask demands that all its bits are back; a plain truth test would
  // pass with a single one.
  EXPECT_EQ(tree().node(first.rootNode).flags & PersoSystem::kUncontrolledNodeFlags,
            PersoSystem::kUncontrolledNodeFlags);
  // The second character gets the same indexes the first one held, so the old probe and mover have
  // to be released before new ones are claimed. It was loaded but not placed, which is enough for
  // activation.
  EXPECT_EQ(second.zoneProbe, 0);
  EXPECT_EQ(second.moverEntry, 0);
}

// An unusable slot is not ignored: it takes control away from the current character, just as -1
// does.
TEST_F(BarePersoTest, ActivatingNothingOrAFreeRecordLeavesNoneControlled) {
  struct Case {
    char const* name;
    int slot;
  };
  // The pool holds slots 0 to 99, so 100 is the first index outside it. Slot 9 is inside but was
  // not loaded.
  for (Case const c : {Case{"minus one", -1}, Case{"past the pool", 100}, Case{"a free record", 9}}) {
    persos.activate(-1);  // nothing controlled: nothing happens
    // Later rounds load over the record left by the round before, so this also covers reloading a
    // slot already in use.
    loaded(2);
    persos.activate(2);
    ASSERT_EQ(persos.controlledSlot(), 2) << c.name;
    persos.activate(c.slot);
    EXPECT_EQ(persos.controlledSlot(), -1) << c.name;
    EXPECT_EQ(persos.controlled(), nullptr) << c.name;
    // The former character must also give its mover back, not merely lose the controlled slot.
    EXPECT_EQ(persos.perso(2)->moverEntry, -1) << c.name;
  }
  EXPECT_EQ(persos.perso(100), nullptr);
}

// A slot is claimed even when no record describes the character: the id is entered and a warning
// given, but the record itself stays free.
TEST_F(BarePersoTest, PlacementListsClaimSlotsRowByRow) {
  // 101 characters that no loaded record describes.
  std::vector<formats::CharacterPlacement> list(101);
  // Ids run from 1000 to 1100. With 100 slots, entry 99 takes the last one with id 1099, and entry
  // 100 is left with slot -1.
  for (std::size_t i = 0; i < list.size(); ++i) list[i].characterId = static_cast<int16_t>(1000 + i);
  persos.placeRecordCharacters(-1, list);
  EXPECT_EQ(list[0].slot, 0);
  EXPECT_EQ(list[99].slot, 99);
  EXPECT_EQ(list[100].slot, -1);
  EXPECT_EQ(slots.characterIds()[99], 1099);
  // One warning per entry: 100 times "record not found" for those that got a slot, and one "no
  // free slot" for the last, which is not looked up as well.
  ASSERT_EQ(persos.warnings().size(), 101u);
  EXPECT_EQ(persos.warnings()[0], "Perso: 1000: record not found");
  EXPECT_EQ(persos.warnings()[100], "Perso: 1100: no free slot");
  EXPECT_EQ(persos.perso(0)->state, Perso::kFree);

  // Removing the list frees the entries it claimed.
  persos.removeRecordCharacters(list);
  EXPECT_EQ(slots.characterIds()[0], -1);
  EXPECT_EQ(slots.characterIds()[99], -1);
}

TEST_F(BarePersoTest, LoadModelFailures) {
  EXPECT_FALSE(persos.loadModel(100, "SOLDIER.3DO", 0));
  EXPECT_FALSE(persos.loadModel(1, "MISSING.3DO", 0));
  // With the entry empty, a load that names no scene slot (-1) has nowhere to put the nodes, even
  // though the model file exists.
  graph.entry(0).state = SceneGraph::kEmpty;
  EXPECT_FALSE(persos.loadModel(1, "SOLDIER.3DO", -1));
  // Comparing the whole list fixes the order and shows that a failed load gives exactly one
  // warning.
  EXPECT_EQ(persos.warnings(),
            (std::vector<std::string>{"Perso: slot 100 out of range",
                                      "Perso: MISSING.3DO: Game files: not found: MESHES/PERSOS/MISSING.3DO",
                                      "Perso: SOLDIER.3DO: no scene entry to receive the model"}));
  // Two of the failures were on slot 1, and neither may leave the record half loaded.
  EXPECT_EQ(persos.perso(1)->state, Perso::kFree);
}

TEST_F(BarePersoTest, LoadModelBindsTheModelWithItsBounds) {
  Perso& p = loaded(4);
  EXPECT_EQ(p.state, Perso::kLoaded);
  EXPECT_EQ(p.id, 504);
  EXPECT_EQ(p.sceneEntry, 0);
  EXPECT_EQ(p.pinnedSceneSlot, -1);
  EXPECT_FLOAT_EQ(p.gravity, 12.860892f);
  EXPECT_EQ(p.previousFloorHeight, Perso::kNoFloor);
  // The sphere's centre plus and minus its radius: -30 - 10 = -40 and -30 + 10 = -20.
  EXPECT_FLOAT_EQ(p.boundsMinY, -40.0f);
  EXPECT_FLOAT_EQ(p.boundsMaxY, -20.0f);
  ASSERT_NE(p.animator, nullptr);
  // The root is the top-level node with faces, marked; it heads its own group.
  EXPECT_EQ(tree().node(p.rootNode).name, "Hanche");
  EXPECT_EQ(tree().node(p.rootNode).characterRoot, 1);
  EXPECT_EQ(tree().groupRoot(p.modelGroup), tree().groupBase(p.modelGroup));
  EXPECT_EQ(tree().node(p.bodyPartNodes[PersoSystem::kHeadPart]).name, "Tete");
  EXPECT_EQ(p.bodyPartNodes[0], -1);  // no "Visage"
  // The binding is also stored per scene entry. Moving a model back or attaching it again relies
  // on this copy.
  EXPECT_EQ(p.slotBindings[0].rootNode, p.rootNode);
  EXPECT_EQ(persos.findByRootNode(0, p.rootNode), 4);
  // Node indexes are valid within one tree, so the same index looked up under entry 1 must not
  // match.
  EXPECT_EQ(persos.findByRootNode(1, p.rootNode), -1);
}

TEST_F(BarePersoTest, AModelWithoutTouchSpheresStandsOnItsRoot) {
  // The third argument of buildModel, the touch spheres, is left out here. Both bounds then fall
  // back to 0 and standAt puts the record exactly on the given point, 100 - 0 = 100.
  models.models["BARE.3DO"] = buildModel({{"Hanche", -1, {}, 1}});
  Perso& p = loaded(0, "BARE.3DO");
  EXPECT_EQ(p.boundsMinY, 0.0f);
  EXPECT_EQ(p.boundsMaxY, 0.0f);
  persos.standAt(0, {10, 100, 20}, 0.0f);
  EXPECT_EQ(p.position, (math::Vec3{10, 100, 20}));
}

// A fire node "TireX" pairs with the aim node "ViseX" by its suffix. The direction runs from the
// aim node to the fire node and is normalised; a record keeps four of them.
TEST_F(BarePersoTest, FireNodesAndTheirAimNodes) {
  models.models["GUNS.3DO"] = buildModel({{"Hanche", -1, {}, 1},
                                          {"TireA", 0, {0, 0, 10}},
                                          {"ViseA", 0, {0, 0, 0}},
                                          {"TireB", 0, {3, 0, 0}},
                                          {"ViseB", 0, {3, 0, 0}},  // on the fire node
                                          {"TireC", 0, {0, 5, 0}},  // no aim node
                                          {"TireD", 0, {0, 0, 0}},
                                          {"ViseD", 0, {0, 2, 0}},
                                          {"TireE", 0, {0, 0, 0}}});
  Perso& p = loaded(1, "GUNS.3DO");
  // The first four in depth-first order.
  std::vector<std::string> names;
  // An unused entry is -1 and must not index the tree, so it becomes an empty name and would show
  // up in the comparison.
  for (int node : p.fireNodes) names.push_back(node >= 0 ? tree().node(node).name : "");
  EXPECT_EQ(names, (std::vector<std::string>{"TireA", "TireB", "TireC", "TireD"}));
  // (0, 0, 10) minus (0, 0, 0), scaled to length 1.
  EXPECT_EQ(p.fireDirections[0], (math::Vec3{0, 0, 1}));
  EXPECT_EQ(p.fireDirections[1], (math::Vec3{0, 0, -1}));  // zero length: straight ahead
  // Without an aim node the direction stays zero, unlike the coinciding pair above, which gets a
  // usable default.
  EXPECT_EQ(p.fireDirections[2], (math::Vec3{0, 0, 0}));
  // (0, 0, 0) minus (0, 2, 0) is (0, -2, 0), which scales to (0, -1, 0).
  EXPECT_EQ(p.fireDirections[3], (math::Vec3{0, -1, 0}));
  EXPECT_EQ(persos.warnings(), std::vector<std::string>{"LoadPersoModel: fire node \"TireC\" has no \"ViseC\" node"});
  // Fire and aim nodes are hidden; the fifth fire node is not a fire node.
  EXPECT_TRUE(tree().node(p.fireNodes[0]).flags & SceneNodeTree::kFlagHidden);
  // The search starts at this character's root, so it finds the node of this copy of the model
  // even when the tree holds others.
  EXPECT_TRUE(tree().node(tree().findSubstring(p.rootNode, "ViseA")).flags & SceneNodeTree::kFlagHidden);
  EXPECT_FALSE(tree().node(tree().findSubstring(p.rootNode, "TireE")).flags & SceneNodeTree::kFlagHidden);
  // One warning per load.
  loaded(2, "GUNS.3DO");
  EXPECT_EQ(persos.warnings().size(), 2u);
}

// The character's aim node is its first fire node's aim node; a first fire
// node without one leaves it to the next; a model without fire nodes has
// none. It names the node in the tree the model is in, wherever the model
// goes, and no node once its slot is gone.
TEST_F(BarePersoTest, TheAimNodeIsTheFirstFireNodesAimNode) {
  struct Case {
    char const* name;
    std::vector<ModelNodeSpec> nodes;
    char const* aim;
  };
  // The last case has a "ViseA" but no fire node: an aim node counts only through the fire node it
  // belongs to.
  std::vector<Case> const cases{
      {"the first fire node's", {{"Hanche", -1, {}, 1}, {"TireA", 0, {0, 0, 10}}, {"ViseA", 0, {}},
                                 {"TireB", 0, {5, 0, 10}}, {"ViseB", 0, {5, 0, 0}}}, "ViseA"},
      {"the first without one", {{"Hanche", -1, {}, 1}, {"TireA", 0, {0, 0, 10}}, {"TireB", 0, {5, 0, 10}},
                                 {"ViseB", 0, {5, 0, 0}}}, "ViseB"},
      {"no fire node", {{"Hanche", -1, {}, 1}, {"ViseA", 0, {}}}, ""},
  };
  int slot = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Models are looked up by file name, so each case needs a name of its own.
    std::string const file = std::string(c.name) + ".3DO";
    models.models[file] = buildModel(c.nodes);
    Perso& p = loaded(slot++, file);
    EXPECT_EQ(p.aimNode < 0 ? "" : tree().node(p.aimNode).name, c.aim);
  }

  // Moved into the other slot's tree and back by its stored binding.
  graph.entry(1).state = SceneGraph::kShown;
  // Three nodes come first here, while the other tree already holds three loaded models, so the
  // aim node must land on a different index. An index kept from the old tree would be caught
  // below.
  graph.entry(1).tree = SceneNodeTree(buildModel({{"decor"}, {"a"}, {"b"}}));
  Perso& p = loaded(5);
  ASSERT_TRUE(persos.placeInScene(5));
  int const here = p.aimNode;
  ASSERT_GE(here, 0);
  persos.moveModelToSlot(5, 1, false, false);
  SceneNodeTree& other = graph.entry(1).tree;
  ASSERT_NE(p.aimNode, here);
  EXPECT_EQ(other.node(p.aimNode).name, "Vise1");
  // The same index as before the move shows that the nodes left in the first tree were taken up
  // again, not added anew.
  persos.moveModelToSlot(5, 0, false, true);
  EXPECT_EQ(p.aimNode, here);
  // Emptied first, because a release moves the model to the other entry if that one is loaded, and
  // the aim node would then stay valid.
  graph.entry(1).state = SceneGraph::kEmpty;
  persos.releaseSceneSlot(0);
  EXPECT_EQ(p.aimNode, -1);
}

TEST_F(BarePersoTest, RebindingAStoredBindingAddsNoNodes) {
  Perso& p = loaded(0);
  int const nodes = tree().nodeCount();
  int const root = p.rootNode;
  // Cleared so that finding the old index again proves it came from the stored binding.
  p.rootNode = -1;
  persos.attachModel(p, 0, true);
  EXPECT_EQ(tree().nodeCount(), nodes);
  EXPECT_EQ(p.rootNode, root);
  // With false the stored binding is passed over and another copy of the model's nodes is added,
  // so the node count grows.
  persos.attachModel(p, 0, false);
  EXPECT_GT(tree().nodeCount(), nodes);
}

TEST_F(BarePersoTest, ACarriedObjectHangsUnderTheLeftHand) {
  // "Maind" stands before "Maing", so taking the first hand found would fail this test.
  models.models["HANDS.3DO"] = buildModel({{"Hanche", -1, {}, 1}, {"Maind", 0, {-10, -40, 0}}, {"Maing", 0, {10, -40, 0}}});
  Perso& p = loaded(1, "HANDS.3DO");
  ASSERT_GE(p.handNode, 0);
  EXPECT_EQ(tree().node(p.handNode).name, "Maing");
  EXPECT_EQ(p.handNode, p.bodyPartNodes[PersoSystem::kLeftHandPart]);
  // A stored binding gives the same hand; a released slot none.
  int const hand = p.handNode;
  p.handNode = -1;
  persos.attachModel(p, 0, true);
  EXPECT_EQ(p.handNode, hand);
  ASSERT_TRUE(persos.placeInScene(1));
  persos.releaseSceneSlot(0);
  EXPECT_EQ(p.handNode, -1);
  // A model without a left hand has none.
  EXPECT_EQ(loaded(2).handNode, -1);
}

TEST_F(BarePersoTest, PlacementInTheSceneAndBack) {
  Perso& p = loaded(5);
  // Set before placing, because the body entry must start at the record's position.
  p.position = {1, 2, 3};
  ASSERT_TRUE(persos.placeInScene(5));
  EXPECT_EQ(p.state, Perso::kPlaced);
  EXPECT_EQ(p.pinnedSceneSlot, 0);
  // Group 0 is what the scene shows. A model that is loaded but not placed waits in its own
  // modelGroup, to which removal returns it.
  EXPECT_EQ(tree().node(p.rootNode).group, 0);
  ASSERT_EQ(p.bodyEntry, 0);
  // Collision ids are the slot plus one: slot 5 gives 6.
  EXPECT_EQ(persos.collisionEntries().entries()[0].id, 6);
  EXPECT_EQ(persos.collisionEntries().entries()[0].position, (math::Vec3{1, 2, 3}));
  persos.removeFromScene(5);
  EXPECT_EQ(p.state, Perso::kLoaded);
  EXPECT_EQ(p.bodyEntry, -1);
  EXPECT_EQ(persos.collisionEntries().usedCount(), 0);
  EXPECT_EQ(tree().node(p.rootNode).group, p.modelGroup);

  // Pinned to the other slot: a warning, shown in its own slot's tree anyway.
  p.pinnedSceneSlot = 1;
  ASSERT_TRUE(persos.placeInScene(5));
  EXPECT_EQ(persos.warnings(), std::vector<std::string>{"Perso: 5: target scene is not its model's"});
  EXPECT_EQ(tree().node(p.rootNode).group, 0);
  // Placing fills in a pin of -1, as at the start of this test, but leaves an existing one alone
  // even when it disagrees.
  EXPECT_EQ(p.pinnedSceneSlot, 1);

  // The controlled character gets no body.
  Perso& player = loaded(6);
  // Activated before placing, the reverse of the first test. Either order must leave the
  // controlled character without a body.
  persos.activate(6);
  ASSERT_TRUE(persos.placeInScene(6));
  EXPECT_EQ(player.bodyEntry, -1);
  EXPECT_FALSE(persos.placeInScene(42));  // free: no model
}

// With no other entry loaded the model has nowhere to go, so all node indexes are dropped while
// the model and the placed state survive for a later attach.
TEST_F(BarePersoTest, ReleasingTheOnlySlotKeepsModelAndState) {
  Perso& p = loaded(3);
  ASSERT_TRUE(persos.placeInScene(3));
  persos.releaseSceneSlot(0);
  EXPECT_EQ(p.rootNode, -1);
  EXPECT_EQ(p.modelGroup, -1);
  EXPECT_EQ(p.bodyPartNodes[PersoSystem::kHeadPart], -1);
  EXPECT_EQ(p.fireNodes[0], -1);
  EXPECT_EQ(p.pinnedSceneSlot, -1);
  EXPECT_EQ(p.slotBindings[0].modelGroup, -1);
  EXPECT_EQ(p.state, Perso::kPlaced);
  EXPECT_NE(p.model, nullptr);

  // A fresh tree for the slot: the next attach binds the model again.
  graph.entry(0).tree = SceneNodeTree(buildModel({{"decor"}}));
  persos.attachToCurrentSlot(3);
  ASSERT_GE(p.rootNode, 0);
  EXPECT_EQ(tree().node(p.rootNode).name, "Hanche");
  EXPECT_EQ(tree().node(p.rootNode).group, 0);  // placed: shown again
}

// Three starting points: living in slot 0 and pinned there, living in slot 0 but pinned to 1, and
// living in slot 1 but pinned to 0. All end up in slot 1, and only the placed character keeps a
// pin, rewritten to 1.
TEST_F(BarePersoTest, ReleasingASlotMovesTheModelToTheOtherLoadedSlot) {
  graph.entry(1).state = SceneGraph::kShown;
  Perso& placed = loaded(3);
  ASSERT_TRUE(persos.placeInScene(3));
  Perso& hidden = loaded(4);
  hidden.pinnedSceneSlot = 1;  // pinned to the slot that stays but lives in slot 0
  Perso& elsewhere = loaded(5);
  persos.moveModelToSlot(5, 1, false, false);
  elsewhere.pinnedSceneSlot = 0;

  persos.releaseSceneSlot(0);
  SceneNodeTree& other = graph.entry(1).tree;
  EXPECT_EQ(placed.sceneEntry, 1);
  EXPECT_EQ(other.node(placed.rootNode).name, "Hanche");
  EXPECT_EQ(other.node(placed.rootNode).group, 0);
  EXPECT_EQ(placed.pinnedSceneSlot, 1);
  EXPECT_EQ(hidden.sceneEntry, 1);
  EXPECT_EQ(hidden.pinnedSceneSlot, -1);  // only loaded
  EXPECT_EQ(elsewhere.pinnedSceneSlot, -1);
  EXPECT_EQ(elsewhere.sceneEntry, 1);
}

TEST_F(BarePersoTest, MovingAModelCopiesItsNodeState) {
  graph.entry(1).state = SceneGraph::kShown;
  Perso& p = loaded(2);
  ASSERT_TRUE(persos.placeInScene(2));
  // Read before the move, which replaces the record's node indexes with those of the new tree.
  int const head = p.bodyPartNodes[PersoSystem::kHeadPart];
  tree().node(head).scale = {2, 2, 2};
  tree().node(head).flags |= 0x400;
  int const oldRoot = p.rootNode;
  persos.moveModelToSlot(2, 1, false, true);
  SceneNodeTree& other = graph.entry(1).tree;
  EXPECT_EQ(p.sceneEntry, 1);
  int const moved = p.bodyPartNodes[PersoSystem::kHeadPart];
  EXPECT_EQ(other.node(moved).scale, (math::Vec3{2, 2, 2}));
  EXPECT_TRUE(other.node(moved).flags & 0x400);
  EXPECT_EQ(other.node(p.rootNode).group, 0);  // placed in the new tree
  // The old nodes stay in the first tree, hidden from the scene by their group, and the binding
  // for entry 0 still names them, so the model can come back to them.
  EXPECT_EQ(tree().node(oldRoot).group, p.slotBindings[0].modelGroup);  // back in its own group

  // Without copying, the root takes the record's position and rotation.
  p.position = {7, 8, 9};
  p.angles = {0, 90, 0};
  // The matrix is set along with the angles, because it is the matrix that the root node is
  // expected to receive.
  p.rotation = math::eulerDegreesToMatrix(0, 90, 0);
  persos.moveModelToSlot(2, 0, false, false);
  EXPECT_EQ(tree().node(p.rootNode).position, (math::Vec3{7, 8, 9}));
  EXPECT_TRUE(tree().node(p.rootNode).extraRotationSet);
  EXPECT_EQ(tree().node(p.rootNode).extraRotation, p.rotation);
}

// The record's position and the model root's position are separate values; each call here is
// checked for which of the two it moves.
TEST_F(BarePersoTest, TeleportsAndMovement) {
  Perso& p = loaded(1);
  ASSERT_TRUE(persos.placeInScene(1));
  persos.setPosition(1, {5, 6, 7}, 45.0f);
  EXPECT_EQ(p.position, (math::Vec3{5, 6, 7}));
  EXPECT_EQ(p.lastValidPosition, p.position);
  EXPECT_EQ(persos.modelPosition(1), (math::Vec3{5, 6, 7}));
  EXPECT_EQ(persos.collisionEntries().entries()[static_cast<size_t>(p.bodyEntry)].position, (math::Vec3{5, 6, 7}));
  EXPECT_EQ(p.rotation, math::eulerDegreesToMatrix(0, 45, 0));

  // standAt: the model's top on the point, the root keeping its offset.
  p.boundsMaxY = 30.0f;
  // Moves the root alone: the record stays at y 6 while the root goes to y 1, an offset of -5.
  persos.placeModel(1, {5, 1, 7});  // the root 5 above the record
  persos.standAt(1, {10, 100, 20}, 90.0f);
  // The record goes to 100 - 30 = 70, and the root keeps its offset: 70 - 5 = 65.
  EXPECT_EQ(p.position, (math::Vec3{10, 70, 20}));
  EXPECT_EQ(persos.modelPosition(1), (math::Vec3{10, 65, 20}));
  EXPECT_EQ(p.previousFloorHeight, Perso::kNoFloor);

  persos.translateModel(1, {1, 1, 1});
  EXPECT_EQ(persos.modelPosition(1), (math::Vec3{11, 66, 21}));
  // translateModel shifts the root but not the record, so the two differ until resetMovement
  // brings the record to the root.
  EXPECT_EQ(p.position, (math::Vec3{10, 70, 20}));

  // resetMovement: the record follows its root; pitch 0, heading and roll kept.
  p.angles = {30, 90, 10};
  p.velocity = {1, 1, 1};
  persos.resetMovement(1);
  EXPECT_EQ(p.position, (math::Vec3{11, 66, 21}));
  EXPECT_EQ(p.angles, (math::Vec3{0, 90, 10}));
  EXPECT_EQ(p.velocity, (math::Vec3{0, 0, 0}));
}

TEST_F(BarePersoTest, PosesReachTheNodes) {
  Perso& p = loaded(0);
  ASSERT_TRUE(persos.placeInScene(0));
  formats::AnimTrackKeys top;
  top.id = 0;  // the model's root node carries the root track
  top.rotations = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  formats::AnimTrackKeys head;
  // The track id is the node's index in the model's list, which is also its index in the
  // animator's pose.
  head.id = 2;  // "Tete"
  // The middle key alone differs from its neighbours, so the check below shows that the pose after
  // start comes from key 1.
  head.rotations = {{1, 0, 0, 0}, {0.0f, 1.0f, 0.0f, 0.0f}, {1, 0, 0, 0}};
  formats::AnimBank const bank = formats::makeAnimBank(2, {top, head});
  p.animator->start(&bank);
  p.rotation = math::eulerDegreesToMatrix(0, 90, 0);
  persos.applyPose(p);
  int const headNode = p.bodyPartNodes[PersoSystem::kHeadPart];
  EXPECT_EQ(tree().node(headNode).rotation, math::quaternionToMatrix(head.rotations[1]));
  EXPECT_EQ(tree().node(p.rootNode).extraRotation, p.rotation);
  EXPECT_EQ(persos.worldRotation(0), p.rotation);
  // A free record has no orientation of its own and answers with the identity.
  EXPECT_EQ(persos.worldRotation(50), (math::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));

  // The head follows headRotation while its override is on.
  p.headRotation = math::eulerDegreesToMatrix(10, 0, 0);
  persos.applyHeadRotation(0);
  EXPECT_EQ(tree().node(headNode).extraRotation, p.headRotation);
  persos.releaseBodyPartRotation(0, PersoSystem::kHeadPart);
  // A new angle, so that a node still holding the released 10 degrees differs from one that
  // follows the record. After the release a pose must not apply it; the explicit call turns the
  // override on again.
  p.headRotation = math::eulerDegreesToMatrix(20, 0, 0);
  persos.applyPose(p);
  EXPECT_NE(tree().node(headNode).extraRotation, p.headRotation);
  persos.applyHeadRotation(0);
  EXPECT_EQ(tree().node(headNode).extraRotation, p.headRotation);

  // A speech pose covers the speaker until it is cleared, then stays baked in.
  formats::AnimTrackKeys face = head;
  face.rotations = {{1, 0, 0, 0}, {0.0f, 0.0f, 1.0f, 0.0f}};
  auto speech = std::make_shared<formats::AnimBank const>(formats::makeAnimBank(1, {face}));
  persos.setSpeechPose(0, speech);
  persos.applyPose(p);
  EXPECT_EQ(tree().node(headNode).rotation, math::quaternionToMatrix(face.rotations[1]));
  // While the speech runs it changes the node but not the animator's pose, which still holds the
  // body's key. Clearing it writes the face rotation into that pose.
  EXPECT_EQ(p.animator->pose.rotations[2], math::quaternionToMatrix(head.rotations[1]));
  persos.setSpeechPose(0, nullptr);
  EXPECT_EQ(persos.speaker(), -1);
  EXPECT_EQ(p.animator->pose.rotations[2], math::quaternionToMatrix(face.rotations[1]));
}

TEST_F(BarePersoTest, NodeReadingsAndFlags) {
  Perso& p = loaded(0);
  EXPECT_EQ(persos.bodyPartPosition(0, PersoSystem::kHeadPart), (math::Vec3{0, -60, 0}));
  EXPECT_EQ(persos.bodyPartPosition(0, 17), (math::Vec3{0, 0, 0}));
  EXPECT_EQ(persos.modelRadius(0), 0.0f);
  EXPECT_EQ(persos.modelRadius(1), 0.0f);

  PersoSystem::FireNodeFrame frame;
  ASSERT_TRUE(persos.fireNodeFrame(0, 0, true, frame));
  EXPECT_EQ(frame.position, (math::Vec3{0, -40, 10}));
  EXPECT_EQ(frame.parentName, "Hanche");
  // Index 1 is within the four entries but unused, as the model has one fire node; index 4 is past
  // them. Both must fail.
  EXPECT_FALSE(persos.fireNodeFrame(0, 1, true, frame));
  EXPECT_FALSE(persos.fireNodeFrame(0, 4, true, frame));

  int const weapon = tree().addNode("weapon", -1);
  // addNode makes a top-level node, so it is detached first and then linked under the character's
  // root. From there on, calls that walk the model reach it too.
  tree().detach(weapon);
  tree().link(weapon, -1, p.rootNode);
  tree().node(weapon).flags |= SceneNodeTree::kFlagSparedByHide;
  persos.setModelHiddenUnlessPinned(0, true);
  EXPECT_TRUE(tree().node(p.rootNode).flags & SceneNodeTree::kFlagHidden);
  EXPECT_FALSE(tree().node(weapon).flags & SceneNodeTree::kFlagHidden);
  // Unlike the call above, this one hides nodes that carry the spared flag as well.
  persos.setModelSkipsRender(0, true);
  EXPECT_TRUE(tree().node(weapon).flags & SceneNodeTree::kFlagHidden);
  persos.setModelRenderSuppressed(0, true);
  EXPECT_TRUE(tree().node(p.bodyPartNodes[1]).flags & SceneNodeTree::kFlagRenderSuppressed);
  persos.setModelRenderSuppressed(0, false);
  EXPECT_FALSE(tree().node(p.bodyPartNodes[1]).flags & SceneNodeTree::kFlagRenderSuppressed);
}

TEST_F(BarePersoTest, HeadFramesOfTwoCharacters) {
  Perso& a = loaded(0);
  loaded(1);
  // Moves the root from x 0 to x 100 at the same y, so the head, 30 units from the root, goes from
  // (0, -60, 0) to (100, -60, 0).
  persos.placeModel(1, {100, -30, 0});
  PersoSystem::HeadFrames frames;
  ASSERT_TRUE(persos.headFrames(0, 1, frames));
  EXPECT_EQ(frames.position, (math::Vec3{0, -60, 0}));
  EXPECT_EQ(frames.targetPosition, (math::Vec3{100, -60, 0}));
  EXPECT_EQ(frames.rotation, (math::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(a.animator->pose.rotations[2], (math::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_FALSE(persos.headFrames(0, 2, frames));
}

TEST_F(BarePersoTest, GroupIdsAndRecordLookups) {
  loaded(0).groupId = 0;
  loaded(1).groupId = 2;
  // Ids 0 and 2 are taken, so the gap at 1 is found before 3. Freeing slot 0 gives its id back,
  // and 0 becomes the lowest again.
  EXPECT_EQ(persos.firstFreeGroupId(), 1);
  persos.freePerso(0);
  EXPECT_EQ(persos.firstFreeGroupId(), 0);
  EXPECT_EQ(persos.perso(0)->state, Perso::kFree);

  // The active character's record comes from the scenario state, areas or not.
  formats::CharacterRecord const* active = persos.findCharacterRecord(-1);
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(persos.characterRow(-1).size(), formats::CharacterRecord::kSize);
  // An unknown id gives a null record and an empty row, so callers have to check before reading.
  EXPECT_EQ(persos.findCharacterRecord(300), nullptr);
  EXPECT_TRUE(persos.characterRow(300).empty());
}

TEST(PersoSystemTest, WithoutBroadphaseTheControlledCharacterHasNoProbe) {
  PersoSystem persos;
  // Marked as loaded by hand, since activating a free record would leave nobody controlled. There
  // is no model, scene or broadphase behind it, and activation must cope with that.
  persos.perso(0)->state = Perso::kLoaded;
  persos.activate(0);
  EXPECT_EQ(persos.controlledSlot(), 0);
  EXPECT_EQ(persos.controlled()->zoneProbe, -1);
}

}  // namespace
}  // namespace zalvern::game
