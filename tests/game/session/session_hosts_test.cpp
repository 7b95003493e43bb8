// The session's camera, traffic, duel, door and HUD hosts on the synthetic
// game: what each slot answers with and without what it needs, and what its
// calls change in the session's parts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/bmp_writer.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// Calls the session's host objects directly, the way the camera, traffic, duel and HUD code would,
// and checks the answers against the session's own parts. The hosts exist once the session is made
// and hold no copy of the player or area: the same host answers "nothing" before the start and
// real values after it. Many tests use that by asking first, then starting or stepping, then
// asking again. Where the decor or a picture matters, its file is written before the start, since
// the session reads it from the folder.
constexpr uint32_t kWaterFlag = 0x20000000;
// Set on every node of the player's model while the player is under water, and cleared again on
// leaving it.
constexpr uint32_t kShimmerFlag = 0x08000000;

// Area 0's decor with the room's floor node renamed and flagged.
void writeDecor(testing::TempFolder const& folder, std::string const& floorName, uint32_t floorFlags) {
  // Begins from the fixture's whole decor, so a test's result can differ only through the floor's
  // name and flags.
  testing::ThreeDoModelFixture decor = testing::areaDecorFixture();
  for (auto& node : decor.nodes) {
    if (node.name != SyntheticGame::kFloorNode) continue;
    node.name = floorName;
    // The flags are added to those the fixture gave the node; a value of 0 leaves them as they
    // were.
    node.flags |= floorFlags;
  }
  folder.write("MESHES/DECORS/DECOR0.3DO", testing::writeThreeDo(decor).data());
}

// A point above the middle of area 0's floor.
constexpr std::array<float, 3> kAboveFloor{0.0f, SyntheticGame::kFloorHeight - 100.0f, -100.0f};

struct SessionHostsTest : testing::SessionFixture {};

// Every part's failures reach the session's warnings, in the parts' order
// after the engine errors, each text once however often it was reported; the
// scene scripts' failures stay out of them and reach the log's list.
TEST_F(SessionHostsTest, EveryPartsMessagesReachTheWarningsOnce) {
  // Made but not started, so nothing has failed yet and both lists begin empty.
  ASSERT_TRUE(make());
  GameSession& s = *session;
  EXPECT_TRUE(s.loggedWarnings().empty());
  ui::Instance instance;
  formats::Scx script;
  formats::ScxObject object;
  formats::ScxCommand wait;
  wait.code = 0x6000017;  // a wait, whose duration is missing from the pool
  // The second round repeats the same texts, so a list that kept duplicates would come out twice
  // as long. The gauge's count goes 3, then 6, and its message still appears once, without the
  // number.
  for (int twice = 0; twice < 2; ++twice) {
    s.reportError("Engine: first");
    s.dialogues.reportError("UpdateTextMenu: entry 9 missing from the dialogue");
    s.characterHost.reportError("perso has no script assigned ! ");
    s.missingDrawerCounts["gauge"] += 3;
    EXPECT_EQ(s.screens.system.dispatch(0x4242, instance, 0), 0);
    s.speech.warnings.push_back("Speech: a");
    s.sceneCamera->reportMessage("SetCameraMode(mode outside table)");
    s.passers.errors.report("Passers: b");
    s.shooter.messages.report("Shooter: c");
    ++s.shooter.unsupportedCalls["RaycastObjects(instance object)"];
    s.duel->messages.report("Duel: d");
    // The command cannot read its parameter and answers 255. Its message goes to the log's list
    // and must not show up among the collected warnings.
    EXPECT_EQ(s.sceneScripts.runCommand(script, object, wait, 1.0f), 255);
  }
  std::vector<std::string> const expected = {"Engine: first",
                                             "UpdateTextMenu: entry 9 missing from the dialogue",
                                             "perso has no script assigned ! ",
                                             "UI: no drawer for gauge",
                                             "UI: no handler for key 0x00004242",
                                             "Speech: a",
                                             "SetCameraMode(mode outside table)",
                                             "Passers: b",
                                             "Shooter: c",
                                             "Shooter: not done: RaycastObjects(instance object)",
                                             "Duel: d"};
  EXPECT_EQ(s.collectWarnings(), expected);
  std::vector<std::string> const logged = s.loggedWarnings();
  // Two failing runs leave one entry here too, so repeated texts are also merged in the log's
  // list.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("command 0x6000017: parameter 0 outside the pool"), std::string::npos) << logged[0];
}

// --- The camera host ---------------------------------------------------------

