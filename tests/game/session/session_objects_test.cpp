// The game's objects in a running session over the synthetic game: the object
// table read once and the hooks that answer from it, the texts of the lists,
// the object view, places, combinations, using, moving, buying and selling.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using Status = ui::HostResult::Status;

// The helpers reach straight into the running session: the object lists of its world and the
// statistics of the character in the controlled slot. They dereference session, so a test may call
// them only once make() or makeAndStart() has succeeded.
struct SessionObjectsTest : testing::SessionFixture {
  // Replaces list n with `ids`.
  void fill(int list, std::vector<int> const& ids) {
    ObjectLists& lists = session->world.objects();
    lists.clear(list);
    // pushFront puts an id ahead of those already in the list, so the ids go in backwards: for {a,
    // b} first b, then a, which reads back as a, b. A refused push ends this helper but not the
    // test that called it, because ASSERT_TRUE returns from the enclosing function.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) ASSERT_TRUE(lists.pushFront(list, *it));
  }
  // Reads the entries by index from 0 up, so that comparing the result with a vector checks order
  // and duplicates as well as which objects are present.
  std::vector<int> contents(int list) const {
    std::vector<int> out;
    for (int i = 0; i < session->world.objects().count(list); ++i) out.push_back(session->world.objects().at(list, i));
    return out;
  }
  int stat(int n) {
    // A failed read is recorded as a test failure and answered with -1, since the ASSERT macros
    // cannot be used in a function that returns a value. The caller goes on with that -1.
    auto value = session->tagCharacters.GetCharacterStat(session->persos.controlledSlot(), n, 0);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? value.value() : -1;
  }
  void setStat(int n, int value) {
    ASSERT_TRUE(session->tagCharacters.SetCharacterStat(session->persos.controlledSlot(), n, value).ok());
  }
};

TEST_F(SessionObjectsTest, TheObjectTableIsReadOnceAndAnswersTheHooks) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  // make() alone has not read the table. The first objectRecord call below does, which turns the
  // flag from false to true.
  EXPECT_FALSE(s.objectIndexRead);
  ObjectLists::Header const* weapon = s.objectRecord(SyntheticGame::kWeaponObject);
  ASSERT_NE(weapon, nullptr);
  EXPECT_TRUE(s.objectIndexRead);
  EXPECT_EQ(weapon->type(), 2);
  // Ids run from 0 to kObjectCount - 1. The ids just outside either end get a null record and add
  // no engine error, as the check at the end shows.
  EXPECT_EQ(s.objectRecord(-1), nullptr);
  EXPECT_EQ(s.objectRecord(SyntheticGame::kObjectCount), nullptr);
  // Later lookups do not read the file again.
  ASSERT_TRUE(std::filesystem::remove(folder.path() / "IAM" / "OBJECT"));
  // The pointers are compared, not the contents: the header in the world's lists and the session's
  // record are the same object in memory. With the file gone a second read would fail, which the
  // empty error list at the end rules out.
  EXPECT_EQ(s.world.objects().header(SyntheticGame::kPictureObject), s.objectRecord(SyntheticGame::kPictureObject));
  EXPECT_EQ(s.shooter.objectFileName(SyntheticGame::kWeaponObject), SyntheticGame::kWeaponModel);
  EXPECT_EQ(s.shooter.objectFileName(99), "");
  EXPECT_EQ(s.shooter.objectType(SyntheticGame::kPictureObject), std::optional<int>(16));
  EXPECT_EQ(s.shooter.objectType(-1), std::nullopt);
  EXPECT_TRUE(s.engineErrors().empty());
}

TEST_F(SessionObjectsTest, AMissingObjectTableIsReportedOnceAndRefusesEveryObject) {
  ASSERT_TRUE(std::filesystem::remove(folder.path() / "IAM" / "OBJECT"));
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // Two lookups of different objects leave one error between them, so the failure belongs to the
  // table and not to the object asked for.
  EXPECT_EQ(s.objectRecord(SyntheticGame::kObjectId), nullptr);
  EXPECT_EQ(s.objectRecord(SyntheticGame::kWeaponObject), nullptr);
  ASSERT_EQ(s.engineErrors().size(), 1u);
  EXPECT_EQ(s.engineErrors()[0], "IAM/OBJECT: Game files: not found: IAM/OBJECT");
  s.setObjectList(0);
  // The list accepts an id without a record, so there is an entry to use and the refusal comes
  // from the missing record. It must not add a second error either.
  fill(0, {SyntheticGame::kObjectId});
  EXPECT_EQ(s.UseObjectFromList(0).status, Status::kRefused);
  EXPECT_EQ(s.engineErrors().size(), 1u);
}

