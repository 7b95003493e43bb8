/*
 * Checks lights in three steps: moving one into view space, adding it to vertex colours, and
 * fading it in and out over time. The colour tests pair each clip vertex with a normal that faces
 * the light or does not, and read the summed colour back. The cache tests pass the time in as a
 * plain number, so the outcome of a call depends on the times and targets of the calls before it
 * in the same test.
 */
#include "render/scene_lights.h"

#include "render/raster_records.h"

#include <gtest/gtest.h>

#include <bit>

namespace zalvern::render {
namespace {

using formats::ThreeDoModel;

constexpr std::array<float, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

ThreeDoModel::VertexRecord vertexWithNormal(float nx, float ny, float nz) {
  ThreeDoModel::VertexRecord v;
  v.words[3] = std::bit_cast<uint32_t>(nx);
  v.words[4] = std::bit_cast<uint32_t>(ny);
  v.words[5] = std::bit_cast<uint32_t>(nz);
  return v;
}

// A light at the eye shining along +z with ranges 10 and 20.
RasterLight frontLight(float intensity, std::array<uint8_t, 3> colour) {
  RasterLight light;
  light.direction = {0, 0, 1};
  light.innerRange = 10;
  light.outerRange = 20;
  light.innerRangeSquared = 100;
  light.outerRangeSquared = 400;
  light.intensity = intensity;
  light.colour = colour;
  return light;
}

TEST(SceneLights, ToViewLightMovesPositionAndTurnsDirection) {
  ThreeDoModel::Light light;
  light.position = {1, 2, 3};
  light.direction = {1, 0, 0};
  light.values = {20, 10, 0, 0, 0.75f};
  light.squares = {400, 100};
  light.bytes = {1, 2, 3};
  // A quarter turn about y: x goes to -z.
  std::array<float, 9> const turn{0, 0, -1, 0, 1, 0, 1, 0, 0};
  // The matrix multiplies row vectors: (1, 2, 3) turns to (3, 2, -1), and the offset (10, 20, 30)
  // makes it (13, 22, 29). The direction is turned but not moved. The source holds the outer range
  // before the inner one, in its values as in its squares.
  RasterLight const view = toViewLight(light, turn, {10, 20, 30});
  EXPECT_EQ(view.position, (std::array<float, 3>{13, 22, 29}));
  EXPECT_EQ(view.direction, (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(view.outerRange, 20);
  EXPECT_EQ(view.innerRangeSquared, 100);
  EXPECT_EQ(view.intensity, 0.75f);
  EXPECT_EQ(view.colour, (std::array<uint8_t, 3>{1, 2, 3}));
}

// At 15, halfway between the ranges, the strength is (20 - 15) / 10 = 0.5, and 127.5 is cut to
// 0x7F. The third colour byte is red. Red stops at 0xFF without a carry, so the 0xAB on top
// survives 0x80 + 0xFF.
TEST(SceneLights, FallOffAndFacing) {
  struct Case {
    const char* name;
    float distance;
    float intensity;
    float normalZ;
    uint32_t flags;
    uint32_t start;
    uint32_t expected;
  } const cases[] = {
      {"inside the inner range: full", 5, 1, -1, 0, 0, 0xFF0000},
      {"at the inner range: full", 10, 1, -1, 0, 0, 0xFF0000},
      {"halfway: half", 15, 1, -1, 0, 0, 0x7F0000},
      {"at the outer range: nothing", 20, 1, -1, 0, 0x10, 0x10},
      {"beyond: nothing", 25, 1, -1, 0, 0x10, 0x10},
      {"facing away: nothing", 5, 1, 1, 0, 0x10, 0x10},
      {"scrolling u: unlit", 5, 1, -1, 0x1000000, 0x10, 0x10},
      {"scrolling v: unlit", 5, 1, -1, 0x2000000, 0x10, 0x10},
      {"adds and saturates, keeps the top byte", 10, 1, -1, 0, 0xAB800000, 0xABFF0000},
      {"weak light", 10, 0.5f, -1, 0, 0, 0x7F0000},
      {"a huge strength saturates", 5, 1e30f, -1, 0, 0x000010, 0xFF0010},
  };
  for (auto const& c : cases) {
    RasterLight const light = frontLight(c.intensity, {0, 0, 255});
    std::array<ClipVertex, 1> clip{};
    clip[0].colour = c.start;
    std::array<ThreeDoModel::VertexRecord, 1> const vertices{vertexWithNormal(0, 0, c.normalZ)};
    lightVertices(light, {0, 0, c.distance}, kIdentity, c.flags, clip, vertices);
    EXPECT_EQ(clip[0].colour, c.expected) << c.name;
  }
}

TEST(SceneLights, RotatedNodeSeesTheLightInItsOwnFrame) {
  RasterLight const light = frontLight(1, {255, 0, 0});  // blue
  // The node is turned so that its model x axis points along view -z.
  std::array<float, 9> const turn{0, 0, -1, 0, 1, 0, 1, 0, 0};
  std::array<ClipVertex, 2> clip{};
  std::array<ThreeDoModel::VertexRecord, 2> const vertices{vertexWithNormal(1, 0, 0), vertexWithNormal(0, 0, -1)};
  lightVertices(light, {0, 0, 5}, turn, 0, clip, vertices);
  EXPECT_EQ(clip[0].colour, 0x0000FFu);
  // The second normal turns to (-1, 0, 0), at right angles to the light, so it gains nothing.
  EXPECT_EQ(clip[1].colour, 0u);
}

TEST(SceneLights, BoxOverlapIsClosed) {
  LightBox const box{0, 0, 0, 10, 10, 10};
  EXPECT_TRUE(lightBoxOverlaps(box, {5, 5, 5}, 1));
  EXPECT_TRUE(lightBoxOverlaps(box, {12, 5, 5}, 2));
  EXPECT_FALSE(lightBoxOverlaps(box, {12.5f, 5, 5}, 2));
  // The test goes axis by axis: this centre is 5.2 away from the box corner, more than its radius,
  // yet -3 + 3 reaches 0 on each axis.
  EXPECT_TRUE(lightBoxOverlaps(box, {-3, -3, -3}, 3));
  EXPECT_FALSE(lightBoxOverlaps(box, {5, 5, -3.5f}, 3));
}

class LightCacheTest : public ::testing::Test {
 protected:
  // Asks for key 7 with one light, whose target is 1 inside and 0 outside. Each call also moves
  // the entry's time on to now.
  std::vector<float> weightsAt(uint32_t now, bool inside) {
    return cache.weights(nullptr, 7, &model, 1, [&](std::size_t) { return inside; }, now);
  }
  LightCache cache;
  ThreeDoModel model;
};

TEST_F(LightCacheTest, FadesInOverHalfASecond) {
  EXPECT_EQ(weightsAt(1000, false)[0], 0.0f);
  std::vector<float> w;
  // Each step adds 50 / 500 = 0.1 to the raw weight w; the value returned is (3 - 2w) x w x w.
  for (uint32_t t = 1050; t <= 1250; t += 50) w = weightsAt(t, true);
  EXPECT_NEAR(w[0], 0.5f, 1e-5f);  // weight 0.5 smooths to 0.5
  for (uint32_t t = 1300; t <= 1500; t += 50) w = weightsAt(t, true);
  EXPECT_NEAR(w[0], 1.0f, 1e-6f);
  w = weightsAt(1600, true);
  EXPECT_EQ(w[0], 1.0f);
}

// A gap of 250 ms is still faded over. Raw weight 0.25 gives (3 - 0.5) x 0.0625 = 0.15625.
TEST_F(LightCacheTest, OneStepOf250AndOf500Milliseconds) {
  weightsAt(1000, false);
  EXPECT_NEAR(weightsAt(1250, true)[0], 0.5f, 1e-6f);
  weightsAt(2000, false);  // stale: straight to 0
  EXPECT_NEAR(weightsAt(2125, true)[0], 0.15625f, 1e-6f);  // weight 0.25
  EXPECT_NEAR(weightsAt(2375, true)[0], 0.84375f, 1e-6f);  // weight 0.75
}

TEST_F(LightCacheTest, StaleOrEarlierFramesJumpToTheTargets) {
  weightsAt(1000, false);
  // At 251 ms the gap is too long to fade over, so the weight jumps to 1; the call 49 ms later
  // fades down from there.
  EXPECT_EQ(weightsAt(1251, true)[0], 1.0f);
  float const w = 1.0f - 49.0f / 500.0f;
  EXPECT_NEAR(weightsAt(1300, false)[0], (3.0f - 2.0f * w) * w * w, 1e-6f);
  EXPECT_EQ(weightsAt(1200, true)[0], 1.0f);  // earlier than the entry's time
}

TEST_F(LightCacheTest, PurgeDropsOldEntries) {
  auto all = [](std::size_t) { return true; };
  cache.weights(nullptr, 1, &model, 1, all, 1000);
  cache.weights(nullptr, 2, &model, 1, all, 1100);  // purges, key 1 is 100 ms old
  cache.weights(nullptr, 2, &model, 1, all, 1500);  // no purge within a second
  EXPECT_EQ(cache.size(), 2u);
  cache.weights(nullptr, 2, &model, 1, all, 2101);  // purges: key 1 is 1101 ms old
  EXPECT_EQ(cache.size(), 1u);
}

TEST_F(LightCacheTest, AnotherModelOrLightCountResets) {
  weightsAt(1000, false);
  ThreeDoModel other;
  // Fading over these 50 ms would give 0.028; a new model starts at its target instead.
  auto const& w = cache.weights(nullptr, 7, &other, 1, [](std::size_t) { return true; }, 1050);
  EXPECT_EQ(w[0], 1.0f);
  auto const& two = cache.weights(nullptr, 7, &other, 2, [](std::size_t i) { return i == 1; }, 1100);
  EXPECT_EQ(two, (std::vector<float>{0.0f, 1.0f}));
}

}  // namespace
}  // namespace zalvern::render