TEST_F(SessionHostsTest, CameraHostFindsThePlayerAndAnswersNothingOutsideItsTables) {
  // The host is taken before the start and used across it, so it has to look the player up at each
  // call instead of remembering one.
  ASSERT_TRUE(make());
  GameSession& s = *session;
  CameraHost& camera = *s.cameraHost;
  // No player yet: the player's pose and slot are empty.
  EXPECT_FALSE(camera.playerPose().present);
  EXPECT_EQ(camera.playerSlot(), -1);
  s.start();
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  Perso const& p = *s.persos.perso(player);
  EXPECT_EQ(camera.playerSlot(), player);

  PersoPose const pose = camera.playerPose();
  ASSERT_TRUE(pose.present);
  EXPECT_EQ(pose.position, p.position);
  // The heading is the middle one of the three angles, the turn about the vertical axis.
  EXPECT_EQ(pose.heading, p.angles[1]);
  EXPECT_EQ(pose.height, p.boundsMaxY);
  EXPECT_EQ(pose.controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(pose.hasRoot) << "the model has a head";
  SceneNodeTree const* tree = s.persos.treeOf(p.sceneEntry);
  ASSERT_NE(tree, nullptr);
  // The root's position is the node's own one, while the first aim point below is the position
  // after the parents' transforms.
  EXPECT_EQ(pose.rootPosition, tree->node(p.rootNode).position);

  // The head, turned with its parents, and the heading of the model.
  AimPoints const aim = camera.persoAimPoints(player);
  ASSERT_TRUE(aim.present);
  EXPECT_EQ(aim.first, tree->node(p.bodyPartNodes[1]).transformedPosition);
  EXPECT_EQ(aim.second, tree->node(p.bodyPartNodes[1]).position);
  std::array<float, 9> const r = s.persos.worldRotation(player);
  // The heading comes from the last row of the world rotation, turned to degrees by 57.29578. For
  // an unrotated model r[8] is 1 and r[6] is 0, so atan2 gives -90 and the added 90 brings the
  // heading to 0.
  EXPECT_NEAR(aim.heading, std::atan2(-r[8], -r[6]) * 57.29578f + 90.0f, 1e-3f);

  struct Empty {
    char const* name;
    bool present;
  };
  Vec3 position{}, angles{};
  int16_t angle = 0;
  // Ids carry their kind in the high bits: 0x40000000 plus a number is a traffic object,
  // 0x20000000 plus a number an address, so 0x20010000 asks for address 0x10000. A bare 3 or 5 is
  // a character slot and both lookups refuse it. The calls run while the list is built and share
  // the scratch variables, so only their answers are checked.
  for (Empty const c : {Empty{"pose of slot 100", camera.persoPose(100).present},
                        Empty{"pose of slot -1", camera.persoPose(-1).present},
                        Empty{"pose of a free slot", camera.persoPose(player + 1).present},
                        Empty{"aim points of slot 100", camera.persoAimPoints(100).present},
                        Empty{"object slot 48", camera.objectPose(48, position, angles)},
                        Empty{"traffic object 40", camera.trafficObjectPosition(0x40000000 + 40, position)},
                        Empty{"traffic object 0 without traffic", camera.trafficObjectPosition(0x40000000, position)},
                        Empty{"traffic direction 40", camera.trafficObjectDirection(0x40000000 + 40, position)},
                        Empty{"a character slot as a traffic object", camera.trafficObjectPosition(3, position)},
                        Empty{"address 0x10000", camera.addressPose(0x20010000, position, angle)},
                        Empty{"address 5 not loaded", camera.addressPose(0x20000005, position, angle)},
                        Empty{"a character slot as an address", camera.addressPose(5, position, angle)}}) {
    EXPECT_FALSE(c.present) << c.name;
  }
  SceneScriptCamera script;
  EXPECT_FALSE(camera.sceneScriptCamera(script, 1.0)) << "no editing plays";
}

TEST_F(SessionHostsTest, CameraHostShowsOnlyShownEntriesAndMarksCuts) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  CameraHost& camera = *s.cameraHost;
  int const entry = s.sceneGraph.slotOfArea(SyntheticGame::kArea);
  ASSERT_GE(entry, 0);
  EXPECT_TRUE(camera.isSlotShown(entry));
  // With entry being 0 or 1, 1 - entry is the other scene entry; 2 is past the end and must be
  // refused, not read.
  EXPECT_FALSE(camera.isSlotShown(1 - entry)) << "empty";
  EXPECT_FALSE(camera.isSlotShown(2));
  // Hiding leaves the area in its entry and changes only the state, so the host must look at the
  // state and not just at whether something is loaded.
  s.sceneGraph.hideArea(SyntheticGame::kArea);
  ASSERT_EQ(s.sceneGraph.entry(entry).state, SceneGraph::kHidden);
  EXPECT_FALSE(camera.isSlotShown(entry)) << "loaded but not shown";

  EXPECT_FALSE(s.takeCameraCut());
  // The cut is kept until somebody takes it, and taking it clears it, so one cut is seen by a
  // single reader once.
  camera.cameraCut();
  EXPECT_TRUE(s.takeCameraCut());
  EXPECT_FALSE(s.takeCameraCut()) << "read once";
}

TEST_F(SessionHostsTest, CameraHostTakesTheScriptCameraWhileAnEditingPlays) {
  ASSERT_TRUE(makeAndStart());
  SceneGraph::ScriptCamera& script = session->sceneGraph.scriptCamera();
  // Eight different values show which goes where: the first three are the eye, the next three the
  // target, then the roll and the field of view.
  script.values = {1, 2, 3, 4, 5, 6, 7, 8};
  SceneScriptCamera out;
  // The values are already in place here, but without the active mark they must not be taken.
  EXPECT_FALSE(session->cameraHost->sceneScriptCamera(out, 1.0));
  script.active = true;
  ASSERT_TRUE(session->cameraHost->sceneScriptCamera(out, 1.0));
  EXPECT_EQ(out.eye, (Vec3{1, 2, 3}));
  EXPECT_EQ(out.target, (Vec3{4, 5, 6}));
  EXPECT_EQ(out.roll, 7.0f);
  EXPECT_EQ(out.fieldOfView, 8.0f);
}