TEST_F(SessionObjectsTest, TakingTheAppliedObjectRaisesThePlayersStatistic) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // Statistic 4 is the money that the buying and selling tests below spend and earn. It is read
  // before the call so that the check does not depend on the starting value.
  int const before = stat(4);
  std::vector<uint8_t> const script{0x02, 0x03};
  vm::TagHostCall call;
  call.callId = vm::tagCallId(vm::TagOpcode::AddTaggedObject);
  call.context = s.tagVm.allocateContext(1, script, 1, 0, 0);
  call.machine = &s.tagVm;
  // Only the first two arguments count, as argCount says; the zeros fill up the rest.
  call.args = {0, SyntheticGame::kAppliedObject, 0, 0};
  call.argCount = 2;
  auto const result = s.world.hostCall(call);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(stat(4), before + SyntheticGame::kAppliedAmount);
  // The object is used up by the raise: it changes the statistic and leaves no entry in list 0.
  EXPECT_EQ(s.world.objects().indexOf(0, SyntheticGame::kAppliedObject), -1);
}

TEST_F(SessionObjectsTest, TheNextWeaponGivesThePlayerTheWeaponsModel) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  Perso* player = s.persos.controlled();
  ASSERT_NE(player, nullptr);
  fill(0, {SyntheticGame::kWeaponObject});
  s.shooter.cycleWeapon = true;  // the sets are searched from the second call on
  int const slot = s.shooter.nextWeaponObject(*player);
  // The result indexes the scene's object slots. A negative one has to stop the test here, because
  // the cast below would turn -1 into a huge index.
  ASSERT_GE(slot, 0);
  EXPECT_EQ(s.sceneSlots.objectIds()[static_cast<std::size_t>(slot)], SyntheticGame::kWeaponObject);
  int const node = s.sceneObjects.slot(slot).node;
  ASSERT_GE(node, 0);
  // The slot leads to a node, and the node to the model attached to it in the player's own scene
  // entry. This shows that the weapon hangs on the player, not just that a slot was taken.
  SceneNodeTree::ModelNode const model = s.sceneGraph.entry(player->sceneEntry).tree.modelNodeOf(node);
  ASSERT_NE(model.model, nullptr);
  // The name is searched for inside the path, so a folder or an extension around it does not
  // matter.
  EXPECT_NE(model.model->path.find(SyntheticGame::kWeaponModel), std::string::npos) << model.model->path;
}

TEST_F(SessionObjectsTest, TheListTextsNameTheObjectsCountKindsAndShowEnabledPlaces) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  fill(0, {SyntheticGame::kObjectId, SyntheticGame::kWeaponObject});
  s.setObjectList(0);
  ui::ObjectTextSource const source = s.objectTextSource();
  EXPECT_EQ(source.listId, 0);
  EXPECT_EQ(source.itemCount, 2);
  ui::ObjectEntry const key = source.entry(0);
  EXPECT_EQ(key.name, "Key");
  EXPECT_EQ(key.type, 1);
  EXPECT_EQ(key.price, SyntheticGame::kKeyPrice);
  EXPECT_EQ(key.value, 3);
  // Index 5 lies past the two entries and yields an entry with an empty name, not an error.
  EXPECT_EQ(source.entry(5).name, "");
  // Only the place of area 1 is enabled.
  EXPECT_EQ(s.flagListCount(), 1);
  EXPECT_EQ(source.overrideText(0), std::optional<std::string>(SyntheticGame::kPlaceName));
  // The place texts are indexed by enabled place: with one of them, index 0 has a text and index 1
  // has none.
  EXPECT_EQ(source.overrideText(1), std::nullopt);
  EXPECT_EQ(source.typeCount(10), 0);
  // For kind 0 the count comes from the world's state, so the test asks the state instead of
  // fixing a number.
  EXPECT_EQ(source.typeCount(0), static_cast<int>(s.world.state().activeCharacterKindCount(0)));
  s.setObjectList(7);
  EXPECT_EQ(s.objectTextSource().itemCount, 0);
  EXPECT_EQ(s.objectCount().status, Status::kNone);
}

