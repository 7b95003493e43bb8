#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tests/game/traffic/traffic_world.h"

namespace zalvern::game {
namespace {

using Vec3 = PasserSystem::Vec3;

float distance(Vec3 const& a, Vec3 const& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Slot 0's slider alone on path 3, the player beside vehicle path 2.
struct SliderWorld : TrafficWorld {
  explicit SliderWorld(formats::OptGraph const& graph = zalvern::testing::outdoorGraph()) : TrafficWorld(graph) {
    leaveSliderAlone();
    host.player = &player;
    player.controlMode = Perso::kModeControlFile;
    player.position = {1050.0f, 0.0f, 200.0f};
  }

  // After each load of the area.
  void leaveSliderAlone() {
    emptyPaths();
    // The other vehicles stand far off, out of every path's way.
    for (PasserSystem::Slot const& s : passers.slots) {
      if (s.object >= 0) passers.objects[static_cast<std::size_t>(s.object)].body = {-9999.0f, 0.0f, -9999.0f};
    }
    slider = &place(passers.slots[0].object, 3, 2, 0.0f, 256.0f, 60.0f);
  }

  PasserSystem::Slot& slot() { return passers.slots[0]; }

  // Steps until the slot reaches the mode; false after `limit` steps.
  bool stepUntilMode(int mode, int limit = 2000) {
    for (int step = 0; step < limit; ++step) {
      if (slot().mode == mode) return true;
      passers.updateTraffic(1.0f);
    }
    return slot().mode == mode;
  }

  Perso player;
  PasserSystem::TrafficObject* slider = nullptr;
};

TEST(SliderModes, CallBoardRideAndLeave) {
  SliderWorld w;
  PasserSystem& s = w.passers;
  RecordingTrafficHost& h = w.host;

  // The call: the nearest point of the vehicle paths is the end of path 2's
  // second segment; the slider starts at the path's start.
  ASSERT_TRUE(s.callSlider(w.player.position));
  EXPECT_EQ(s.currentSlot, 0);
  EXPECT_EQ(w.slot().mode, 2);
  EXPECT_EQ(s.callPoint, (Vec3{1000, 0, 200}));
  EXPECT_EQ(w.slider->path, 2);
  EXPECT_EQ(w.slider->lead, (Vec3{1000, 0, 0}));
  EXPECT_EQ(w.slider->body, (Vec3{1000, 0, -39}));
  EXPECT_EQ(w.list(s.pathHeads[2]), std::vector<int>{s.slots[0].object});
  EXPECT_TRUE(w.list(s.pointHeads[13]).empty());
  EXPECT_EQ(h.calls, (std::vector<std::string>{"fade 1", "pause"}));

  // Driving there with the camera on the slider; it stops within 117 units
  // with its doors open and gives the camera back.
  h.calls.clear();
  ASSERT_TRUE(w.stepUntilMode(1));
  EXPECT_LT(distance(w.slider->lead, s.callPoint), 117.0f);
  EXPECT_NE(w.slider->flags & PasserSystem::kStoppedForPlayer, 0u);
  EXPECT_FLOAT_EQ(s.slotTimer, 600.0f);
  ASSERT_EQ(h.requests.size(), 2u);
  EXPECT_EQ(h.requests[0].mode, 8);
  EXPECT_EQ(h.requests[0].targetSlot, PasserSystem::kSliderTargetBase);
  EXPECT_EQ(h.requests[1].mode, 0);
  EXPECT_EQ(h.requests[1].targetSlot, 0);
  EXPECT_EQ(h.requests[1].eyeSlot, 0) << "the player is both targets";
  EXPECT_FLOAT_EQ(h.requests[1].travelTime, 60.0f);
  EXPECT_EQ(h.calls, (std::vector<std::string>{"fade 0", "release"}));

  // MDACTION: refused from behind and from too far; taken beside the door.
  std::array<float, 3> const side{w.slider->rotation[0], w.slider->rotation[1], w.slider->rotation[2]};
  Vec3 const door{w.slider->body[0], w.slider->body[1] + 33.149605f, w.slider->body[2]};
  auto standAt = [&](float along) {
    w.player.position = {door[0] - side[0] * along, door[1] - side[1] * along, door[2] - side[2] * along};
  };
  standAt(-50.0f);
  EXPECT_FALSE(s.ExecuteMdActionCommand(w.player));
  standAt(157.49f);
  EXPECT_FALSE(s.ExecuteMdActionCommand(w.player));
  EXPECT_EQ(w.slot().mode, 1);
  standAt(50.0f);
  ASSERT_TRUE(s.ExecuteMdActionCommand(w.player));
  EXPECT_EQ(w.slot().mode, 3);
  EXPECT_EQ(w.player.controlMode, Perso::kModeSliderEnter);
  EXPECT_EQ(s.sliderError, "ExecuteMdActionCommand: player graph has no table 0x3C");
  EXPECT_NEAR(w.player.position[0], w.slider->body[0], 1e-3f);
  EXPECT_NEAR(w.player.position[1], w.slider->body[1] - 33.149605f, 1e-3f);
  EXPECT_EQ(h.requests.back().mode, 9);
  EXPECT_EQ(w.slider->fullDetail, 1);

  // MDSLIDIN.
  ASSERT_TRUE(s.enterSlider());
  EXPECT_EQ(w.slot().mode, 4);
  EXPECT_FALSE(s.enterSlider());
  EXPECT_EQ(s.sliderError, "slider is not in open mode !");
  EXPECT_FALSE(s.exitSlider(w.player));  // boarded, never set down
  EXPECT_EQ(s.sliderError, "bad mode for slider !");
  EXPECT_EQ(w.slot().mode, 4);

  // A carried trip to a new call point on path 3: the slider carries the
  // player by exactly its own step.
  ASSERT_TRUE(s.callSlider({1500.0f, 0.0f, 350.0f}));
  EXPECT_EQ(w.slot().mode, 6);
  EXPECT_EQ(w.slider->path, 3);
  s.updateTraffic(1.0f);
  s.updateTraffic(1.0f);
  Vec3 const playerBefore = w.player.position;
  Vec3 const bodyBefore = w.slider->body;
  h.moved.clear();
  s.updateTraffic(1.0f);
  ASSERT_EQ(w.slot().mode, 6);
  ASSERT_EQ(h.moved.size(), 1u);
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(w.player.position[c] - playerBefore[c], w.slider->body[c] - bodyBefore[c]);
    EXPECT_FLOAT_EQ(h.moved[0][c], w.slider->body[c] - bodyBefore[c]);
  }
  ASSERT_TRUE(w.stepUntilMode(5));
  EXPECT_EQ(w.player.controlMode, Perso::kModeSliderExit);
  EXPECT_EQ(s.sliderError, "AttachCameraToObject: player graph has no table 0x3D");
  EXPECT_EQ(h.requests.back().mode, 10);
  // The camera looks from the slider (the eye's target) at the destination.
  EXPECT_EQ(h.requests.back().targetSlot, 0x20000000 - 1);
  EXPECT_EQ(h.requests.back().eyeSlot, PasserSystem::kSliderTargetBase);
  EXPECT_EQ(h.requests.back().targetSlot2, -1);

  // MDSLIDOU, twice: the exit position is kept from the first.
  ASSERT_TRUE(s.exitSlider(w.player));
  EXPECT_EQ(w.slot().mode, 7);
  Vec3 const exit = s.exitPosition;
  EXPECT_EQ(exit, w.slider->body);
  w.slider->body[0] += 5.0f;
  ASSERT_TRUE(s.exitSlider(w.player));
  EXPECT_EQ(s.exitPosition, exit);

  // The player's slider waits until the player walks away (heading 0: away
  // is towards -z).
  s.setPlayerSliderFlag(true);
  w.player.angles = {0.0f, 0.0f, 0.0f};
  w.player.position = {w.slider->body[0], 0.0f, w.slider->body[2] - 200.0f};
  s.updateTraffic(1.0f);
  EXPECT_EQ(w.slot().mode, 7);
  EXPECT_EQ(s.currentSlot, 0);
  w.player.position[2] -= 200.0f;
  s.updateTraffic(1.0f);
  EXPECT_EQ(w.slot().mode, 0);
  EXPECT_EQ(s.currentSlot, -1);
  EXPECT_EQ(w.slider->body, exit);
  EXPECT_EQ(w.slider->flags & (PasserSystem::kPlayerSliderFlag | PasserSystem::kStoppedForPlayer), 0u);
}

TEST(SliderModes, RefusalsLeaveTheirReason) {
  SliderWorld w;
  PasserSystem& s = w.passers;
  EXPECT_FALSE(s.enterSlider());
  EXPECT_EQ(s.sliderError, "no active slider !");
  EXPECT_FALSE(s.exitSlider(w.player));
  EXPECT_EQ(s.sliderError, "no active slider !");
  s.AttachCameraToObject(w.player);
  EXPECT_EQ(s.sliderError, "AttachCameraToObject: no camera object");
  EXPECT_FALSE(s.ExecuteMdActionCommand(w.player));
  // No path point within reach of the call point.
  EXPECT_FALSE(s.callSlider({1000.0f, 0.0f, 5000.0f}));
  EXPECT_EQ(s.currentSlot, -1);
  EXPECT_EQ(w.slot().mode, 0);
  // No player.
  w.host.player = nullptr;
  EXPECT_FALSE(s.callSlider({1000.0f, 0.0f, 200.0f}));
}

// A call draws once from the selection counter, and the called slider takes
// the link of its new path that this one draw chose.
TEST(SliderModes, ACallDrawsTheSlidersLinkOnceFromTheSelectionCounter) {
  formats::OptGraph graph = zalvern::testing::outdoorGraph();
  graph.paths[2].linkCount = 2;  // links 2 and 3
  for (uint32_t const counter : {6u, 7u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(counter);
    SliderWorld w(graph);
    PasserSystem& s = w.passers;
    s.selectionCounter = counter;
    ASSERT_TRUE(s.callSlider(w.player.position));
    uint32_t const advanced = (counter + 1) & 0x7FFFFFFFu;
    EXPECT_EQ(s.selectionCounter, advanced);
    EXPECT_EQ(w.slider->path, 2);
    EXPECT_EQ(w.slider->link, 2 + static_cast<int>(advanced % 2));
  }
}

// Calling the player's own slider where no vehicles run drops it: the rider
// is set down at the call point, stopped (its fall, velocity and pitch
// cleared) and upright, keeping its heading.
TEST(SliderModes, ACallWhereNoVehiclesRunSetsTheRiderDownUpright) {
  SliderWorld w;
  PasserSystem& s = w.passers;
  ASSERT_TRUE(s.callSlider(w.player.position));
  ASSERT_TRUE(w.stepUntilMode(1));
  s.clear();  // the area is left: the slider becomes the player's own
  ASSERT_EQ(s.currentSlot, PasserSystem::kPlayerSliderSlot);
  ASSERT_EQ(s.trafficActive, 0);

  Perso& p = w.player;
  p.boundsMaxY = 12.0f;
  p.angles = {25.0f, 90.0f, 0.0f};
  p.rotation = math::eulerDegreesToMatrix(25.0f, 90.0f, 0.0f);
  p.velocity = {3.0f, -4.0f, 5.0f};
  p.fallDrop = 7.0f;
  p.fallHeight = 8.0f;
  p.fallState = 2;
  p.controlMode = Perso::kModeSliderExit;
  w.host.calls.clear();
  ASSERT_TRUE(s.callSlider({400.0f, 50.0f, -300.0f}));
  EXPECT_EQ(s.currentSlot, -1);
  EXPECT_EQ(p.position, (Vec3{400.0f, 38.0f, -300.0f}));
  EXPECT_EQ(p.lastValidPosition, p.position);
  EXPECT_EQ(p.floorHeight, Perso::kNoFloor);
  EXPECT_EQ(p.angles, (Vec3{0.0f, 90.0f, 0.0f})) << "pitch cleared, heading kept";
  EXPECT_EQ(p.rotation, math::eulerDegreesToMatrix(0.0f, 90.0f, 0.0f));
  EXPECT_EQ(p.velocity, (Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(p.fallDrop, 0.0f);
  EXPECT_EQ(p.fallHeight, 0.0f);
  EXPECT_EQ(p.fallState, 0);
  EXPECT_EQ(p.controlMode, Perso::kModeControlFile);
  EXPECT_EQ(p.savedControlMode, Perso::kModeControlFile);
  EXPECT_EQ(w.host.calls, (std::vector<std::string>{"fade 0", "release", "show", "floor", "transform"}));
}

// The player's own slider set down where no vehicles run is gone, not drawn
// and not standing anywhere as a body; the next slider kept across areas has
// the only body of the player's slider, and giving it back frees it.
TEST(SliderModes, ASliderSetDownWhereNoVehiclesRunLeavesNoBodyBehind) {
  SliderWorld w;
  PasserSystem& s = w.passers;
  auto const ownBodies = [&w] {
    auto const& entries = w.bodies.entries();
    return std::count_if(entries.begin(), entries.end(), [](auto const& e) { return e.id == 0x100F0; });
  };
  CollisionEntries::Body body;
  ASSERT_TRUE(s.callSlider(w.player.position));
  s.clear();
  ASSERT_EQ(s.currentSlot, PasserSystem::kPlayerSliderSlot);
  ASSERT_EQ(ownBodies(), 1);
  ASSERT_TRUE(s.callSlider({400.0f, 50.0f, -300.0f}));
  EXPECT_EQ(s.currentSlot, -1);
  EXPECT_EQ(s.playerSlider.present, 0);
  EXPECT_FALSE(s.collisionBody(0x100F0, body)) << "no unseen obstacle";
  EXPECT_EQ(ownBodies(), 0);

  // Another area with vehicles: a slider called there and kept on leaving.
  w.load();
  ASSERT_EQ(s.currentSlot, -1);
  w.leaveSliderAlone();
  ASSERT_TRUE(s.callSlider(w.player.position));
  s.clear();
  ASSERT_EQ(s.currentSlot, PasserSystem::kPlayerSliderSlot);
  EXPECT_EQ(ownBodies(), 1);
  w.load();
  EXPECT_EQ(s.currentSlot, 0);
  EXPECT_EQ(ownBodies(), 0);
}

TEST(SliderModes, ACalledSliderOnALinkStopsAtTheNextPathPoint) {
  SliderWorld w;
  PasserSystem& s = w.passers;
  ASSERT_TRUE(s.callSlider(w.player.position));
  s.callPoint = w.slider->lead;
  w.slider->flags |= PasserSystem::kOnLink;
  s.updateSlot(0);
  EXPECT_EQ(w.slot().mode, 2);
  EXPECT_NE(w.slider->flags & PasserSystem::kStopRequested, 0u);
  w.slider->flags &= ~PasserSystem::kOnLink;
  s.callPoint = {0, 0, 9999};
  s.updateSlot(0);
  EXPECT_EQ(w.slot().mode, 1);
  EXPECT_EQ(w.slider->flags & PasserSystem::kStopRequested, 0u);
}

TEST(SliderModes, AVehicleAlreadyAheadBecomesTheCalledOne) {
  SliderWorld w;
  PasserSystem& s = w.passers;
  int const calledObject = s.slots[0].object;
  int const aheadObject = s.slots[1].object;
  PasserSystem::TrafficObject& ahead = w.place(aheadObject, 2, 0, 10.0f, 256.0f, 60.0f);
  ahead.skin = &s.motoSkins[0];
  PasserSystem::Skin const* calledSkin = w.slider->skin;
  ASSERT_TRUE(s.callSlider(w.player.position));
  EXPECT_EQ(s.slots[0].object, aheadObject);
  EXPECT_EQ(s.slots[1].object, calledObject);
  EXPECT_EQ(ahead.skin, calledSkin);
  EXPECT_EQ(w.slider->skin, &s.motoSkins[0]);
  EXPECT_EQ(ahead.record, 0);
  EXPECT_EQ(w.slider->record, 1);
  EXPECT_EQ(ahead.lead[2], 10.0f);  // it stays where it is
  EXPECT_EQ(s.slots[0].mode, 2);
}

TEST(SliderModes, TheCurrentSliderBecomesThePlayersOwnAcrossAreas) {
  SliderWorld w;
  PasserSystem& s = w.passers;
  ASSERT_TRUE(s.callSlider(w.player.position));
  PasserSystem::Skin const* skin = w.slider->skin;
  std::string const name = skin->name;
  w.host.areaCode = 3;
  s.clear();
  EXPECT_EQ(s.currentSlot, PasserSystem::kPlayerSliderSlot);
  ASSERT_EQ(s.playerSlider.present, 1);
  EXPECT_EQ(s.playerSlider.skin.name, name);
  EXPECT_EQ(s.playerSlider.object.skin, &s.playerSlider.skin);
  EXPECT_EQ(s.currentMode(), 2);
  std::vector<PasserSystem::DrawInstance> drawn;
  s.areaTrafficInstances(3, false, nullptr, drawn);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].index, PasserSystem::kObjectCount);
  CollisionEntries::Body body;
  EXPECT_TRUE(s.collisionBody(0x100F0, body));

  // The next area with slider skins gives it back as slot 0.
  w.load();
  EXPECT_EQ(s.currentSlot, 0);
  EXPECT_EQ(s.playerSlider.present, 0);
  EXPECT_FALSE(s.collisionBody(0x100F0, body));
  PasserSystem::TrafficObject const* current = s.currentSlider();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->skin, &s.sliderSkins[0]);
  EXPECT_EQ(current->lod, 2);
  EXPECT_NE(current->flags & PasserSystem::kPlaced, 0u);
  EXPECT_TRUE(s.collisionBody(PasserSystem::kBodyIdBase + s.slots[0].object, body));
  EXPECT_EQ(body.shape, s.sliderSkins[0].model.get());
}

// The player's own slider is drawn by the same rule as the traffic bound to
// areas: with the area it stands in, with another area's traffic only when
// other areas are asked for and that area is not hidden, and never while it
// stands in no area.
TEST(SliderModes, ThePlayersOwnSliderIsDrawnWithTheAreaItStandsIn) {
  struct Case {
    char const* name;
    int standsIn;
    int drawnArea;
    bool otherAreas;
    bool hidden;
    bool drawn;
  };
  Case const cases[] = {
      {"its own area", 3, 3, false, false, true},
      {"its own area, hidden areas asked", 3, 3, true, true, true},
      {"another area's list", 3, 5, false, false, false},
      {"another area's list with other areas", 3, 5, true, false, true},
      {"another area's list, its area hidden", 3, 5, true, true, false},
      {"no area", -1, 3, true, false, false},
  };
  SliderWorld w;
  PasserSystem& s = w.passers;
  ASSERT_TRUE(s.callSlider(w.player.position));
  s.clear();
  ASSERT_EQ(s.currentSlot, PasserSystem::kPlayerSliderSlot);
  // Its vehicle was let go before the copy was made: only its presence says
  // that it is in use.
  ASSERT_EQ(s.playerSlider.object.flags & PasserSystem::kInUse, 0u);
  std::vector<PasserSystem::DrawInstance> drawn;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    s.playerSlider.object.area = c.standsIn;
    std::function<bool(int)> const hidden = [&c](int area) { return c.hidden && area == 3; };
    s.areaTrafficInstances(c.drawnArea, c.otherAreas, hidden, drawn);
    EXPECT_EQ(drawn.size(), c.drawn ? 1u : 0u);
    if (c.drawn && !drawn.empty()) {
      EXPECT_EQ(drawn[0].index, PasserSystem::kObjectCount);
    }
  }
}

}  // namespace
}  // namespace zalvern::game