TEST(SessionCameraHostTest, GroundAndRaysTellWaterByTheSurfacesFlag) {
  struct Case {
    char const* name;
    uint32_t flags;
    bool water;
  };
  // Each case needs a world of its own, because the floor's flag has to be in the decor file
  // before the area is loaded.
  for (Case const c : {Case{"plain floor", 0, false}, Case{"water", kWaterFlag, true}}) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world;
    writeDecor(world.folder, SyntheticGame::kFloorNode, c.flags);
    ASSERT_TRUE(world.makeAndStart());
    world.step();  // the shown area's collision trees
    CameraHost& camera = *world.session->cameraHost;
    float height = 0.0f;
    // Starts as the opposite of the expected answer, so a host that leaves the variable unwritten
    // fails the check.
    bool water = !c.water;
    ASSERT_TRUE(camera.groundHeight(kAboveFloor, height, water));
    // The height is the distance down to the ground, not the ground's y: the point lies 100 above
    // the floor, so it reads 100.
    EXPECT_NEAR(height, 100.0f, 1e-3f);
    EXPECT_EQ(water, c.water);

    Vec3 hit{};
    water = !c.water;
    // The ray goes 200 down from 100 above the floor and so ends 100 below it, crossing the
    // surface halfway. Unlike the ground height, the hit is a point in the world, so its y is the
    // floor's own height.
    ASSERT_TRUE(camera.raycast(kAboveFloor, {kAboveFloor[0], kAboveFloor[1] + 200.0f, kAboveFloor[2]}, hit, water));
    EXPECT_NEAR(hit[1], SyntheticGame::kFloorHeight, 1e-3f);
    EXPECT_EQ(water, c.water);
    EXPECT_FALSE(camera.groundHeight({5000.0f, 0.0f, 5000.0f}, height, water)) << "beyond the floor";
  }
}

TEST_F(SessionHostsTest, UnderwaterShimmerGoesOnAndOffOverThePlayersWholeModel) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.cameraHost->setPlayerUnderwater(true);  // no player: nothing to mark
  s.start();
  Perso const& p = *s.persos.controlled();
  SceneNodeTree const& tree = *s.persos.treeOf(p.sceneEntry);
  std::vector<int> subtree;
  tree.forEachInSubtree(p.rootNode, [&subtree](int node) { subtree.push_back(node); });
  // The model must have several nodes, or marking the root alone would pass for marking the whole
  // model.
  ASSERT_GE(subtree.size(), 5u);
  auto shimmering = [&] {
    int count = 0;
    for (int node : subtree) count += (tree.node(node).flags & kShimmerFlag) != 0 ? 1 : 0;
    return count;
  };
  EXPECT_EQ(shimmering(), 0);
  s.cameraHost->setPlayerUnderwater(true);
  EXPECT_EQ(shimmering(), static_cast<int>(subtree.size()));
  // The decor and the player's model live in the same node tree, so the marking must stop at the
  // model's subtree. The decor's root is looked at as a witness outside it.
  int const decorRoot = s.sceneGraph.entry(s.sceneGraph.slotOfArea(SyntheticGame::kArea)).tree.groupBase(0);
  ASSERT_EQ(tree.node(decorRoot).name, "decor0");
  EXPECT_EQ(tree.node(decorRoot).flags & kShimmerFlag, 0u) << "the decor stays dry";
  s.cameraHost->setPlayerUnderwater(false);
  EXPECT_EQ(shimmering(), 0);
}

// The mended fault: a script waiting for a camera travel (wait state 7) goes
// on once the travel ends, after the session's observer heard of it.
TEST_F(SessionHostsTest, ATravelsEndResumesTheContextThatWaitsForIt) {
  // The context is put into the waiting state by hand, standing in for a script that asked for the
  // travel and then waited.
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  std::vector<uint8_t> const script{0x02, 0x03};
  vm::TagContext* context = s.tagVm.allocateContext(0, script, 1, 0, 0);
  ASSERT_NE(context, nullptr);
  context->state = vm::kTagWaitCamera;
  std::vector<int> heard;
  s.cameraMoveObserver = [&](unsigned move) {
    heard.push_back(static_cast<int>(move));
    // Checked inside the callback, since after the step the context has already been resumed and
    // the order could no longer be seen.
    EXPECT_EQ(context->state, vm::kTagWaitCamera) << "the observer hears first";
  };
  CameraRequest& request = s.characters.globals.cameraRequest;
  request.mode = 5;
  // Eye and target both follow the player, a slot that is sure to exist after the start.
  request.eyeSlot = request.targetSlot = s.persos.controlledSlot();
  request.travelTime = 10.0f;
  request.travelKind = 0;
  // The event number ties the travel to the waiting context. It goes into the request and comes
  // back when the travel ends, which is how the right context is found and resumed.
  int32_t const event = s.loop->engine().cameraWaitEvent(s.tagVm.ref(context));
  request.eventId = event;
  s.characterHost.SetCameraMode(request);
  ASSERT_EQ(s.sceneCamera->travel().active, 1);
  // The travel time is 10, so after nine steps it must still be running. It then gets up to three
  // more steps, and the loop stops as soon as the observer has been called.
  for (int i = 0; i < 9; ++i) step();
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(context->state, vm::kTagWaitCamera);
  for (int i = 0; i < 3 && heard.empty(); ++i) step();
  // Exactly one call with the request's own number: an end reported twice or for another event
  // would fail here.
  EXPECT_EQ(heard, std::vector<int>{event});
  EXPECT_NE(context->state, vm::kTagWaitCamera);
}