TEST_F(SessionObjectsTest, ShowingAnObjectLoadsItsModelIntoAnObjectSceneUntilTheViewCloses) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  fill(0, {SyntheticGame::kObjectId, SyntheticGame::kAppliedObject});
  s.setObjectList(0);
  // showObject takes an index into the shown list, so setObjectList has to come first. The value
  // it returns is the object slot taken, not the object's id.
  ui::HostResult const shown = s.showObject(0);
  EXPECT_EQ(shown.status, Status::kValid);
  ASSERT_GE(shown.value, 0);
  EXPECT_EQ(s.shownObjectId, SyntheticGame::kObjectId);
  EXPECT_EQ(s.objectLabel, "An old key with a long story.");
  EXPECT_EQ(s.sceneSlots.objectIds()[static_cast<std::size_t>(shown.value)], SyntheticGame::kObjectId);
  // The scene of a shown object is keyed by 256 plus its slot, so slot 3 would have scene 259.
  SceneNodeTree* tree = s.uiScenes.find(256 + shown.value);
  ASSERT_NE(tree, nullptr);
  int const root = tree->groupRoot(0);
  EXPECT_EQ(tree->node(root).lit, 1);
  EXPECT_NE(tree->node(root).flags & SceneNodeTree::kFlagSparedByHide, 0u);
  EXPECT_EQ(tree->find("tir", 0), -1) << "the muzzle node is detached";
  EXPECT_NE(tree->find("key", 0), -1);
  // Showing the same object again changes nothing.
  EXPECT_EQ(s.showObject(0).value, shown.value);

  // An object without a model: the scene goes, the slot is reused, the label
  // follows, and no file is looked for.
  ui::HostResult const purse = s.showObject(1);
  EXPECT_EQ(purse.value, shown.value);
  EXPECT_EQ(s.objectLabel, "Coins.");
  EXPECT_EQ(s.uiScenes.find(256 + shown.value), nullptr);
  // The message after << is evaluated only when the expectation fails, so reading the first error
  // is valid although the list is normally empty.
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors()[0];
  EXPECT_EQ(s.sceneSlots.objectIds()[static_cast<std::size_t>(shown.value)], SyntheticGame::kAppliedObject);

  // A model that the folder lacks is reported, once per object shown.
  std::filesystem::remove(folder.path() / "MESHES/OBJETS" / (SyntheticGame::kObjectModel + ".3DO"));
  // Closing the view resets the list index to -1, so the list has to be chosen again before the
  // key can be shown. The key's model is then loaded afresh, which is what brings the deleted file
  // to light.
  s.closeObjectView();
  s.setObjectList(0);
  // A missing model does not make the showing fail: the status is kValid as before, and the loss
  // appears in the engine errors.
  ASSERT_EQ(s.showObject(0).status, Status::kValid);
  ASSERT_EQ(s.engineErrors().size(), 1u);
  EXPECT_EQ(s.engineErrors()[0], "Object KEY: Game files: not found: MESHES/OBJETS/KEY.3DO");

  s.closeObjectView();
  EXPECT_EQ(s.objectListIndex, -1);
  EXPECT_EQ(s.shownObjectSlot, -1);
  EXPECT_EQ(s.shownObjectId, -1);
  // An object id of -1 marks the slot as free again. With the list index reset too, a further
  // showObject has no list to look in and answers kNone.
  EXPECT_EQ(s.sceneSlots.objectIds()[static_cast<std::size_t>(shown.value)], -1);
  EXPECT_EQ(s.showObject(0).status, Status::kNone);
}

TEST_F(SessionObjectsTest, WithEveryObjectSlotTakenTheViewShowsOnlyTheLabel) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // With id 99 in all the slots, none is left free for the key.
  s.sceneSlots.objectIds().fill(99);
  fill(0, {SyntheticGame::kObjectId});
  s.setObjectList(0);
  EXPECT_EQ(s.showObject(0).value, -1);
  EXPECT_EQ(s.objectLabel, "An old key with a long story.");
  // Slot -1 would give scene number 255. No such scene may appear when the search for a slot has
  // failed.
  EXPECT_EQ(s.uiScenes.find(256 - 1), nullptr);
}

