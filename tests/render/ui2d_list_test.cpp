/*
 * Fills a 2D command list and checks its drawing order, its limits, the commands it refuses and
 * how clipping rewrites them. Commands stay in insertion order in commands(), while the layers
 * shape the separate order that visibleInOrder walks, so the tests name a command by its insertion
 * index. An add returns false and leaves the list unchanged when it is refused. Clipping comes
 * after the adds: it changes the stored coordinates in place or marks a command hidden, following
 * the horizontalMode that was set when the command was added.
 */
#include "render/ui2d_list.h"

#include <gtest/gtest.h>

#include <string>

namespace zalvern::render {
namespace {

Ui2dQuad quadSpanning(int32_t x0, int32_t x1, uint32_t flags = 0) {
  Ui2dQuad q;
  q.points = {Ui2dPoint{x0, 0, 0xFFFFFFFF}, Ui2dPoint{x1, 0, 0xFFFFFFFF}, Ui2dPoint{x1, 10, 0xFFFFFFFF},
              Ui2dPoint{x0, 10, 0xFFFFFFFF}};
  q.flags = flags;
  return q;
}

// The insertion index of each visible command, in drawing order.
std::vector<int> drawingOrder(Ui2dList const& list) {
  std::vector<int> order;
  for (Ui2dCommand const* c : list.visibleInOrder()) {
    // The pointers lead into the list's own command array, so their distance from its start is the
    // insertion index.
    order.push_back(static_cast<int>(c - list.commands().data()));
  }
  return order;
}

// Lower layers draw first, but order within a layer is not insertion order. Later commands go
// directly behind the one that first joined the layer: for 0, 5, 5, 5, 5 the order grows from 0, 1
// to 0, 1, 2, then 0, 1, 3, 2, then 0, 1, 4, 3, 2. The command that opened the empty list is not
// such an anchor, so 5, 5, 5, 5 grows from 1, 0 to 1, 2, 0 and then 1, 3, 2, 0.
TEST(Ui2dList, DrawingOrderFollowsTheLayers) {
  struct Case {
    const char* name;
    std::vector<int> layers;
    std::vector<int> expected;
  } const cases[] = {
      {"mixed layers", {3, 1, 3, 2}, {1, 3, 2, 0}},
      {"one layer of an empty list", {5, 5, 5, 5}, {1, 3, 2, 0}},
      {"one layer after another layer", {0, 5, 5, 5, 5}, {0, 1, 4, 3, 2}},
      {"ascending", {0, 1, 2}, {0, 1, 2}},
      {"descending", {2, 1, 0}, {2, 1, 0}},
  };
  for (auto const& c : cases) {
    Ui2dList list;
    for (int layer : c.layers) ASSERT_TRUE(list.addQuad(quadSpanning(0, 10), layer)) << c.name;
    EXPECT_EQ(drawingOrder(list), c.expected) << c.name;
  }
}

TEST(Ui2dList, LimitsPerKindAndInTotal) {
  Ui2dList list;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(list.addQuad(quadSpanning(0, 10), 0));
  EXPECT_FALSE(list.addQuad(quadSpanning(0, 10), 0));
  EXPECT_TRUE(list.addLine({}, 0));
  EXPECT_TRUE(list.addTriangle({}, 0));
  EXPECT_EQ(list.counters().quads, 100u);

  Ui2dList full;
  for (std::size_t i = 0; i < Ui2dList::kMaxCommands; ++i) {
    ASSERT_TRUE(full.addCloudSurface(640, 480, static_cast<int>(i % 16), 640)) << i;
  }
  EXPECT_FALSE(full.addLine({}, 0));
  EXPECT_FALSE(full.addWorldLayer(0));
  EXPECT_EQ(full.commands().size(), Ui2dList::kMaxCommands);
}

TEST(Ui2dList, RefusedCommands) {
  Ui2dList list;
  int const sceneTag = 0;
  Ui2dUiScene scene;
  scene.scene = &sceneTag;
  EXPECT_FALSE(list.addLine({}, 16));
  EXPECT_FALSE(list.addLine({}, -1));
  // Edges are given as x0, y0, x1, y1, the source before the destination; a rectangle whose end
  // does not lie past its start is refused.
  EXPECT_FALSE(list.addBitmap({5, 0, 5, 10}, {0, 0, 10, 10}, 1, 0));
  EXPECT_FALSE(list.addBitmap({0, 10, 5, 10}, {0, 0, 10, 10}, 1, 0));
  EXPECT_FALSE(list.addBitmap({0, 0, 5, 10}, {10, 0, 10, 10}, 1, 0));
  EXPECT_FALSE(list.addScreenImage({0, 0, 5, 10}, {10, 0, 9, 10}, 1, 0));
  EXPECT_FALSE(list.addThumbnail({10, 0, 10, 10}, 1, 0));
  EXPECT_FALSE(list.addNoise({0, 0, 0, 10}, 0));
  Ui2dUiScene noScene;
  EXPECT_FALSE(list.addUiScene(noScene, 0));
  EXPECT_TRUE(list.commands().empty());

  // Scene layers and world layers share 16 slots.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(list.addUiScene(scene, 2));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(list.addWorldLayer(1));
  EXPECT_FALSE(list.addWorldLayer(1));
  EXPECT_FALSE(list.addUiScene(scene, 2));

  // Noise is refused once 220 bitmaps are in the list.
  Ui2dList images;
  for (int i = 0; i < 220; ++i) ASSERT_TRUE(images.addBitmap({0, 0, 4, 4}, {0, 0, 4, 4}, 7, 3));
  EXPECT_FALSE(images.addBitmap({0, 0, 4, 4}, {0, 0, 4, 4}, 7, 3));
  EXPECT_FALSE(images.addNoise({0, 0, 10, 10}, 3));
  // A thumbnail is stored as a bitmap but counted apart, so the full bitmap count does not block
  // it.
  EXPECT_TRUE(images.addThumbnail({0, 0, 128, 96}, 9, 3));
}

TEST(Ui2dList, ThumbnailAndCloudPayloads) {
  Ui2dList list;
  ASSERT_TRUE(list.addThumbnail({10, 20, 138, 116}, 42, 4));
  ASSERT_TRUE(list.addCloudSurface(800, 600, 0, 1024));
  auto const& thumb = std::get<Ui2dBitmap>(list.commands()[0].payload);
  // Source ends are inclusive: 128 columns run from 0 to 127. The caller gives no source for a
  // thumbnail; the list supplies it.
  EXPECT_EQ(thumb.source.x1, 127);
  EXPECT_EQ(thumb.source.y1, 95);
  EXPECT_EQ(thumb.bitmapId, 42u);
  auto const& cloud = std::get<Ui2dCloudSurface>(list.commands()[1].payload);
  EXPECT_EQ(cloud.source.x1, 1023);
  EXPECT_EQ(cloud.source.y1, 479);
  EXPECT_EQ(cloud.destination.x1, 799);
  EXPECT_EQ(cloud.destination.y1, 599);
  EXPECT_EQ(list.counters().thumbnails, 1u);
  EXPECT_EQ(list.counters().bitmaps, 0u);
}

TEST(Ui2dList, ClearResetsEverything) {
  Ui2dList list;
  list.horizontalMode = 2;
  list.addQuad(quadSpanning(0, 10), 3);
  list.underlay.push_back(Ui2dLine{});
  list.clear();
  EXPECT_TRUE(list.commands().empty());
  EXPECT_TRUE(list.underlay.empty());
  EXPECT_EQ(list.head(), -1);
  EXPECT_EQ(list.horizontalMode, 0);
  EXPECT_EQ(list.counters().quads, 0u);
  // The first command after a clear is the head again.
  list.addQuad(quadSpanning(0, 10), 7);
  list.addQuad(quadSpanning(0, 10), 2);
  EXPECT_EQ(drawingOrder(list), (std::vector<int>{1, 0}));
}

struct ClipCase {
  const char* name;
  int32_t x0, x1;
  uint8_t mode;
  uint32_t flags;
  bool hidden;
  int32_t outX0, outX1;
};

// clip(107, 640) describes a band 640 wide that starts at 107. Mode 0 moves x by 107, hides what
// lies outside and clamps the rest: 600 to 700 becomes 707 to 747, as 107 + 640 = 747. A quad over
// the full 0 to 640 is widened to 640 + 2 * 107 = 854 instead. Mode 1 leaves x alone, mode 2 adds
// 214, and mode 3 adds 107 without hiding or clamping.
TEST(Ui2dListClip, QuadsInEachMode) {
  ClipCase const cases[] = {
      {"full width stretched", 0, 640, 0, 0, false, 0, 854},
      {"inside moved by the offset", 10, 20, 0, 0, false, 117, 127},
      {"right of the band hidden", 700, 800, 0, 0, true, 0, 0},
      {"left of the band hidden", -20, 0, 0, 0, true, 0, 0},
      {"overhanging right clamped", 600, 700, 0, 0, false, 707, 747},
      {"overhanging right, no clamping", 600, 700, 0, kUi2dNoClamp, false, 707, 807},
      {"screen mode untouched", 700, 800, 1, 0, false, 700, 800},
      {"right aligned", 10, 20, 2, 0, false, 224, 234},
      {"other modes only moved", 700, 800, 3, 0, false, 807, 907},
  };
  for (auto const& c : cases) {
    Ui2dList list;
    list.horizontalMode = c.mode;
    ASSERT_TRUE(list.addQuad(quadSpanning(c.x0, c.x1, c.flags), 0));
    list.clip(107, 640);
    Ui2dCommand const& command = list.commands()[0];
    EXPECT_EQ(command.hidden, c.hidden) << c.name;
    if (c.hidden) continue;
    auto const& q = std::get<Ui2dQuad>(command.payload);
    EXPECT_EQ(q.points[0].x, c.outX0) << c.name;
    EXPECT_EQ(q.points[1].x, c.outX1) << c.name;
  }
}

TEST(Ui2dListClip, OffsetZeroChangesNothing) {
  Ui2dList list;
  list.addQuad(quadSpanning(700, 800), 0);
  list.addBitmap({0, 0, 100, 10}, {-50, 0, 50, 10}, 1, 0);
  // With no offset the mode 0 rules are not applied: 700 to 800 lies right of 640 and still stays
  // visible.
  list.clip(0, 640);
  EXPECT_FALSE(list.commands()[0].hidden);
  EXPECT_EQ(std::get<Ui2dQuad>(list.commands()[0].payload).points[0].x, 700);
  EXPECT_EQ(std::get<Ui2dBitmap>(list.commands()[1].payload).destination.x0, -50);
}

TEST(Ui2dListClip, LineIsCutAtTheBandWithInterpolatedColour) {
  Ui2dList list;
  Ui2dLine line;
  line.points = {Ui2dPoint{-10, 0, 0xFF000000}, Ui2dPoint{10, 20, 0xFFFFFFFF}};
  ASSERT_TRUE(list.addLine(line, 0));
  Ui2dLine outside;
  outside.points = {Ui2dPoint{650, 0, 0}, Ui2dPoint{700, 0, 0}};
  ASSERT_TRUE(list.addLine(outside, 0));
  // The line crosses x 0 halfway between -10 and 10, so y is 10 and red, green and blue are 127.5,
  // rounded to 128 or 0x80; the cut point then moves to 107.
  list.clip(107, 640);
  auto const& cut = std::get<Ui2dLine>(list.commands()[0].payload);
  EXPECT_EQ(cut.points[0].x, 107);
  EXPECT_EQ(cut.points[0].y, 10);
  EXPECT_EQ(cut.points[0].colour, 0xFF808080u);
  EXPECT_EQ(cut.points[1].x, 117);
  EXPECT_EQ(cut.points[1].colour, 0xFFFFFFFFu);
  EXPECT_TRUE(list.commands()[1].hidden);
}

TEST(Ui2dListClip, ImagesAreCutWithTheirSource) {
  Ui2dList list;
  ASSERT_TRUE(list.addBitmap({0, 0, 100, 10}, {-50, 0, 50, 10}, 1, 0));
  ASSERT_TRUE(list.addScreenImage({0, 0, 100, 10}, {600, 0, 700, 10}, 1, 0));
  ASSERT_TRUE(list.addBitmap({0, 0, 100, 10}, {640, 0, 700, 10}, 1, 0));
  // The mode is stored with a command when it is added, so this reaches the fourth image and
  // leaves the first three in mode 0.
  list.horizontalMode = 1;
  ASSERT_TRUE(list.addBitmap({0, 0, 100, 10}, {-50, 0, 50, 10}, 1, 0));
  list.clip(107, 640);
  auto const& left = std::get<Ui2dBitmap>(list.commands()[0].payload);
  EXPECT_EQ(left.source.x0, 50);
  EXPECT_EQ(left.source.x1, 100);
  EXPECT_EQ(left.destination.x0, 107);
  EXPECT_EQ(left.destination.x1, 157);
  auto const& right = std::get<Ui2dScreenImage>(list.commands()[1].payload);
  EXPECT_EQ(right.source.x0, 0);
  EXPECT_EQ(right.source.x1, 40);
  EXPECT_EQ(right.destination.x0, 707);
  EXPECT_EQ(right.destination.x1, 747);
  EXPECT_TRUE(list.commands()[2].hidden);
  auto const& screen = std::get<Ui2dBitmap>(list.commands()[3].payload);
  EXPECT_FALSE(list.commands()[3].hidden);
  EXPECT_EQ(screen.destination.x0, -50);
  EXPECT_EQ(screen.source.x0, 0);
}

TEST(Ui2dListClip, RectanglesMoveAndNoiseRefreshes) {
  Ui2dList list;
  int const sceneTag = 0;
  Ui2dUiScene scene;
  scene.scene = &sceneTag;
  scene.rect = {10, 0, 100, 100};
  ASSERT_TRUE(list.addNoise({5, 5, 20, 20}, 2));
  ASSERT_TRUE(list.addUiScene(scene, 1));
  ASSERT_TRUE(list.addWorldLayer(0));
  list.clip(80, 640);
  EXPECT_EQ(list.noiseRects().at(0).x, 85);
  EXPECT_EQ(std::get<Ui2dUiScene>(list.commands()[1].payload).rect.x, 90);
  int calls = 0;
  // One call for the single noise rectangle; the UI scene's rectangle is not visited, and a null
  // effect is an accepted answer.
  list.refreshNoise([&](Ui2dRect const& rect) {
    ++calls;
    EXPECT_EQ(rect.width, 20);
    return std::shared_ptr<NoiseEffect const>();
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zalvern::render