// --- The traffic host --------------------------------------------------------

TEST_F(SessionHostsTest, TrafficHostReachesThePlayerOnlyWhenThereIsOne) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  TrafficCameraHost& traffic = *s.trafficHost;
  // Before the start each question has an answer for "none": a null character, -1 for an index or
  // an area code, false for the scene.
  EXPECT_EQ(traffic.playerPerso(), nullptr);
  EXPECT_EQ(traffic.playerIndex(), -1);
  EXPECT_FALSE(traffic.isSceneActive());
  EXPECT_EQ(traffic.currentAreaCode(), -1);

  s.start();
  int const slot = s.persos.controlledSlot();
  Perso& p = *s.persos.controlled();
  EXPECT_EQ(traffic.playerPerso(), &p);
  EXPECT_EQ(traffic.playerIndex(), slot);
  EXPECT_TRUE(traffic.isSceneActive());
  EXPECT_EQ(traffic.currentAreaCode(), SyntheticGame::kArea);
  EXPECT_EQ(traffic.getCameraMode(), s.sceneCamera->currentMode());

  // The model moves by the displacement; its rendering comes back.
  SceneNodeTree& tree = *s.persos.treeOf(p.sceneEntry);
  // This is a copy. A reference would move along with the node, and the comparison below would
  // then be against the moved position.
  auto const before = tree.node(p.rootNode).position;
  traffic.setPlayerPosition({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(tree.node(p.rootNode).position, (Vec3{before[0] + 1.0f, before[1] + 2.0f, before[2] + 3.0f}));
  // Hidden first, so that showing the model has something to undo.
  s.persos.setModelRenderSuppressed(slot, true);
  traffic.showPlayerModel();
  EXPECT_EQ(tree.node(p.rootNode).flags & SceneNodeTree::kFlagRenderSuppressed, 0u);

  // The jump in progress is dropped; the camera request goes to the camera.
  s.characters.modeState.jumping = 1;
  traffic.clearPendingRequest();
  EXPECT_EQ(s.characters.modeState.jumping, 0);
  CameraRequest request;
  request.mode = 3;
  request.eyeSlot = request.targetSlot = slot;
  traffic.setCameraMode(request);
  EXPECT_EQ(s.sceneCamera->currentMode(), 3);
  traffic.setScreenFadeMode(1);
  EXPECT_EQ(s.screenFade.curtain, render::ScreenFade::kCurtainClosing);
  traffic.closeScreens();
  EXPECT_EQ(s.openScreenCode, 0);

  // Without a player nothing is touched: the character that was the player
  // keeps its model's place, look and rotation, and its floor; it goes on
  // with a move graph of its own, as a duel's opponent does, whose input the
  // pause of the player's control leaves alone.
  s.persos.activate(-1);
  // The reference p stays in use: the character remains in its slot and is only no longer the
  // controlled one.
  ASSERT_EQ(traffic.playerPerso(), nullptr);
  ASSERT_TRUE(s.characters.installControl(slot, p.ctlFile, false));
  ASSERT_TRUE(p.control);
  uint32_t const controlFlags = p.control->flags;
  // Both flags must be clear beforehand, otherwise a pause that wrongly reached this character
  // would leave the flags equal and go unseen.
  ASSERT_EQ(controlFlags & (CharacterControl::kInputHeld | CharacterControl::kInputDisabled), 0u);
  s.persos.setModelRenderSuppressed(slot, true);
  // The root is held by reference and read again after the calls, while its position, flags and
  // rotation are copied as the state to compare with.
  SceneNodeTree::Node const& root = tree.node(p.rootNode);
  auto const position = root.position;
  uint32_t const flags = root.flags;
  math::Mat3 const rotation = root.extraRotation;
  bool const rotationSet = root.extraRotationSet;
  // Two made-up heights that a search for the floor would replace, so finding them unchanged shows
  // that none was done.
  p.floorHeight = 1.0f;
  p.previousFloorHeight = 2.0f;
  math::Mat3 const slider{0, 0, 1, 0, 1, 0, -1, 0, 0};
  // A quarter turn about the vertical axis must differ from the character's own rotation, or a
  // host that wrongly applied it could not be told from one that did nothing.
  ASSERT_NE(slider, p.rotation);
  traffic.pausePlayerControl(true);
  EXPECT_EQ(p.control->flags, controlFlags) << "its input neither held nor disabled";
  traffic.showPlayerModel();
  traffic.setPlayerPosition({1.0f, 2.0f, 3.0f});
  traffic.setPlayerTransform(slider.data());
  traffic.resolvePlayerCollision();
  EXPECT_EQ(root.position, position);
  EXPECT_EQ(root.flags, flags) << "still hidden";
  EXPECT_EQ(root.extraRotation, rotation);
  EXPECT_EQ(root.extraRotationSet, rotationSet);
  EXPECT_FALSE(p.useRotationOverride);
  EXPECT_EQ(p.floorHeight, 1.0f);
  EXPECT_EQ(p.previousFloorHeight, 2.0f) << "no floor looked for";
}

TEST_F(SessionHostsTest, PausingThePlayersControlHoldsItsInputAndReleasingLetsItGo) {
  ASSERT_TRUE(makeAndStart());
  CharacterControl& control = *session->persos.controlled()->control;
  struct Case {
    bool pause;
    bool held;
    bool disabled;
  };
  // The order matters: the release runs on the control the pause has just held, so it shows both
  // flags being taken off again.
  for (Case const c : {Case{true, true, true}, Case{false, false, false}}) {
    SCOPED_TRACE(c.pause);
    session->trafficHost->pausePlayerControl(c.pause);
    EXPECT_EQ((control.flags & CharacterControl::kInputHeld) != 0, c.held);
    EXPECT_EQ((control.flags & CharacterControl::kInputDisabled) != 0, c.disabled);
  }
}

TEST_F(SessionHostsTest, ASlidersRotationOverridesThePlayersUntilItsOwnComesBack) {
  ASSERT_TRUE(makeAndStart());
  Perso& p = *session->persos.controlled();
  SceneNodeTree::Node const& root = session->persos.treeOf(p.sceneEntry)->node(p.rootNode);
  math::Mat3 const slider{0, 0, 1, 0, 1, 0, -1, 0, 0};
  ASSERT_NE(slider, p.rotation);
  struct Case {
    char const* name;
    math::Mat3 rotation;
    bool overridden;
  };
  // The slider's rotation comes first, so the second case has an override to end. Passing the
  // player's own rotation is what ends it; there is no separate call. The model's root gets the
  // given rotation in both cases.
  for (Case const& c : {Case{"the slider's", slider, true}, Case{"the player's own", p.rotation, false}}) {
    SCOPED_TRACE(c.name);
    session->trafficHost->setPlayerTransform(c.rotation.data());
    EXPECT_EQ(p.useRotationOverride != 0, c.overridden);
    // Once the override is off, its stored matrix no longer counts, so it is compared only while
    // in force.
    if (c.overridden) {
      EXPECT_EQ(p.rotationOverride, slider);
    }
    EXPECT_TRUE(root.extraRotationSet);
    EXPECT_EQ(root.extraRotation, c.rotation);
  }
}

TEST_F(SessionHostsTest, AreaCodesComeFromLoadedSceneEntriesOnly) {
  ASSERT_TRUE(makeAndStart());
  Perso& p = *session->persos.controlled();
  int const entry = session->sceneGraph.slotOfArea(SyntheticGame::kArea);
  struct Case {
    int pinned;
    int area;
  };
  // -1 is a character tied to no entry, 1 - entry an empty one and 2 an entry past the end. All
  // three give -1 as the area code.
  for (Case const c : {Case{-1, -1}, Case{entry, SyntheticGame::kArea}, Case{1 - entry, -1}, Case{2, -1}}) {
    SCOPED_TRACE(c.pinned);
    p.pinnedSceneSlot = c.pinned;
    EXPECT_EQ(session->trafficHost->areaCodeOf(p), c.area);
  }
}

// The slider's destination is the n-th enabled place; once its area is in,
// the camera finds the place's address.
TEST_F(SessionHostsTest, TheSlidersDestinationIsAnEnabledPlaceWhoseAddressTheCameraThenFinds) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  int const target = 0x20000000 + SyntheticGame::kPlaceAddress;
  std::array<float, 3> position{};
  // The index counts enabled places from 0. With a single one, index 1 is already past the end,
  // and -1 is refused as well.
  EXPECT_EQ(s.trafficHost->selectDestination(1, &position), -1) << "one place is enabled";
  EXPECT_EQ(s.trafficHost->selectDestination(-1, nullptr), -1);
  // A successful choice does three things: it returns the place's address, writes its position,
  // and asks for the switch to the place's area. The position is known although that area is not
  // loaded yet.
  ASSERT_EQ(s.trafficHost->selectDestination(0, &position), target);
  formats::ScenePoint const place = s.loadArea(SyntheticGame::kNeighbourArea)->scene.points.at(0);
  EXPECT_EQ(position, (std::array<float, 3>{static_cast<float>(place.position[0]), static_cast<float>(place.position[1]),
                                           static_cast<float>(place.position[2])}));
  EXPECT_EQ(s.pendingAreaSwitch, SyntheticGame::kNeighbourArea);
  // The position is optional, so a null pointer must still give the same address.
  EXPECT_EQ(s.trafficHost->selectDestination(0, nullptr), target) << "without a place to write";

  Vec3 at{};
  int16_t angle = -1;
  EXPECT_FALSE(s.cameraHost->addressPose(target, at, angle)) << "area 1 is not loaded yet";
  // The requested switch is carried out by the session's step, not by the choice itself, so the
  // address can be looked up only from here on.
  step();
  ASSERT_EQ(s.shownArea(), static_cast<uint32_t>(SyntheticGame::kNeighbourArea));
  ASSERT_TRUE(s.cameraHost->addressPose(target, at, angle));
  EXPECT_EQ(at, position);
  EXPECT_EQ(angle, place.angle);
}