TEST_F(SessionObjectsTest, APlaceInAnotherAreaSwitchesOnceTheStepIsOver) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // The expected position is read from the neighbour area's own record. Loading that record does
  // not show the area: shownArea still answers kArea further down.
  formats::ScenePoint const address = s.loadArea(SyntheticGame::kNeighbourArea)->scene.points.at(0);
  std::array<float, 3> const expected{static_cast<float>(address.position[0]), static_cast<float>(address.position[1]),
                                      static_cast<float>(address.position[2])};
  std::array<float, 3> position{};
  // One place is enabled, so index 1 has none behind it and gives -1.
  EXPECT_EQ(s.placePosition(1, &position), -1);
  // Asked for during a screen's update, the place answers from area 1's
  // record while area 0 stays loaded.
  int target = -1;
  s.screens.update(0);
  target = s.placePosition(0, &position);
  // The target is the place's address added to 0x20000000. It is the same number when the place is
  // asked for from inside its own area at the end, so the target does not tell whether a switch is
  // due; pendingAreaSwitch does.
  EXPECT_EQ(target, 0x20000000 + SyntheticGame::kPlaceAddress);
  EXPECT_EQ(position, expected);
  EXPECT_EQ(s.shownArea(), static_cast<uint32_t>(SyntheticGame::kArea));
  EXPECT_EQ(s.pendingAreaSwitch, SyntheticGame::kNeighbourArea);
  // The request only noted the area in pendingAreaSwitch. The step carries the switch out and sets
  // the field back to -1, and a controlled character must still exist in the new area.
  s.step(1.0f);
  EXPECT_EQ(s.pendingAreaSwitch, -1);
  EXPECT_EQ(s.shownArea(), static_cast<uint32_t>(SyntheticGame::kNeighbourArea));
  EXPECT_NE(s.persos.controlled(), nullptr);
  // In the area itself the loaded record answers and nothing switches.
  position = {};
  // The position was zeroed just before, so matching values can only come from this call and not
  // from the earlier answer.
  EXPECT_EQ(s.placePosition(0, &position), 0x20000000 + SyntheticGame::kPlaceAddress);
  EXPECT_EQ(position, expected);
  EXPECT_EQ(s.pendingAreaSwitch, -1);
}

TEST_F(SessionObjectsTest, ACombinationNeedsTheStateItsRowAsksFor) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.setObjectList(0);
  fill(0, {SyntheticGame::kObjectId, SyntheticGame::kWeaponObject, SyntheticGame::kAppliedObject});
  // Two list indexes share one number, the first in the upper 16 bits: pair(1, 2) is 0x00010002.
  // An upper half of 0xFFFF stands for a single object, whose index is in the lower half.
  auto const pair = [](unsigned first, unsigned second) { return (first << 16) | second; };
  EXPECT_EQ(s.combineObjects(pair(0, 2)).status, Status::kRefused) << "the row needs state 1";
  EXPECT_EQ(s.combineObjects(0xFFFF0000u | 1u).status, Status::kRefused) << "the weapon is not the special object";
  EXPECT_EQ(s.combineState, 0);
  // The key on its own raises the state from 0 to 1. The order of the calls matters: pair(0, 2) is
  // refused before this one and accepted after it.
  EXPECT_EQ(s.combineObjects(0xFFFF0000u | 0u).status, Status::kDone);
  EXPECT_EQ(s.combineState, 1);
  EXPECT_EQ(s.combineObjects(pair(0, 1)).status, Status::kRefused) << "no row for the key and the weapon";
  // The list has three entries, so index 7 here and index 5 in the next call point past it and are
  // refused.
  EXPECT_EQ(s.combineObjects(pair(0, 7)).status, Status::kRefused);
  EXPECT_EQ(s.combineObjects(0xFFFF0000u | 5u).status, Status::kRefused);
  ui::HostResult const made = s.combineObjects(pair(0, 2));
  EXPECT_EQ(made.status, Status::kDone);
  // The key and the purse, at indexes 0 and 2, are both gone, and the new picture stands in front
  // of the weapon. The state ends at -1, not at the 0 it started from.
  EXPECT_EQ(contents(0), (std::vector<int>{SyntheticGame::kPictureObject, SyntheticGame::kWeaponObject}));
  EXPECT_EQ(s.combineState, -1);
  s.setObjectList(-1);
  EXPECT_EQ(s.combineObjects(0).status, Status::kNone);
}

