/*
 * These tests drive a fixed-size registry of bodies and movers, then check the push it works out
 * to part one mover from the bodies around it. Bodies and movers are added first, and the slot
 * numbers that come back are what the later calls take. A pushApart call gets shapes through a
 * visitor, here a Shapes table keyed by id, and leaves behind a push, a touched mark for bodies
 * and the id of the last vehicle met. Characters and vehicles go through different sums, so each
 * has its own cases.
 */
#include "game/characters/collision_entries.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

namespace zalvern::game {
namespace {

using Vec3 = CollisionEntries::Vec3;

// Each entry is x, y, z and radius; the model keeps floats as raw 32-bit words, so the bits are
// copied, not converted to integers.
formats::ThreeDoModel spheres(std::vector<std::array<float, 4>> const& list) {
  formats::ThreeDoModel model;
  for (auto const& s : list) {
    formats::ThreeDoModel::TouchSphere sphere;
    for (std::size_t i = 0; i < 4; ++i) sphere.words[i] = std::bit_cast<uint32_t>(s[i]);
    model.touchSpheres.push_back(sphere);
  }
  return model;
}

// Shapes by id; ids without a shape answer false.
struct Shapes {
  std::map<int, formats::ThreeDoModel const*> models;
  math::Mat3 orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<std::pair<int, bool>> visits;