TEST(SessionTrafficHostTest, LanesAreSurfacesNamedXOrOP) {
  struct Case {
    char const* floor;
    bool lane;
  };
  // The start of the name decides: "aOPlane" holds the same letters further in and is no lane. The
  // floor is written with no extra flags, so the name is the only difference between the cases.
  for (Case const c : {Case{"OPlane", true}, Case{"X1", true}, Case{"aOPlane", false},
                       Case{SyntheticGame::kFloorNode.c_str(), false}}) {
    SCOPED_TRACE(c.floor);
    testing::SessionWorld world;
    writeDecor(world.folder, c.floor, 0);
    ASSERT_TRUE(world.makeAndStart());
    world.step();
    EXPECT_EQ(world.session->trafficHost->isOnGround(kAboveFloor), c.lane);
    EXPECT_FALSE(world.session->trafficHost->isOnGround({5000.0f, 0.0f, 5000.0f})) << "nothing below";
  }
}

// --- The duel, door and HUD hosts ----------------------------------------------

TEST_F(SessionHostsTest, TheDuelsHostMovesTheCameraTheGaugesAndTheCurtain) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  CharacterCameraRequest request;
  request.mode = 14;
  request.subject = request.secondSubject = s.persos.controlledSlot();
  s.duelHost->setCameraMode(request);
  EXPECT_EQ(s.sceneCamera->currentMode(), 14);

  // An uncommon clock value, so that finding it in the panel's time shows that the call took it
  // from the clock.
  s.setGameClockMs(4321);
  s.duelHost->initializeHudGauges();
  EXPECT_EQ(s.hud->panelTime, 4321) << "the gauges start afresh";

  // 1 closes the curtain and 0 opens it again, so the order of the two calls makes each one change
  // the state.
  s.duelHost->setScreenFadeMode(1);
  EXPECT_EQ(s.screenFade.curtain, render::ScreenFade::kCurtainClosing);
  s.duelHost->setScreenFadeMode(0);
  EXPECT_EQ(s.screenFade.curtain, render::ScreenFade::kCurtainOpening);
}