// With the second list shown, an object of it is not in the inventory: the
// inventory keeps every entry, whatever index the screen passes.
TEST_F(SessionObjectsTest, RemovalsTakeTheShownEntryOrTheObjectByIdFromTheListItLeaves) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // The inventory starts with the key and the second list holds the picture, so index 0 means a
  // different object in each. An operation that applied the shown index to the inventory would
  // take the key.
  std::vector<int> const inventory{SyntheticGame::kObjectId, SyntheticGame::kAppliedObject,
                                   SyntheticGame::kWeaponObject};
  struct Case {
    char const* name;
    std::function<ui::HostResult(GameSession&)> operation;
    int status;
  };
  Case const cases[] = {
      {"use", [](GameSession& g) { return g.UseObjectFromList(0); }, Status::kRefused},
      {"sell", [](GameSession& g) { return g.sellObject(0); }, Status::kRefused},
      {"move to the second list", [](GameSession& g) { return g.objectCommand(0, 7); }, Status::kRefused},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are filled anew and the money is read again for each case, so what one operation
    // changes cannot affect the next.
    fill(0, inventory);
    fill(1, {SyntheticGame::kPictureObject});
    s.setObjectList(1);
    int const money = stat(4);
    EXPECT_EQ(c.operation(s).status, c.status);
    EXPECT_EQ(contents(0), inventory);
    EXPECT_EQ(contents(1), std::vector<int>{SyntheticGame::kPictureObject});
    EXPECT_EQ(stat(4), money);
  }
  // Shown with the inventory, a sale takes the key at the index the screen passed.
  fill(0, inventory);
  fill(1, {SyntheticGame::kObjectId});
  s.setObjectList(0);
  setStat(4, 100);
  // The sale pays half the key's price. The second list holds a key as well, and that one has to
  // stay, since the inventory is the list shown.
  EXPECT_EQ(s.sellObject(0).status, Status::kDone);
  EXPECT_EQ(stat(4), 100 + SyntheticGame::kKeyPrice / 2);
  EXPECT_EQ(contents(0), (std::vector<int>{SyntheticGame::kAppliedObject, SyntheticGame::kWeaponObject}));
  EXPECT_EQ(contents(1), std::vector<int>{SyntheticGame::kObjectId});

  // Shown with the list it leaves, an object held twice leaves at the index
  // the screen passed, not where its id comes first.
  int const key = SyntheticGame::kObjectId;
  int const gun = SyntheticGame::kWeaponObject;
  int const purse = SyntheticGame::kAppliedObject;
  // A row holds the same object at indexes 0 and 2 with another between them, so the order that
  // remains tells which copy left. Selling index 2 of {key, gun, key} must leave {key, gun};
  // removing the first key would leave {gun, key}.
  struct Twice {
    char const* name;
    int list;
    std::vector<int> first, second;
    std::function<ui::HostResult(GameSession&)> operation;  // on index 2
    int status;
    std::vector<int> firstAfter, secondAfter;
  };
  // The use row expects kRefused although its purse leaves the list, because that is the answer
  // for an object applied to the player.
  Twice const twice[] = {
      {"use", 0, {purse, key, purse}, {}, [](GameSession& g) { return g.UseObjectFromList(2); }, Status::kRefused,
       {purse, key}, {}},
      {"sell", 0, {key, gun, key}, {}, [](GameSession& g) { return g.sellObject(2); }, Status::kDone, {key, gun}, {}},
      {"move to the second list", 0, {gun, key, gun}, {}, [](GameSession& g) { return g.objectCommand(2, 7); },
       Status::kDone, {gun, key}, {gun}},
      {"move to the inventory", 1, {}, {gun, key, gun}, [](GameSession& g) { return g.objectCommand(2, 8); },
       Status::kDone, {gun}, {gun, key}},
      {"discard", 1, {}, {gun, key, gun}, [](GameSession& g) { return g.objectCommand(2, 6); }, Status::kDone, {},
       {gun, key}},
  };
  for (Twice const& c : twice) {
    SCOPED_TRACE(c.name);
    fill(0, c.first);
    fill(1, c.second);
    s.setObjectList(c.list);
    EXPECT_EQ(c.operation(s).status, c.status);
    EXPECT_EQ(contents(0), c.firstAfter);
    EXPECT_EQ(contents(1), c.secondAfter);
  }
}