  // The visitor holds this object's address and hands out pointers into it, so the Shapes and the
  // models it names must outlive the call that uses it.
  CollisionEntries::Visitor visitor() {
    return [this](int id, bool vehicle, CollisionEntries::Body& body) {
      // Logged before the lookup, so an empty list proves the visitor was not called at all, not
      // merely that no shape was found.
      visits.emplace_back(id, vehicle);
      auto found = models.find(id);
      if (found == models.end()) return false;
      body.reach = 100;
      body.orientation = &orientation;
      body.shape = found->second;
      return true;
    };
  }
};

TEST(CollisionEntriesTest, RegistryFillsUpAndFreesByFirstId) {
  CollisionEntries entries(3, 1);
  EXPECT_EQ(entries.addBodyAt(1, {1, 2, 3}), 0);
  EXPECT_EQ(entries.addBody(0x10000), 1);
  EXPECT_EQ(entries.addBodyAt(1, {4, 5, 6}), 2);
  // The vehicle shares the same three slots as the characters, so none is left and the answer is
  // -1 instead of a slot.
  EXPECT_EQ(entries.addBody(0x10001), -1);  // full
  EXPECT_EQ(entries.usedCount(), 3);
  EXPECT_EQ(entries.entries()[1].flags, CollisionEntries::kVehicle);
  EXPECT_EQ(entries.entries()[2].position, (Vec3{4, 5, 6}));

  // The repeated id: only the first entry goes.
  entries.removeBody(1);
  // A freed slot reads id 0 and the others do not shift down, so slot numbers handed out earlier
  // still name the same entries.
  EXPECT_EQ(entries.entries()[0].id, 0);
  EXPECT_EQ(entries.entries()[2].id, 1);
  EXPECT_EQ(entries.usedCount(), 2);
  entries.removeBody(77);
  EXPECT_EQ(entries.usedCount(), 2);
  // A vehicle keeps the entry's old position.
  EXPECT_EQ(entries.addBody(0x10002), 0);
  EXPECT_EQ(entries.entries()[0].position, (Vec3{1, 2, 3}));

  // With three slots, -1 and 3 lie just outside the range on either side; such moves are ignored
  // and such queries answer false.
  entries.moveBody(2, {7, 8, 9});
  entries.moveBody(-1, {0, 0, 0});
  entries.moveBody(3, {0, 0, 0});
  EXPECT_EQ(entries.entries()[2].position, (Vec3{7, 8, 9}));
  EXPECT_FALSE(entries.wasTouched(-1));
  EXPECT_FALSE(entries.wasTouched(3));

  // All three body slots are taken again here, yet a mover still fits: movers have their own
  // capacity.
  EXPECT_EQ(entries.addMover(5), 0);
  EXPECT_EQ(entries.addMover(6), -1);
  entries.removeMover(0);
  entries.removeMover(9);
  EXPECT_EQ(entries.addMover(6), 0);
}

TEST(CollisionEntriesTest, MoverMinusOneAndShapelessEntries) {
  CollisionEntries entries(4, 2);
  auto const ball = spheres({{0, 0, 0, 10}});
  Shapes shapes;
  shapes.models = {{1, &ball}};  // the mover; body 2 has no shape
  int const mover = entries.addMover(1);
  int const body = entries.addBodyAt(2, {5, 0, 0});
  // A push that is not zero shows the difference between a call that leaves it alone and one that
  // clears it.
  Vec3 push{3, 3, 3};
  entries.pushApart(-1, {0, 0, 0}, shapes.visitor(), push);
  EXPECT_EQ(push, (Vec3{3, 3, 3}));
  EXPECT_TRUE(shapes.visits.empty());

  shapes.models[2] = &ball;
  entries.pushApart(mover, {0, 0, 0}, shapes.visitor(), push);
  EXPECT_TRUE(entries.wasTouched(body));
  shapes.models.erase(2);
  // With no shape for body 2, both results of the previous call must go: the touched mark drops
  // and the push returns to zero.
  entries.pushApart(mover, {0, 0, 0}, shapes.visitor(), push);
  EXPECT_FALSE(entries.wasTouched(body));  // cleared though skipped
  EXPECT_EQ(push, (Vec3{0, 0, 0}));
}

TEST(CollisionEntriesTest, SpheresPushHorizontallyByTheirOverlap) {
  struct Case {
    char const* name;
    Vec3 body;
    Vec3 push;
  };
  auto const ball = spheres({{0, 0, 0, 10}});
  // With both radii 10 and the centres level, k is 1: at distance 15, g = 10 - (15 - 10) = 5, and
  // the mover takes all of it, away from the body. At 21, g is -1, so nothing is pushed.
  Case const cases[] = {
      {"just touching", {20, 0, 0}, {-10 + 10, 0, 0}},  // g = a - (d - b) k = 0
      {"overlapping", {15, 0, 0}, {-5, 0, 0}},
      {"apart", {21, 0, 0}, {0, 0, 0}},
      {"straight above", {0, -15, 0}, {0, 0, 0}},  // no horizontal direction
      {"beyond the reach", {0, 0, 250}, {0, 0, 0}},
  };
  for (Case const& c : cases) {
    // A new registry for each case keeps touched marks and the last contact from leaking into the
    // next one.
    CollisionEntries entries(2, 1);
    Shapes shapes;
    shapes.models = {{1, &ball}, {2, &ball}};
    int const mover = entries.addMover(1);
    entries.addBodyAt(2, c.body);
    Vec3 push{};
    entries.pushApart(mover, {0, 0, 0}, shapes.visitor(), push);
    EXPECT_NEAR(push[0], c.push[0], 1e-4f) << c.name;
    EXPECT_EQ(push[1], 0.0f) << c.name;
    EXPECT_NEAR(push[2], c.push[2], 1e-4f) << c.name;
    EXPECT_EQ(entries.lastContactId(), 0) << c.name;  // characters never count
  }
}

TEST(CollisionEntriesTest, NearlyVerticalSpheresDoNotMakeNaN) {
  // The direction's y is 1 up to rounding: k must stay a number.
  auto const ball = spheres({{0, 0, 0, 10}});
  CollisionEntries entries(2, 1);
  Shapes shapes;
  shapes.models = {{1, &ball}, {2, &ball}};
  int const mover = entries.addMover(1);
  // The centres are about 12.3 apart, so the spheres do overlap, but unlike the straight-above
  // case a tiny horizontal part remains. The size of the push hangs on rounding, so just its being
  // finite is checked.
  entries.addBodyAt(2, {1e-7f, 12.3f, 1e-7f});
  Vec3 push{};
  entries.pushApart(mover, {0, 0, 0}, shapes.visitor(), push);
  EXPECT_TRUE(std::isfinite(push[0]));
  EXPECT_TRUE(std::isfinite(push[2]));
}

TEST(CollisionEntriesTest, VehiclesPushAsEllipsesAtAQuarter) {
  auto const ball = spheres({{0, 0, 0, 5}});
  // Radius 10 gives the half-axes 10 across and 20 along used below; were the offsets of 99
  // applied, the car would be far out of touch.
  auto const car = spheres({{99, 99, 99, 10}});  // offsets are not used
  auto pushFrom = [&](Vec3 carPosition) {
    CollisionEntries entries(2, 1);
    Shapes shapes;
    shapes.models = {{1, &ball}, {0x10000, &car}};
    int const mover = entries.addMover(1);
    entries.addBody(0x10000);
    // A vehicle is added without a position, so it has to be moved into place before the push;
    // slot 0 is its own as the first body.
    entries.moveBody(0, carPosition);
    Vec3 push{};
    entries.pushApart(mover, {0, 0, 0}, shapes.visitor(), push);
    return std::pair{push, entries.lastContactId()};
  };
  // The car faces -z: the mover in front of it (car at +z) meets the long
  // axis (20): g = sqrt(e) - |H - a| = 20 - 15, a quarter of it pushed.
  auto const [front, frontId] = pushFrom({0, 0, 20});
  EXPECT_NEAR(front[0], 0.0f, 1e-5f);
  EXPECT_NEAR(front[2], -1.25f, 1e-5f);
  EXPECT_EQ(frontId, 0x10000);
  // Beside it the short axis (10): the same distance does not touch...
  auto const [side, sideId] = pushFrom({20, 0, 0});
  EXPECT_EQ(side, (Vec3{0, 0, 0}));
  // Being visited is not enough to become the last contact: here 10 - 15 is negative, so the id
  // stays 0.
  EXPECT_EQ(sideId, 0);
  // ...and the same push comes at half the distance.
  auto const [near, nearId] = pushFrom({10, 0, 0});
  EXPECT_NEAR(near[0], -1.25f, 1e-5f);
  EXPECT_EQ(nearId, 0x10000);
}

TEST(CollisionEntriesTest, LastContactIsResetEvenWithoutAMoverShape) {
  auto const ball = spheres({{0, 0, 0, 5}});
  CollisionEntries entries(2, 1);
  Shapes shapes;
  shapes.models = {{1, &ball}, {0x10000, &ball}};
  int const mover = entries.addMover(1);
  entries.addBody(0x10000);
  Vec3 push{};
  entries.pushApart(mover, {0, 0, 0}, shapes.visitor(), push);
  EXPECT_EQ(entries.lastContactId(), 0x10000);
  // The visitor now refuses the mover itself. The contact must be cleared before that refusal ends
  // the call, or the caller would go on seeing the vehicle from the call before.
  shapes.models.erase(1);
  entries.pushApart(mover, {0, 0, 0}, shapes.visitor(), push);
  EXPECT_EQ(entries.lastContactId(), 0);
}

}  // namespace
}  // namespace zalvern::game