// The fight's script data comes in with the fight; the adventure's comes
// back only by the routine's exact name.
TEST(SessionDuelHostTest, TheFightsScriptDataComesAndTheAdventuresComesBackByItsExactName) {
  testing::SessionWorld world({.duel = true});
  ASSERT_TRUE(world.make());
  GameSession& s = *world.session;
  // The ids of the loaded sprite models tell which script data is in force, since fight and
  // adventure each bring a different sprite.
  auto sprites = [&s] {
    std::vector<int> ids;
    for (SpriteModel const& model : s.effects.spriteModels()) ids.push_back(model.id);
    return ids;
  };
  s.duelHost->loadFightScript();
  ASSERT_EQ(s.scriptDataSets.count("fight.SCX"), 1u);
  std::vector<int> const fight{SyntheticGame::kFightSprite};
  EXPECT_EQ(sprites(), fight);
  // None of these may bring the adventure's data back: two differ only in letter case, one has a
  // space at the end, one names another routine and one is empty. The null below must be let
  // through without effect too.
  for (char const* routine : {"LoadScptDataScene(aventure.SCX)", "LoadScptDataScene(AVENTURE.scx)",
                              "LoadScptDataScene(aventure.scx) ", "ResetSpriteSystem", ""}) {
    SCOPED_TRACE(routine);
    s.duelHost->callRoutine(routine);
    EXPECT_EQ(sprites(), fight);
  }
  s.duelHost->callRoutine(nullptr);
  EXPECT_EQ(sprites(), fight);
  s.duelHost->callRoutine("LoadScptDataScene(aventure.scx)");
  EXPECT_EQ(sprites(), std::vector<int>{SyntheticGame::kStartSprite});
  // The names that matched nothing were ignored silently, so the whole exchange leaves no warning.
  EXPECT_TRUE(s.collectWarnings().empty()) << s.collectWarnings().front();
}

TEST_F(SessionHostsTest, TheHudViewportNarrowsToFourThirdsOnlyWithWidescreen) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  struct Case {
    uint16_t width, height;
    bool widescreen;
    int expectedWidth, expectedHeight;
  };
  // At height 1080 a 4:3 picture is 1080 * 4 / 3 = 1440 wide, and 1024 x 768 has that shape
  // already and stays. A width of 0 gives 640 x 480 and does not keep the set height. The viewport
  // begins at 0 even when narrowed, so the width of the side bars is not part of it.
  for (Case const c : {Case{1920, 1080, true, 1440, 1080}, Case{1920, 1080, false, 1920, 1080},
                       Case{0, 1080, true, 640, 480}, Case{1024, 768, true, 1024, 768}}) {
    SCOPED_TRACE(std::to_string(c.width) + (c.widescreen ? " widescreen" : ""));
    s.options.screenWidth = c.width;
    s.options.screenHeight = c.height;
    s.engineSettings.widescreen = c.widescreen;
    HudViewport const view = s.hudHost->viewport();
    EXPECT_EQ(view.width, c.expectedWidth);
    EXPECT_EQ(view.height, c.expectedHeight);
    EXPECT_EQ(view.right, c.expectedWidth);
    EXPECT_EQ(view.bottom, c.expectedHeight);
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.useRect, 0);
  }
  // Only the control mode is changed, and the next call already answers differently: the viewport
  // is worked out anew at each call.
  s.persos.controlled()->controlMode = Perso::kModeSwimming;
  EXPECT_EQ(s.hudHost->viewport().useRect, 1);
}

