#include <gtest/gtest.h>

#include <cmath>

#include "game/traffic/slider_drive.h"
#include "tests/game/traffic/traffic_world.h"

namespace zalvern::game {
namespace {

using Vec3 = PasserSystem::Vec3;

// The player beside slot 0's slider, the other vehicles far off, a flat
// ground at y = 100 that is a lane unless told otherwise.
struct DriveWorld : TrafficWorld {
  DriveWorld() {
    for (PasserSystem::Slot const& s : passers.slots) {
      if (s.object >= 0) passers.objects[static_cast<std::size_t>(s.object)].body = {-9999.0f, 0.0f, -9999.0f};
    }
    slider = &passers.objects[static_cast<std::size_t>(passers.slots[0].object)];
    slider->body = {0.0f, 100.0f - 30.75f + 33.149605f, 0.0f};
    slider->direction = {0.0f, 0.0f, 1.0f};
    host.player = &player;
    player.controlMode = Perso::kModeControlFile;
    drive.queryGround = [this](float, float y, float, SliderDrive::Ground& out) {
      out.height = groundY - y;
      out.surface = surface;
      return true;
    };
    drive.inputMask = [this] { return input; };
    drive.updateCharacterZones = [this](Perso&) { ++zoneUpdates; };
  }

  void takeSlider() {
    passers.currentSlot = 0;
    passers.slots[0].mode = 4;
  }

  void run(int steps, unsigned bits) {
    input = bits;
    for (int i = 0; i < steps; ++i) drive.update(1.0f);
  }