TEST_F(SessionObjectsTest, UsingAnObjectAppliesItOrPlacesItInTheArea) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.setObjectList(0);
  fill(0, {SyntheticGame::kAppliedObject, SyntheticGame::kObjectId});
  int const before = stat(4);
  // kRefused does not mean that nothing happened: the purse raises the money and leaves the list.
  // The key moves up to index 0, where the next call finds it.
  EXPECT_EQ(s.UseObjectFromList(0).status, Status::kRefused);
  EXPECT_EQ(stat(4), before + SyntheticGame::kAppliedAmount);
  EXPECT_EQ(contents(0), std::vector<int>{SyntheticGame::kObjectId});

  ui::HostResult const placed = s.UseObjectFromList(0);
  // The key is placed, not applied, so the answer is kDone with the scene slot it now occupies.
  // That empties the inventory, which is why using index 0 once more is refused, while list 5
  // gives kNone.
  EXPECT_EQ(placed.status, Status::kDone);
  ASSERT_GE(placed.value, 0);
  EXPECT_EQ(s.sceneSlots.objectIds()[static_cast<std::size_t>(placed.value)], SyntheticGame::kObjectId);
  EXPECT_TRUE(contents(0).empty());
  EXPECT_TRUE(s.tagVm.blockWatch());
  EXPECT_EQ(s.UseObjectFromList(0).status, Status::kRefused);
  s.setObjectList(5);
  EXPECT_EQ(s.UseObjectFromList(0).status, Status::kNone);
}

TEST_F(SessionObjectsTest, ObjectCommandsFollowTheRecordsFlagsAndTheLists) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // A row gives both lists before and after the command. They are compared for refusals too, since
  // a refused command must leave them as they were.
  struct Case {
    char const* name;
    int list;
    std::vector<int> first, second;
    int index, command;
    ui::HostResult answer;
    std::vector<int> firstAfter, secondAfter;
  };
  int const key = SyntheticGame::kObjectId;
  int const gun = SyntheticGame::kWeaponObject;
  int const purse = SyntheticGame::kAppliedObject;
  // Command 6 discards from the second list, 7 moves an object there, 8 moves it to the inventory,
  // and 9 and 10 only test it. For an index past the list or an unknown command the status is the
  // command number itself, here 7 and 12. A moved gun lands in front of the key, while the purse
  // is applied and ends in neither list.
  Case const cases[] = {
      {"index past the list", 0, {key}, {}, 3, 7, {0, 7}, {key}, {}},
      {"no record", 0, {20}, {}, 0, 7, {0, Status::kValid}, {20}, {}},
      {"discard a discardable object", 1, {}, {gun}, 0, 6, {0, Status::kDone}, {}, {}},
      {"discard an object that is not discardable", 1, {}, {purse}, 0, 6, {0, Status::kRefused}, {}, {purse}},
      {"type 1 stays in the inventory", 0, {key}, {}, 0, 7, {0, Status::kRefused}, {key}, {}},
      {"the weapon to the second list", 0, {gun, key}, {}, 0, 7, {0, Status::kDone}, {key}, {gun}},
      {"back to the inventory", 1, {key}, {gun}, 0, 8, {0, Status::kDone}, {gun, key}, {}},
      {"an applied object goes to the player", 1, {}, {purse}, 0, 8, {0, Status::kDone}, {}, {}},
      {"in the inventory already", 0, {gun}, {key}, 0, 8, {0, Status::kRefused}, {gun}, {key}},
      {"discard what the second list does not hold", 0, {gun, key}, {key}, 0, 6, {0, Status::kRefused},
       {gun, key}, {key}},
      {"type test", 0, {key}, {}, 0, 9, {0, Status::kRefused}, {key}, {}},
      {"discardable test", 0, {gun}, {}, 0, 10, {0, Status::kDone}, {gun}, {}},
      {"unknown command", 0, {gun}, {}, 0, 12, {0, 12}, {gun}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    fill(0, c.first);
    fill(1, c.second);
    s.setObjectList(c.list);
    ui::HostResult const answer = s.objectCommand(c.index, c.command);
    EXPECT_EQ(answer.value, c.answer.value);
    EXPECT_EQ(answer.status, c.answer.status);
    EXPECT_EQ(contents(0), c.firstAfter);
    EXPECT_EQ(contents(1), c.secondAfter);
  }
}