TEST_F(SessionHostsTest, TheHudReadsThePlayersStatisticsAndTheClock) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  EXPECT_FALSE(s.hudHost->hasPlayer());
  // A slot of -1 stands for the player, so the same call that gives 0 here gives the player's
  // value once there is one.
  EXPECT_EQ(s.hudHost->characterStat(-1, 1), 0) << "no player: the error reads as 0";
  s.start();
  EXPECT_TRUE(s.hudHost->hasPlayer());
  int const player = s.persos.controlledSlot();
  ASSERT_TRUE(s.tagCharacters.SetCharacterStat(player, 1, 77).ok());
  EXPECT_EQ(s.hudHost->characterStat(-1, 1), 77);
  EXPECT_EQ(s.hudHost->characterStat(player, 1), 77);
  // A slot without a character also reads as 0, so the HUD cannot tell a missing character from a
  // statistic of 0.
  EXPECT_EQ(s.hudHost->characterStat(99, 1), 0);
  s.setGameClockMs(1234);
  EXPECT_EQ(s.hudHost->timeMs(), 1234);
}

// Counts what reaches the HUD's observer.
struct CountingHud : Hud::Host {
  // Each override only counts its call, and the counts are never reset, so the checks below expect
  // running totals.
  void drawGauge(HudGaugeDraw const&) override { ++gauges; }
  void drawLevelBar(HudLevelBarDraw const&) override { ++bars; }
  void drawStatsPanel(HudStatsPanelDraw const&) override { ++panels; }
  void drawParticle(HudParticle const&) override { ++particles; }
  int gauges = 0;
  int bars = 0;
  int panels = 0;
  int particles = 0;
};

// IAM/SNEAK with the statistics' names (entries 26 to 31) and the ranks'
// (36 to 40).
std::string sneakTexts() {
  std::string sneak;
  for (int i = 0; i < 41; ++i) {
    // The entries in between are fillers that keep the names at their places: 0 to 25 and 32 to 35
    // read "entry", 26 gives "STAT26" and 40 gives "Rank 40". Each ends with a zero byte.
    sneak += i >= 26 && i < 32 ? "STAT" + std::to_string(i) : i >= 36 ? "Rank " + std::to_string(i) : "entry";
    sneak.push_back('\0');
  }
  return sneak;
}

TEST_F(SessionHostsTest, TheHudDrawsWhileOnAndLoadedAndAlwaysTellsItsObserver) {
  // A gauge picture of 48 x 200: its width sets the gauge frames.
  testing::BmpFixture gauge;
  // The width is the value followed through the test: it must reach the loaded resources and the
  // HUD's gauges.
  gauge.width = 48;
  gauge.height = 200;
  gauge.storedPixels.assign(48 * 200, 0x20A020);
  folder.write("Images/jauge1.bmp", testing::writeBmp(gauge).take());
  folder.write("IAM/SNEAK", sneakTexts());
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  CountingHud observer;
  s.hudObserver = &observer;
  auto drawAll = [&s] {
    // Both lists are emptied first, so the returned size counts this pass alone, while the
    // observer's counts go on adding up.
    s.overlayDrawList.clear();
    s.hudPanelEntries.clear();
    s.hudHost->drawGauge({0, 50, 200, 0});
    s.hudHost->drawGauge({1, 50, 200, 0});
    s.hudHost->drawLevelBar({50, 0});
    s.hudHost->drawStatsPanel({{100, 0, 50, 150, 200, 20}, 2, 0});
    s.hudHost->drawParticle({1, 10, 10, 0xFFFFFF});
    return s.overlayDrawList.commands().size();
  };
  EXPECT_EQ(drawAll(), 0u) << "off";
  EXPECT_TRUE(s.hudPanelEntries.empty());
  EXPECT_EQ(observer.gauges, 2);
  EXPECT_EQ(observer.bars, 1);
  EXPECT_EQ(observer.panels, 1);
  EXPECT_EQ(observer.particles, 1);

  // Turning the HUD on is what loads its pictures and texts, so the resources are there right
  // after the call.
  s.setHudEnabled(true);
  ASSERT_TRUE(s.hudResources.has_value());
  EXPECT_EQ(s.hudResources->width, 48);
  EXPECT_EQ(s.hud->gaugeTextureWidth, 48);
  EXPECT_GT(drawAll(), 0u);
  // Two gauges from the pass while off and two from this one.
  EXPECT_EQ(observer.gauges, 4);
  EXPECT_EQ(s.overlayDrawList.horizontalMode, render::Ui2dList::kModeLayout43) << "the side mode is put back";
  bool rightAligned = false;
  for (render::Ui2dCommand const& command : s.overlayDrawList.commands()) {
    rightAligned = rightAligned || command.horizontalMode == render::Ui2dList::kModeRightAligned;
  }
  EXPECT_TRUE(rightAligned) << "the right gauge keeps to the right edge";
  // The statistics panel: its bars at the window's left edge, its six names
  // and the rank in the text image, anchored there too.
  int leftEdge = 0;
  for (render::Ui2dCommand const& command : s.overlayDrawList.commands()) {
    leftEdge += command.horizontalMode == render::Ui2dList::kModeScreen ? 1 : 0;
  }
  EXPECT_GE(leftEdge, 10);
  // Six statistics' names and one rank make seven runs. They are kept apart from the draw
  // commands, so the pass has to empty this list as well.
  ASSERT_EQ(s.hudPanelEntries.size(), 7u);
  for (TextRun const& run : s.hudPanelEntries) EXPECT_EQ(run.group, render::Ui2dList::kModeScreen) << run.text;
  EXPECT_EQ(observer.panels, 2);

  // Loaded once: a changed picture and the HUD turned on again keep the first.
  gauge.width = 16;
  gauge.storedPixels.assign(16 * 200, 0x20A020);
  folder.write("Images/jauge1.bmp", testing::writeBmp(gauge).take());
  s.setHudEnabled(false);
  EXPECT_EQ(drawAll(), 0u) << "off again";
  s.setHudEnabled(true);
  s.setHudEnabled(true);
  EXPECT_EQ(s.hudResources->width, 48);
  EXPECT_EQ(s.hud->gaugeTextureWidth, 48);
  // Three passes with two gauges each: the one made while the HUD was off again reached the
  // observer, although it drew nothing.
  EXPECT_EQ(observer.gauges, 6);
}