  Perso player;
  PasserSystem::TrafficObject* slider = nullptr;
  SliderDrive drive{passers, host};
  float groundY = 100.0f;
  std::string surface = "X_LANE";
  unsigned input = 0;
  int zoneUpdates = 0;
};

TEST(SliderDrive, BoardingWithoutACurrentSliderFails) {
  DriveWorld w;
  EXPECT_FALSE(w.drive.board());
  EXPECT_EQ(w.drive.driving, 0);
  Vec3 const at = w.player.position;
  w.run(3, SliderDrive::kForward);
  EXPECT_EQ(w.player.position, at);
  EXPECT_EQ(w.zoneUpdates, 3);
  EXPECT_EQ(w.drive.speed, 0.0f);
}

TEST(SliderDrive, BoardDriveBrakeAndPark) {
  DriveWorld w;
  w.takeSlider();
  ASSERT_TRUE(w.drive.board());
  EXPECT_EQ(w.passers.slots[0].mode, 3);
  EXPECT_EQ(w.player.controlMode, Perso::kModeSlider);
  EXPECT_NE(w.slider->flags & PasserSystem::kPlayerSliderFlag, 0u);
  EXPECT_EQ(w.passers.exitPosition, w.slider->body);
  EXPECT_FLOAT_EQ(w.drive.heading, 180.0f);

  // Forward: heading 180 flies towards +z.
  w.run(20, SliderDrive::kForward);
  EXPECT_GT(w.drive.speed, 10.0f);
  EXPECT_GT(w.drive.position[2], 10.0f);
  EXPECT_NEAR(w.drive.position[0], 0.0f, 1e-3f);
  EXPECT_EQ(w.host.requests.back().mode, 8);
  EXPECT_FLOAT_EQ(w.slider->drawPosition[2], w.drive.position[2]);
  EXPECT_FLOAT_EQ(w.player.position[2], w.drive.position[2]);

  // Parking is refused while at speed 10 or more.
  ASSERT_GE(w.drive.speed, 10.0f);
  w.run(1, SliderDrive::kPark);
  EXPECT_EQ(w.drive.driving, 1);

  // Backward brakes to 0 and does not reverse while held.
  float previous = w.drive.speed;
  for (int step = 0; step < 40; ++step) {
    w.run(1, SliderDrive::kBackward);
    EXPECT_LE(w.drive.speed, previous);
    EXPECT_GE(w.drive.speed, 0.0f);
    previous = w.drive.speed;
  }
  EXPECT_EQ(w.drive.speed, 0.0f);
  EXPECT_EQ(w.drive.reverse, -1);

  // Slow enough: park. The slot ends in mode 7, the camera back on the
  // player.
  w.run(1, SliderDrive::kPark);
  EXPECT_EQ(w.drive.driving, 0);
  EXPECT_EQ(w.drive.paused, 1);
  EXPECT_EQ(w.passers.slots[0].mode, 7);
  EXPECT_EQ(w.player.controlMode, Perso::kModeSliderExit);
  EXPECT_EQ(w.host.requests.back().mode, 17);
  EXPECT_FLOAT_EQ(w.host.requests.back().travelTime, 60.0f);
}

TEST(SliderDrive, AStandingSliderBobsAroundItsHoverHeight) {
  DriveWorld w;
  w.takeSlider();
  ASSERT_TRUE(w.drive.board());
  float low = 1e9f;
  float high = -1e9f;
  for (int step = 0; step < 200; ++step) {
    w.run(1, 0);
    if (step < 5) continue;
    low = std::min(low, w.drive.position[1]);
    high = std::max(high, w.drive.position[1]);
  }
  float const hover = w.groundY - 30.75f;
  EXPECT_NEAR(low, hover - 30.75f / 16.0f, 0.05f);
  EXPECT_NEAR(high, hover + 30.75f / 16.0f, 0.05f);
}

TEST(SliderDrive, AllFourProbesOffLaneThrowTheSliderBack) {
  DriveWorld w;
  w.takeSlider();
  ASSERT_TRUE(w.drive.board());
  w.surface = "GRASS";
  w.drive.velocity = {0.0f, 8.0f};
  w.drive.speed = 8.0f;
  w.drive.edgeNormal = {1.0f, 0.0f};
  Vec3 const at = w.drive.position;
  w.drive.keepOnLane();
  EXPECT_FLOAT_EQ(w.drive.position[2], at[2] + 16.0f);
  EXPECT_EQ(w.drive.bounceTimer, 8);
  EXPECT_FLOAT_EQ(w.drive.speed, 2.0f);
  EXPECT_EQ(w.drive.velocity, (std::array<float, 2>{2.0f, 0.0f}));
  // No thrust while bouncing.
  w.drive.input = SliderDrive::kForward;
  w.drive.steer(0.5f);
  EXPECT_EQ(w.drive.thrust, 0.0f);
}

// A wall met by the front side of a slider standing over the edge of its
// ground: a corner over no ground turns it, by -2 when a corner before a
// grounded one (0 before 1, 2 before 3) has nothing under it, by +2 when
// the grounded one comes first. The two turns are tested one after the
// other, so a whole side over no ground makes both: the heading stays and
// the rate ends at +2.
TEST(SliderDrive, ACornerOverNoGroundTurnsTheSliderAtAWall) {
  struct Case {
    char const* name;
    std::array<bool, 4> grounded;  // corners 0 to 3
    float turn;
    float rate;
  };
  Case const cases[] = {
      {"corner 0 over no ground", {false, true, true, true}, -2.0f, -2.0f},
      {"corner 1 over no ground", {true, false, true, true}, 2.0f, 2.0f},
      {"corner 3 over no ground", {true, true, true, false}, 2.0f, 2.0f},
      {"corners 0 and 3, a whole side, over no ground", {false, true, true, false}, 0.0f, 2.0f},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    DriveWorld w;
    w.takeSlider();
    ASSERT_TRUE(w.drive.board());
    // Corners at (x -+ 60, z -+ 60) around the drive point; side 0, from
    // corner 0 to corner 1, is the one at z - 60.
    w.slider->rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 const at{200.0f, 60.0f, -100.0f};
    w.drive.position = at;
    w.drive.heading = 100.0f;
    w.drive.yawRate = 0.5f;
    w.drive.speed = 10.0f;
    w.drive.queryGround = [&](float x, float, float z, SliderDrive::Ground& out) {
      bool const right = x > at[0];
      bool const far = z > at[2];
      std::size_t const corner = far ? (right ? 2 : 3) : (right ? 1 : 0);
      out.surface = "X_LANE";
      return c.grounded[corner];
    };
    w.drive.raycastScene = [&](Vec3 const& from, Vec3 const& to, Vec3& hit) {
      if (from[2] > at[2] - 59.0f || to[2] > at[2] - 59.0f) return false;
      hit = {at[0], at[1], at[2] - 60.0f};
      return true;
    };
    w.drive.collideWithWalls();
    EXPECT_FLOAT_EQ(w.drive.heading, 100.0f + c.turn);
    EXPECT_FLOAT_EQ(w.drive.yawRate, c.rate);
  }
}

// A lane edge beside a slider flying along it turns the slider towards the
// edge's direction by the difference between the edge's angle (brought
// within a quarter turn of the heading by a half turn) and the heading. Where
// that half turn leaves the angle 180 or more from the heading, the edge
// does not turn the slider. (The edge's points are found by a coarse search,
// so the turns are checked by their sign.)
TEST(SliderDrive, ALaneEdgeTurnsTheSliderAlongItUnlessItsAngleEndsAHalfTurnAway) {
  struct Case {
    char const* name;
    float heading;
    float edge;  // the edge's direction, degrees from +z towards +x
    int turn;    // the sign of the turn; 0: none
  };
  Case const cases[] = {
      {"heading 10, edge at 30", 10.0f, 30.0f, 1},
      {"heading 350, edge at 330", 350.0f, 330.0f, -1},
      {"heading 170, edge at 10: turned to -170, 340 away", 170.0f, 10.0f, 0},
      {"heading 190, edge at 350: turned to 170, 340 away", 190.0f, 350.0f, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    DriveWorld w;
    w.takeSlider();
    ASSERT_TRUE(w.drive.board());
    Vec3 const at{300.0f, 60.0f, -200.0f};
    w.drive.position = at;
    w.drive.heading = c.heading;
    w.drive.speed = 20.0f;
    w.drive.velocity = {0.0f, 0.0f};
    w.drive.yawRate = 0.0f;
    // The edge runs through the drive point; the lane lies on one side.
    float const e = c.edge * 3.14159265f / 180.0f;
    w.drive.queryGround = [&](float x, float y, float z, SliderDrive::Ground& out) {
      out.height = w.groundY - y;
      bool const lane = std::cos(e) * (x - at[0]) - std::sin(e) * (z - at[2]) >= 0.0f;
      out.surface = lane ? "X_LANE" : "GRASS";
      return true;
    };
    w.drive.keepOnLane();
    EXPECT_EQ(w.drive.bounceTimer, 8) << "the edge was met";
    if (c.turn == 0) {
      EXPECT_EQ(w.drive.yawRate, 0.0f);
      EXPECT_FLOAT_EQ(w.drive.heading, c.heading);
    } else {
      // About 0.24 for the 20 degrees between the edge and the heading.
      EXPECT_GT(w.drive.yawRate * static_cast<float>(c.turn), 0.1f);
      EXPECT_LT(w.drive.yawRate * static_cast<float>(c.turn), 0.5f);
      EXPECT_NEAR(w.drive.heading, c.heading + w.drive.yawRate, 1e-3f);
    }
  }
}

TEST(SliderDrive, HittingAStandingVehicleSetsItGoing) {
  DriveWorld w;
  w.takeSlider();
  ASSERT_TRUE(w.drive.board());
  PasserSystem::TrafficObject& standing = w.passers.objects[static_cast<std::size_t>(w.passers.slots[1].object)];
  standing.baseSpeed = 0.0f;
  standing.direction = {0.0f, 0.0f, 1.0f};
  standing.body = {w.drive.position[0], w.drive.position[1], w.drive.position[2] + 30.0f};
  w.drive.collideWithTraffic();
  EXPECT_EQ(w.drive.hitSlot, 1);
  EXPECT_EQ(w.drive.crashTimer, 40);
  EXPECT_FLOAT_EQ(standing.baseSpeed, 1792.0f);
  EXPECT_LT(w.drive.position[2], standing.body[2] - 30.0f);  // pushed out of its reach

  // The drive point on the vehicle's own body has no direction: no contact.
  DriveWorld v;
  v.takeSlider();
  ASSERT_TRUE(v.drive.board());
  PasserSystem::TrafficObject& under = v.passers.objects[static_cast<std::size_t>(v.passers.slots[1].object)];
  under.body = v.drive.position;
  v.drive.collideWithTraffic();
  EXPECT_EQ(v.drive.crashTimer, 0);
  EXPECT_FALSE(std::isnan(v.drive.position[0]));
}

}  // namespace
}  // namespace zalvern::game