TEST_F(SessionObjectsTest, StatusPriceAndSelectionOfListEntries) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  fill(0, {SyntheticGame::kWeaponObject});
  s.world.objects().resetList(3, 16);
  fill(3, {SyntheticGame::kWeaponObject, SyntheticGame::kObjectId, 6});
  s.setObjectList(3);
  // The inventory filled above holds the same weapon, hence the refusal. The key is not held and
  // gets kDone, and so does index 9, which is past the three entries.
  EXPECT_EQ(s.objectStatus(0).status, Status::kRefused) << "a weapon already held";
  EXPECT_EQ(s.objectStatus(1).status, Status::kDone);
  EXPECT_EQ(s.objectStatus(9).status, Status::kDone);
  EXPECT_EQ(s.objectPrice(1).value, SyntheticGame::kKeyPrice);
  EXPECT_EQ(s.objectPrice(1).status, Status::kDone);
  // Object 6 has an empty record and costs 0. Index 3 has no entry at all and answers kNone.
  EXPECT_EQ(s.objectPrice(2).value, 0);
  EXPECT_EQ(s.objectPrice(3).status, Status::kNone);
  s.selectObject(1);
  EXPECT_EQ(s.selectedObject, SyntheticGame::kObjectId);
  s.selectObject(2);  // an empty record is still a record
  EXPECT_EQ(s.selectedObject, 6);
  // Index 8 has no entry, so the earlier selection stays. It takes clearSelectedObject to bring it
  // back to -1.
  s.selectObject(8);
  EXPECT_EQ(s.selectedObject, 6);
  s.clearSelectedObject();
  EXPECT_EQ(s.selectedObject, -1);
  s.setObjectList(0);
  EXPECT_EQ(s.objectStatus(0).status, Status::kNone);
  // The session and its text source have to agree on an entry's state.
  EXPECT_EQ(s.objectItemState(0), s.objectTextSource().itemState(0));
}

TEST_F(SessionObjectsTest, BuyingSpendsTheMoneyAndAnAppliedPurchaseLeavesTheListAlone) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.world.objects().resetList(3, 16);
  fill(3, {SyntheticGame::kObjectId, SyntheticGame::kAppliedObject});
  fill(0, {});
  s.setObjectList(3);
  // One unit short is refused and nothing reaches the inventory. With the price plus 5 the key is
  // bought and exactly 5 remain.
  setStat(4, SyntheticGame::kKeyPrice - 1);
  EXPECT_EQ(s.buyObject(0).status, Status::kRefused);
  EXPECT_TRUE(contents(0).empty());
  setStat(4, SyntheticGame::kKeyPrice + 5);
  EXPECT_EQ(s.buyObject(0).status, Status::kDone);
  EXPECT_EQ(contents(0), std::vector<int>{SyntheticGame::kObjectId});
  EXPECT_EQ(stat(4), 5);
  // The purse's price is its amount (one word of the record serves both). It
  // is applied and leaves the list alone; the price is taken from the money
  // read before the purse added to it.
  EXPECT_EQ(s.buyObject(1).status, Status::kRefused);
  // With an amount of 50, for example, the money read is 51 and the purse raises it to 101, but 51
  // - 50 = 1 is what is stored in the end.
  setStat(4, SyntheticGame::kAppliedAmount + 1);
  EXPECT_EQ(s.buyObject(1).status, Status::kDone);
  EXPECT_EQ(stat(4), 1);
  EXPECT_EQ(contents(0), std::vector<int>{SyntheticGame::kObjectId});
  // Index 4 is past the two entries and answers kValid, unlike the kNone given when no list is
  // shown.
  EXPECT_EQ(s.buyObject(4).status, Status::kValid);

  s.setObjectList(2);
  setStat(5, 10);
  // With list 2 shown the argument acts as an amount taken from statistic 5, not as an index: 10
  // from 10 leaves 0, after which even 1 is refused.
  EXPECT_EQ(s.buyObject(10).status, Status::kDone);
  EXPECT_EQ(stat(5), 0);
  EXPECT_EQ(s.buyObject(1).status, Status::kRefused);
  s.setObjectList(-1);
  EXPECT_EQ(s.buyObject(0).status, Status::kNone);
  EXPECT_EQ(s.sellObject(0).status, Status::kNone);
}

}  // namespace
}  // namespace zalvern::game
