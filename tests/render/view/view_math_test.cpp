/*
 * Checks the camera math: lookRotation() turns a direction and roll into a matrix,
 * makeViewTransform() derives projection scales, fixed-point distances and a translation from a
 * SceneView, and frustumPlanes() builds the planes that sphereOutsidePlanes() tests against. The
 * planes need the view and its finished transform, so that order is kept throughout. Edge cases
 * include zero and infinite directions, no field of view, depths out of range, NaN positions and
 * planes without a normal.
 */
#include "render/view/view_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zalvern::render {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct LookCase {
  const char* name;
  float dx, dy, dz, roll;
  Rotation expected;
};

// Matrices are listed row by row, with the direction in elements 2, 5 and 8. Dividing an infinite
// direction by its length would give NaN; the expected yaw is what atan2 returns, 45 degrees for
// two positive infinities and -135 for two negative ones.
TEST(LookRotation, TableOfDirections) {
  float const s = std::sqrt(0.5f);
  LookCase const cases[] = {
      {"along +z is the identity", 0, 0, 1, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"along +x", 1, 0, 0, 0, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
      {"along -x", -1, 0, 0, 0, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      // Straight along +y: yaw 0, pitch -90 degrees.
      {"vertical +y", 0, 1, 0, 0, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      {"vertical -y", 0, -1, 0, 0, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
      // A zero direction looks level along +z.
      {"zero direction", 0, 0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      // Straight up however far: no horizontal part, so still pitch -90.
      {"infinitely far up", 0, std::numeric_limits<float>::infinity(), 0, 0, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
      // Infinitely far ahead, or sideways and ahead: the yaw of the
      // direction, level.
      {"infinitely far along +z", 0, 0, kInfinity, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"infinitely far along x and z", kInfinity, 0, kInfinity, 0, {s, 0, s, 0, 1, 0, -s, 0, s}},
      {"infinitely far along -x and -z", -kInfinity, 0, -kInfinity, 0, {-s, 0, -s, 0, 1, 0, s, 0, -s}},
      {"roll 90 along +z", 0, 0, 1, 90, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {"diagonal x z", 1, 0, 1, 0, {s, 0, s, 0, 1, 0, -s, 0, s}},
  };
  for (auto const& c : cases) {
    Rotation const m = lookRotation(c.dx, c.dy, c.dz, c.roll);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-6f) << c.name << " element " << i;
  }
}

// (3, -4, 12) has length 13. Roll turns about the viewing direction, so it must leave this column
// alone.
TEST(LookRotation, ColumnTwoIsTheUnitDirection) {
  Rotation const m = lookRotation(3.0f, -4.0f, 12.0f, 25.0f);
  EXPECT_NEAR(m[2], 3.0f / 13.0f, 1e-6f);
  EXPECT_NEAR(m[5], -4.0f / 13.0f, 1e-6f);
  EXPECT_NEAR(m[8], 12.0f / 13.0f, 1e-6f);
}

struct ScaleCase {
  const char* name;
  uint16_t width, height;
  float fov;
  bool keep43;
  float scaleX, scaleY;
};

// The field of view spans a 4:3 picture of the viewport's height: 720 * 4/3 = 960 wide, so scaleY
// is 480 / tan 30 = 831.38 with or without the flag. scaleX matches it under keep43 and otherwise
// uses half the real width, 640 / tan 30. A field of view of 0 can't be divided by, as tan 0 is 0.
TEST(MakeViewTransform, ProjectionScales) {
  float const t30 = std::tan(30.0f * kPi / 180.0f);
  ScaleCase const cases[] = {
      {"wide, fill the width", 1280, 720, 60, false, 640 / t30, 831.38f},
      {"wide, keep 4:3", 1280, 720, 60, true, 831.38f, 831.38f},
      {"4:3 without the flag", 640, 480, 60, false, 320 / t30, 320 / t30},
      {"4:3 with the flag", 640, 480, 60, true, 320 / t30, 320 / t30},
      {"no field of view uses the half extents", 640, 480, 0, false, 320, 320.00003f},
  };
  for (auto const& c : cases) {
    SceneView view;
    view.viewportWidth = c.width;
    view.viewportHeight = c.height;
    view.fov = c.fov;
    view.keep43 = c.keep43;
    view.far = 1000;
    ViewTransform const t = makeViewTransform(view);
    EXPECT_NEAR(t.scaleX, c.scaleX, 0.01f) << c.name;
    EXPECT_NEAR(t.scaleY, c.scaleY, 0.01f) << c.name;
    EXPECT_FLOAT_EQ(t.centreX, c.width / 2) << c.name;
    EXPECT_FLOAT_EQ(t.centreY, c.height / 2) << c.name;
  }
}

TEST(MakeViewTransform, DistancesAndTranslation) {
  SceneView view;
  view.eye = {10, 20, 30};
  view.target = {10, 20, 31};
  view.near = 2;
  view.fogStart = 1968.5039f;
  view.fogEnd = 7480.315f;
  view.far = 7874.0156f;
  ViewTransform const t = makeViewTransform(view);
  // One unit is 16384 in fixed point: 2 becomes 32768, and 7874.0156, held as 7874.015625, becomes
  // 129007872.
  EXPECT_EQ(t.farFixed, 129007872);
  EXPECT_EQ(t.nearFixed, 32768);
  EXPECT_EQ(t.fogStartFixed, static_cast<int32_t>(1968.5039f * 16384.0));
  EXPECT_FLOAT_EQ(t.inverseNear, 0.5f);
  EXPECT_FLOAT_EQ(t.scaleXOverNear, t.scaleX * 0.5f);
  // Looking along +z: view = world - eye.
  EXPECT_FLOAT_EQ(t.translation[0], -10);
  EXPECT_FLOAT_EQ(t.translation[1], -20);
  EXPECT_FLOAT_EQ(t.translation[2], -30);
  EXPECT_EQ(t.eye, view.eye);
}

// Truncation is towards zero, so -0.16 gives 0 and not -1. Results fit only for depths below 2^31
// / 16384 = 131072 in size. Outside that, and for NaN, the smallest int32_t is the marker, even
// for large positive depths, so its sign says nothing.
TEST(FixedDepth, TruncatesAndFlagsOutOfRange) {
  EXPECT_EQ(toFixedDepth(1.5f), 24576);
  EXPECT_EQ(toFixedDepth(-0.00001f), 0);
  EXPECT_EQ(toFixedDepth(-1.0f), -16384);
  EXPECT_EQ(toFixedDepth(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(toFixedDepth(1e9f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(toFixedDepth(-1e9f), std::numeric_limits<int32_t>::min());
}

class FrustumTest : public ::testing::Test {
 protected:
  FrustumTest() {
    view.viewportWidth = 640;
    view.viewportHeight = 480;
    // tan 45 is 1, so both scales are 320 and the left and right planes open at 45 degrees.
    view.fov = 90;
    view.far = 1000;
    transform = makeViewTransform(view);
    planes = frustumPlanes(view, transform);
  }
  SceneView view;
  ViewTransform transform;
  FrustumPlanes planes;
};

TEST_F(FrustumTest, PlanesFaceOutwards) {
  // Bottom (-y), top (+y), left (-x), right (+x) for a camera looking along +z.
  EXPECT_LT(planes[0].normal[1], 0);
  EXPECT_GT(planes[1].normal[1], 0);
  EXPECT_LT(planes[2].normal[0], 0);
  EXPECT_GT(planes[3].normal[0], 0);
  for (auto const& p : planes) EXPECT_NEAR(p.d, 0.0f, 1e-6f);
}

// The left plane's normal is about (-0.707, 0, -0.707). The touching sphere's centre lies 0.707 *
// (110 - 100) = 7.07 beyond it, less than its radius of 10. The one behind the eye is 70.7 beyond
// the same plane, so the side planes alone reject it.
TEST_F(FrustumTest, SphereTests) {
  struct Case {
    const char* name;
    float x, y, z, r;
    bool outside;
  } const cases[] = {
      {"centre of view", 0, 0, 100, 1, false},
      {"far left", -500, 0, 100, 10, true},
      {"far right", 500, 0, 100, 10, true},
      {"above", 0, -500, 100, 10, true},
      {"below", 0, 500, 100, 10, true},
      {"left but touching", -110, 0, 100, 10, false},
      {"behind the eye", 0, 0, -100, 1, true},
      {"NaN counts as outside", std::numeric_limits<float>::quiet_NaN(), 0, 100, 1, true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(sphereOutsidePlanes(planes, c.x, c.y, c.z, c.r), c.outside) << c.name;
  }
}

TEST(Frustum, DegeneratePlaneNeverRejects) {
  SceneView view;
  view.far = 0;  // every corner direction is zero
  ViewTransform const t = makeViewTransform(view);
  FrustumPlanes const planes = frustumPlanes(view, t);
  // The normal must stay zero: normalising it would give NaN, which counts as outside and would
  // reject every sphere.
  for (auto const& p : planes) EXPECT_EQ(p.normal, (std::array<float, 3>{0, 0, 0}));
  EXPECT_FALSE(sphereOutsidePlanes(planes, 1e6f, -1e6f, 5, 0));
}

TEST(Frustum, FollowsTheCamera) {
  SceneView view;
  view.eye = {100, 0, 0};
  view.target = {200, 0, 0};  // looking along +x
  view.viewportWidth = 640;
  view.viewportHeight = 480;
  view.fov = 60;
  view.far = 1000;
  ViewTransform const t = makeViewTransform(view);
  FrustumPlanes const planes = frustumPlanes(view, t);
  EXPECT_FALSE(sphereOutsidePlanes(planes, 400, 0, 0, 1));
  // Just 10 ahead but 400 to the side, where the view reaches about 10 * tan 30 = 5.8. For a
  // camera at the origin facing +z, both answers would be reversed.
  EXPECT_TRUE(sphereOutsidePlanes(planes, 110, 0, 400, 1));
}

}  // namespace
}  // namespace zalvern::render