TEST_F(SessionHostsTest, DoorPassagesFollowTheDoorsOfTheMapsArea) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  NavMap::Host& doors = s.navDoorHost;
  EXPECT_FALSE(doors.isAreaLoaded()) << "no map";
  EXPECT_EQ(doors.doorPassage(1, 2), 0);
  // The host takes its area from the map, so this one assignment is enough to make the doors
  // reachable.
  s.navMap.area = SyntheticGame::kArea;
  EXPECT_TRUE(doors.isAreaLoaded());
  SceneGraph::Entry& entry = s.sceneGraph.entry(s.sceneGraph.slotOfArea(SyntheticGame::kArea));
  ASSERT_TRUE(entry.scriptedScenePresent);
  EXPECT_EQ(doors.doorPassage(10, 11), 0) << "no such doors";
  formats::ScxObject door;
  door.objectId = 10;
  entry.scriptedScene.objects.add(door, {}, {});
  door.objectId = 11;
  entry.scriptedScene.objects.add(door, {}, {});
  // The references are taken after both doors are in, so that adding one cannot disturb them. The
  // last two objects are door 10, then door 11.
  formats::ScxObject& q = entry.scriptedScene.objects[entry.scriptedScene.objects.size() - 2];
  formats::ScxObject& p = entry.scriptedScene.objects[entry.scriptedScene.objects.size() - 1];
  struct Case {
    char const* name;
    uint16_t qFlags, pFlags, qActive, pActive;
    int passage;
  };
  // The answer tells the door and its state: 64 and 192 when the first or the second moves, 16 and
  // 48 when it is at rest and not active. With both active and flags of 0x20 and 0x10 there is no
  // passage code, only 0.
  for (Case const c : {Case{"the first moves", 0x31, 0x2, 1, 1, 64}, Case{"the second moves", 0x30, 0x4, 1, 1, 192},
                       Case{"the first at rest", 0x10, 0, 0, 1, 16}, Case{"the second at rest", 0, 0, 1, 0, 48},
                       Case{"both at rest and set", 0x20, 0x10, 1, 1, 0}}) {
    SCOPED_TRACE(c.name);
    // The scene's own objects are changed between the calls, so the host has to read the doors'
    // state each time.
    q.stateFlags = c.qFlags;
    p.stateFlags = c.pFlags;
    q.active = c.qActive;
    p.active = c.pActive;
    EXPECT_EQ(doors.doorPassage(10, 11), c.passage);
  }
  EXPECT_EQ(doors.doorPassage(10, 12), 0) << "one door missing";
  // The neighbour area is not loaded. The two doors are still in area 0's scene, but the host must
  // not look there for another area's doors.
  s.navMap.area = SyntheticGame::kNeighbourArea;
  EXPECT_FALSE(doors.isAreaLoaded());
  EXPECT_EQ(doors.doorPassage(10, 11), 0);
}

TEST_F(SessionHostsTest, ADoorIsActivatedInTheMapsArea) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // The activation below is given only the door's id, so the map's area must be set before it.
  s.navMap.area = SyntheticGame::kArea;
  formats::ScxObject* door = s.sceneGraph.findSceneObject(1, SyntheticGame::kArea);
  ASSERT_NE(door, nullptr);
  // Put to rest first, so that a door already active from the start cannot pass for one the call
  // activated.
  door->active = 0;
  s.navDoorHost.activateDoor(1);
  EXPECT_NE(door->active, 0) << "the door's script runs";
}

}  // namespace
}  // namespace zalvern::game
