/*
 * Checks what UiRenderer::prepare() builds from a 2D list without a GPU: vertices, batches,
 * segments and the coded vertices of noise and shift. A recording uploader takes the place of
 * texture creation, so uploads and releases can be counted. A test fills a list and the image
 * sources, calls prepare() and reads the results from the renderer. Geometry is rebuilt by each
 * call, while textures carry over between calls. Quads and lines expand to six vertices and
 * triangles to three, which the index arithmetic in the expectations rests on.
 */
#include "render/ui_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/noise_effect.h"
#include "render/shift_effect.h"
#include "tests/render/ui_quads.h"

namespace zalvern::render {
namespace {

using testing::rectQuad;

// Hands out numbered fake textures and records what was uploaded and
// released; no GPU is involved.
class RecordingUploader : public UiRenderer::Uploader {
 public:
  SDL_GPUTexture* uploadTexture(formats::Bitmap const& image) override {
    // Counting up first keeps the handle from being null, and as the counter only grows, no handle
    // is given out twice. The first ones are 16, 32 and 48; they serve purely as map keys.
    ++next;
    auto* texture = reinterpret_cast<SDL_GPUTexture*>(next * 16);
    // The first pixel identifies the image behind a handle, which is enough for the single-colour
    // images used here.
    live[texture] = image.pixels.empty() ? 0 : image.pixels[0];
    ++uploads;
    return texture;
  }
  void releaseTexture(SDL_GPUTexture* texture) override {
    // erase() returns 0 for an unknown handle, so releasing a texture twice fails here too.
    EXPECT_EQ(live.erase(texture), 1u) << "released a texture that is not live";
    ++releases;
  }

  uintptr_t next = 0;
  int uploads = 0;
  int releases = 0;
  std::map<SDL_GPUTexture*, uint32_t> live;  // texture -> its first pixel
};

// The pixel is stored as given, with red in the lowest byte, whereas list colours hold red in bits
// 16 to 23: 0xFF0000FF is red here but blue in a quad.
std::shared_ptr<formats::Bitmap const> image(int32_t width, int32_t height, uint32_t pixel) {
  auto bitmap = std::make_shared<formats::Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), pixel);
  return bitmap;
}

// The lookup set up here reads images at call time, so a test can add, replace or clear images
// between two prepare() calls without touching sources.
class UiRendererPrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    sources.bitmapImage = [this](int id) -> std::shared_ptr<formats::Bitmap const> {
      auto found = images.find(id);
      return found == images.end() ? nullptr : found->second;
    };
  }

  void prepare(int32_t width = 640, int32_t height = 480) { renderer.prepare(list, width, height, sources); }

  RecordingUploader uploader;
  // Declared after uploader because it is constructed from it; members are destroyed in reverse
  // order, so the uploader also outlives it.
  UiRenderer renderer{uploader};
  Ui2dList list;
  std::map<int, std::shared_ptr<formats::Bitmap const>> images;
  UiRenderer::Sources sources;
};

// Neighbouring commands share a batch while blend kind and texture stay the same, and a change of
// either starts a new one. The triangle is opaque and untextured like the first two quads, but it
// can't rejoin their batch without being drawn too early.
TEST_F(UiRendererPrepare, ShapesJoinBatchesByBlendKindAndTexture) {
  images[7] = image(16, 8, 0xFF0000FF);
  ASSERT_TRUE(list.addQuad(rectQuad(0, 0, 10, 10, 0xFFFF0000), 0));
  ASSERT_TRUE(list.addQuad(rectQuad(20, 0, 30, 10, 0xFF00FF00), 1));
  ASSERT_TRUE(list.addQuad(rectQuad(0, 20, 10, 30, 0x80FFFFFF, kUi2dAdditive), 2));
  ASSERT_TRUE(list.addQuad(rectQuad(0, 20, 10, 30, 0x80FFFFFF, kUi2dSubtractive | kUi2dInverseAlpha), 3));
  ASSERT_TRUE(list.addQuad(rectQuad(0, 20, 10, 30, 0x80FFFFFF, kUi2dInverseAlpha), 4));
  ASSERT_TRUE(list.addBitmap({0, 0, 16, 8}, {100, 100, 116, 108}, 7, 5));
  ASSERT_TRUE(list.addBitmap({0, 0, 8, 8}, {200, 100, 208, 108}, 7, 6));
  // Leaves neither vertices nor a batch, so the triangle after it starts at vertex 42.
  ASSERT_TRUE(list.addBitmap({0, 0, 8, 8}, {200, 100, 208, 108}, 99, 6));  // no image: dropped
  ASSERT_TRUE(list.addTriangle({{Ui2dPoint{0, 0, 0xFF000000}, Ui2dPoint{1, 0, 0}, Ui2dPoint{0, 1, 0}}, 0}, 7));
  prepare();

  // Each first is the sum of the counts before it: 12, 18, 24, 30, then 42, for 45 vertices in
  // total.
  struct Expected {
    int kind;
    bool textured;
    uint32_t first;
    uint32_t count;
  } const expected[] = {
      {UiRenderer::kOpaque, false, 0, 12},       // two opaque quads
      {UiRenderer::kAdditive, false, 12, 6},     //
      {UiRenderer::kSubtractive, false, 18, 6},  // the first blend bit wins
      {UiRenderer::kInverseAlpha, false, 24, 6}, //
      {UiRenderer::kOpaque, true, 30, 12},       // two rectangles of bitmap 7
      {UiRenderer::kOpaque, false, 42, 3},       // the triangle
  };
  auto const& batches = renderer.batches();
  ASSERT_EQ(batches.size(), std::size(expected));
  for (std::size_t i = 0; i < batches.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(batches[i].kind, expected[i].kind);
    EXPECT_EQ(batches[i].texture != nullptr, expected[i].textured);
    EXPECT_EQ(batches[i].firstVertex, expected[i].first);
    EXPECT_EQ(batches[i].vertexCount, expected[i].count);
  }
  ASSERT_EQ(renderer.segments().size(), 1u);
  EXPECT_EQ(renderer.segments()[0].endBatch, batches.size());
  // Bitmap 7 is drawn twice from one upload, and id 99 has nothing to upload.
  EXPECT_EQ(uploader.uploads, 1);

  auto const& v = renderer.vertices();
  // The quad's triangles (p0, p1, p2) and (p0, p3, p2), colour as 0..1.
  EXPECT_EQ(v[2].x, 10.0f);
  EXPECT_EQ(v[2].y, 10.0f);
  EXPECT_EQ(v[4].x, 0.0f);
  EXPECT_EQ(v[4].y, 10.0f);
  EXPECT_FLOAT_EQ(v[0].colour[0], 1.0f);
  EXPECT_FLOAT_EQ(v[0].colour[1], 0.0f);
  EXPECT_FLOAT_EQ(v[0].colour[3], 1.0f);
  // Vertex 12 begins the additive quad, whose alpha is 0x80.
  EXPECT_FLOAT_EQ(v[12].colour[3], 128.0f / 255.0f);
  // The bitmap's texture coordinates follow the source box over the image size.
  EXPECT_EQ(v[30].x, 100.0f);
  EXPECT_FLOAT_EQ(v[32].u, 1.0f);
  EXPECT_FLOAT_EQ(v[32].v, 1.0f);
  // Vertex 38 = 30 + 6 + 2 is the bottom right corner of the second rectangle; its source box ends
  // at x 8 of 16.
  EXPECT_FLOAT_EQ(v[38].u, 0.5f);
}

// Without kUi2dGouraud the first point's colour goes to all three vertices, so the two triangles
// differ only in colour. The flat one fills vertices 0 to 2, the shaded one 3 to 5.
TEST_F(UiRendererPrepare, GouraudKeepsEachPointsColour) {
  Ui2dTriangle flat{{Ui2dPoint{0, 0, 0xFFFF0000}, Ui2dPoint{9, 0, 0xFF00FF00}, Ui2dPoint{0, 9, 0xFF0000FF}}, 0};
  Ui2dTriangle shaded = flat;
  shaded.flags = kUi2dGouraud;
  ASSERT_TRUE(list.addTriangle(flat, 0));
  ASSERT_TRUE(list.addTriangle(shaded, 1));
  prepare();
  auto const& v = renderer.vertices();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[1].colour[0], 1.0f);  // flat: the first point's red
  EXPECT_FLOAT_EQ(v[4].colour[1], 1.0f);  // gouraud: green at the second point
  EXPECT_FLOAT_EQ(v[5].colour[2], 1.0f);
}

TEST_F(UiRendererPrepare, LinesBecomeOnePixelWideQuads) {
  ASSERT_TRUE(list.addLine({{Ui2dPoint{10, 20, 0xFFFFFFFF}, Ui2dPoint{30, 20, 0xFFFFFFFF}}, 0}, 0));
  // A line of length 0 has no direction to take a normal from, and dividing by its length would
  // give NaN. It collapses to its point but keeps its six vertices, and its blend kind still gives
  // it a batch of its own.
  ASSERT_TRUE(list.addLine({{Ui2dPoint{5, 5, 0xFFFFFFFF}, Ui2dPoint{5, 5, 0xFFFFFFFF}}, kUi2dAdditive}, 1));
  prepare();
  auto const& v = renderer.vertices();
  ASSERT_EQ(v.size(), 12u);
  // Horizontal: the half-normal is (0, 0.5).
  float const expected[6][2] = {{10, 20.5f}, {30, 20.5f}, {30, 19.5f}, {10, 20.5f}, {30, 19.5f}, {10, 19.5f}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(i)].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(i)].y, expected[i][1]) << i;
  }
  // Length 0: all six at the point.
  for (std::size_t i = 6; i < 12; ++i) {
    EXPECT_EQ(v[i].x, 5.0f);
    EXPECT_EQ(v[i].y, 5.0f);
  }
  ASSERT_EQ(renderer.batches().size(), 2u);
}

// A segment is the batch range [firstBatch, endBatch) followed by the noise or UI scene that
// closes it; the last one has neither and may be empty. In the third case the two quads are alike,
// yet they land in batches 0 and 1, because noise and scene must be drawn between them. The
// scene's own range {1, 1} is empty.
TEST_F(UiRendererPrepare, NoiseAndScenesCutSegments) {
  auto effect = std::make_shared<NoiseEffect>();
  effect->stride = 640;
  effect->moves = {{0, -1, 0xFFFF, 0}};

  struct Case {
    char const* name;
    bool withImage;
    bool withShapes;
    std::vector<std::array<uint64_t, 2>> segments;  // first, end batch
    std::vector<bool> noise;
  } const cases[] = {
      {"noise alone", true, false, {{0, 0}, {0, 0}}, {true, false}},
      {"noise without an image", false, false, {{0, 0}}, {false}},
      {"shapes around noise and a scene", true, true, {{0, 1}, {1, 1}, {1, 2}}, {true, false, false}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    list.clear();
    if (c.withShapes) {
      ASSERT_TRUE(list.addQuad(rectQuad(0, 0, 5, 5, 0xFFFFFFFF), 0));
    }
    ASSERT_TRUE(list.addNoise({0, 0, 4, 4}, 1));
    if (c.withShapes) {
      Ui2dUiScene scene;
      scene.scene = &scene;
      ASSERT_TRUE(list.addUiScene(scene, 2));
      ASSERT_TRUE(list.addQuad(rectQuad(0, 0, 5, 5, 0xFFFFFFFF), 3));
    }
    // Without this call the noise command has no effect attached, and prepare() drops it without
    // cutting a segment.
    if (c.withImage) list.refreshNoise([&](Ui2dRect const&) { return std::shared_ptr<NoiseEffect const>(effect); });
    prepare();
    auto const& segments = renderer.segments();
    ASSERT_EQ(segments.size(), c.segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].firstBatch, c.segments[i][0]) << i;
      EXPECT_EQ(segments[i].endBatch, c.segments[i][1]) << i;
      EXPECT_EQ(segments[i].noise != nullptr, c.noise[i]) << i;
    }
    if (c.withShapes) {
      EXPECT_NE(segments[1].uiScene, nullptr);
    }
    EXPECT_EQ(renderer.hasEffects(), c.withImage);
  }
}

// Single-pixel moves become rectangles one pixel high; with stride 16, index 33 is x 1, y 2. Solid
// moves join while their targets follow each other on one row and colour | band is equal: 0x8000 |
// 0x0410 = 0x8410 continues the run. Copies join while the offset from target to source and the
// band stay the same. The source must stay on its row too: 47 takes 48, which is x 0 of the next
// row, so a new rectangle starts with u 0 although the offset is still 1.
TEST_F(UiRendererPrepare, NoiseRunsMergeAlongRows) {
  using Move = NoiseEffect::Move;
  struct Case {
    char const* name;
    std::vector<Move> moves;
    std::vector<std::array<float, 4>> rects;  // x0, y0, x1 (y1 = y0 + 1), then u0 of the first vertex
  } const cases[] = {
      {"solid run of one value", {{10, -1, 0x8410, 0}, {11, -1, 0x8000, 0x0410}, {12, -1, 0x8410, 0}},
       {{10, 0, 13, 0}}},
      {"solid value changes", {{10, -1, 0x8410, 0}, {11, -1, 0x0020, 0}}, {{10, 0, 11, 0}, {11, 0, 12, 0}}},
      {"gap in the run", {{10, -1, 1, 0}, {12, -1, 1, 0}}, {{10, 0, 11, 0}, {12, 0, 13, 0}}},
      {"row end stops a run", {{15, -1, 1, 0}, {16, -1, 1, 0}}, {{15, 0, 16, 0}, {0, 1, 1, 0}}},
      {"copied run of one offset", {{33, 34, 0, 0}, {34, 35, 0, 0}, {35, 36, 0, 0}}, {{1, 2, 4, 2.0f / 16}}},
      {"copied offset changes", {{33, 34, 0, 0}, {34, 36, 0, 0}}, {{1, 2, 2, 2.0f / 16}, {2, 2, 3, 4.0f / 16}}},
      {"copied band changes", {{33, 34, 0, 0x0841}, {34, 35, 0, 0}}, {{1, 2, 2, 2.0f / 16}, {2, 2, 3, 3.0f / 16}}},
      {"copied source leaves its row", {{46, 47, 0, 0}, {47, 48, 0, 0}}, {{14, 2, 15, 15.0f / 16}, {15, 2, 16, 0}}},
      {"solid then copied", {{0, -1, 1, 0}, {1, 5, 0, 0}}, {{0, 0, 1, 0}, {1, 0, 2, 5.0f / 16}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto effect = std::make_shared<NoiseEffect>();
    effect->stride = 16;
    effect->moves = c.moves;
    list.clear();
    ASSERT_TRUE(list.addNoise({0, 0, 16, 16}, 0));
    list.refreshNoise([&](Ui2dRect const&) { return std::shared_ptr<NoiseEffect const>(effect); });
    prepare(16, 16);
    ASSERT_EQ(renderer.segments().size(), 2u);
    UiRenderer::Segment const& segment = renderer.segments()[0];
    ASSERT_EQ(segment.noiseVertexCount, c.rects.size() * 6);
    // Noise vertices are reached through the segment and belong to no batch.
    EXPECT_TRUE(renderer.batches().empty());
    for (std::size_t r = 0; r < c.rects.size(); ++r) {
      // Six vertices make one rectangle, with vertex 0 at its top left and vertex 2 at its bottom
      // right. u belongs to the source: index 34 is x 2, so u0 is 2/16.
      UiRenderer::Vertex const* v = renderer.vertices().data() + segment.noiseFirstVertex + r * 6;
      EXPECT_EQ(v[0].x, c.rects[r][0]) << r;
      EXPECT_EQ(v[0].y, c.rects[r][1]) << r;
      EXPECT_EQ(v[2].x, c.rects[r][2]) << r;
      EXPECT_EQ(v[2].y, c.rects[r][1] + 1) << r;
      EXPECT_FLOAT_EQ(v[0].u, c.rects[r][3]) << r;
    }
  }
}

// One vertex layout carries both kinds of cell, and alpha tells them apart: 0 means the colour is
// final, 1 means it holds masks to apply to a copied pixel.
TEST_F(UiRendererPrepare, NoiseCellsCarryTheirColourCodes) {
  auto effect = std::make_shared<NoiseEffect>();
  effect->stride = 640;
  effect->moves = {{0, -1, 0x8400, 0x0010}, {641, 1, 0, 0xF81F}};
  ASSERT_TRUE(list.addNoise({0, 0, 4, 4}, 0));
  list.refreshNoise([&](Ui2dRect const&) { return std::shared_ptr<NoiseEffect const>(effect); });
  prepare();
  auto const& v = renderer.vertices();
  ASSERT_EQ(v.size(), 12u);
  // Solid: the 5-6-5 expansion of colour | band, alpha 0.
  EXPECT_FLOAT_EQ(v[0].colour[0], 0x84 / 255.0f);
  EXPECT_FLOAT_EQ(v[0].colour[1], 0x82 / 255.0f);
  EXPECT_FLOAT_EQ(v[0].colour[2], 0x84 / 255.0f);
  EXPECT_EQ(v[0].colour[3], 0.0f);
  // Copied: the band's channel masks as integers, alpha 1; source (1, 0).
  EXPECT_EQ(v[6].colour, (std::array<float, 4>{31, 0, 31, 1}));
  EXPECT_FLOAT_EQ(v[6].u, 1.0f / 640);
  EXPECT_FLOAT_EQ(v[6].v, 0.0f);
  // Target 641 is pixel (1, 1), but v runs over the source's row 0, from 0 to 1/480.
  EXPECT_FLOAT_EQ(v[8].v, 1.0f / 480);
}

// Each usable band is packed into one colour channel. A band may read the pixel itself or its left
// neighbour in the same row; others are left out. Source 10 is too far from 645, and 1279 is one
// less than 1280 but ends the row above. The next usable band takes the free channel, so the
// second band of pixel 1280 lands in channel 0.
TEST_F(UiRendererPrepare, ShiftRowsBecomeCodedPixels) {
  auto shift = std::make_shared<ShiftEffect>();
  shift->width = 640;
  // Pixel (5, 1): its own band, a band of its left neighbour, a far band.
  shift->rows = {{645, 0, 3}, {1280, 3, 2}};
  shift->bands = {{645, 3, 0xFFF0}, {644, -15, 0x0001}, {10, 0, 0xFFFF},
                  // Pixel (0, 2): the left neighbour is on another row.
                  {1279, 0, 0x00FF}, {1280, -2, 0x0F00}};
  list.shiftEffect = shift;
  ASSERT_TRUE(list.addQuad(rectQuad(0, 0, 5, 5, 0xFFFFFFFF), 0));
  prepare();
  // Shift vertices follow the quad's six in the shared vertex array.
  EXPECT_EQ(renderer.shiftFirstVertex(), 6u);
  ASSERT_EQ(renderer.shiftVertexCount(), 12u);
  EXPECT_TRUE(renderer.hasEffects());
  UiRenderer::Vertex const* v = renderer.vertices().data() + 6;
  // The mask fills the low 16 bits; above it sits the shift plus 32, and 64 more for the left
  // neighbour: 3 gives 35, -15 gives 17 + 64 = 81. 81 << 16 plus a mask stays below 2^24, so a
  // float holds it exactly and exact comparison works.
  auto const code = [](uint32_t mask, int shiftField) { return static_cast<float>(mask | (uint32_t(shiftField) << 16)); };
  EXPECT_EQ(v[0].colour, (std::array<float, 4>{code(0xFFF0, 35), code(0x0001, 17 + 64), 0, 0}));
  EXPECT_EQ(v[0].x, 5.0f);
  EXPECT_EQ(v[0].y, 1.0f);
  EXPECT_EQ(v[2].x, 6.0f);
  EXPECT_EQ(v[2].y, 2.0f);
  EXPECT_FLOAT_EQ(v[0].u, 5.5f / 640);
  // Opposite corners carry the same coordinate, the centre of the pixel, so the lookup stays on
  // one texel across the quad.
  EXPECT_FLOAT_EQ(v[2].u, 5.5f / 640);
  EXPECT_FLOAT_EQ(v[2].v, 1.5f / 480);
  EXPECT_EQ(v[6].colour, (std::array<float, 4>{code(0x0F00, 30), 0, 0, 0}));
  EXPECT_EQ(v[6].x, 0.0f);
  EXPECT_EQ(v[6].y, 2.0f);

  // An effect without rows counts as no effect.
  list.shiftEffect = std::make_shared<ShiftEffect>();
  prepare();
  EXPECT_EQ(renderer.shiftVertexCount(), 0u);
  EXPECT_FALSE(renderer.hasEffects());
}

// Both commands draw the same surface, so they share one texture and one batch.
TEST_F(UiRendererPrepare, CloudIsUploadedOncePerFrame) {
  sources.cloudImage = image(640, 480, 0xFF112233);
  ASSERT_TRUE(list.addCloudSurface(640, 480, 0, 640));
  ASSERT_TRUE(list.addCloudSurface(640, 480, 3, 640));
  prepare();
  EXPECT_EQ(uploader.uploads, 1);
  EXPECT_EQ(uploader.releases, 0);
  ASSERT_EQ(renderer.batches().size(), 1u);
  EXPECT_EQ(renderer.batches()[0].vertexCount, 12u);
  EXPECT_EQ(uploader.live.count(renderer.batches()[0].texture), 1u);

  // The next frame's surface replaces the texture.
  sources.cloudImage = image(640, 480, 0xFF445566);
  // A new image object triggers the upload, and the old texture is released, so one cloud texture
  // is live at a time.
  prepare();
  EXPECT_EQ(uploader.uploads, 2);
  EXPECT_EQ(uploader.releases, 1);
  ASSERT_EQ(uploader.live.size(), 1u);
  EXPECT_EQ(uploader.live.begin()->second, 0xFF445566u);
}

// The cloud surface covers the whole screen and shows the whole surface,
// at every screen size and with the pillarbox's wider surface: no strip of
// the world is left along the right or the bottom edge.
TEST_F(UiRendererPrepare, CloudSurfaceReachesTheScreensEdges) {
  struct Size {
    int32_t width;
    int32_t height;
    int32_t surfaceWidth;
  };
  for (Size const size : {Size{640, 480, 640}, Size{1024, 768, 640}, Size{1366, 768, 738}, Size{800, 600, 640}}) {
    SCOPED_TRACE(size.width);
    // A fresh list for each size, so exactly one quad is measured.
    Ui2dList frame;
    sources.cloudImage = image(size.surfaceWidth, 480, 0xFF112233);
    ASSERT_TRUE(frame.addCloudSurface(size.width, size.height, 0, size.surfaceWidth));
    renderer.prepare(frame, size.width, size.height, sources);
    ASSERT_EQ(renderer.vertices().size(), 6u);
    // Maxima may start at 0 because the loop also checks that x and y are not negative.
    float right = 0.0f, bottom = 0.0f, lastU = 0.0f, lastV = 0.0f;
    for (UiRenderer::Vertex const& v : renderer.vertices()) {
      EXPECT_GE(v.x, 0.0f);
      EXPECT_GE(v.y, 0.0f);
      right = std::max(right, v.x);
      bottom = std::max(bottom, v.y);
      lastU = std::max(lastU, v.u);
      lastV = std::max(lastV, v.v);
    }
    EXPECT_FLOAT_EQ(right, static_cast<float>(size.width));
    EXPECT_FLOAT_EQ(bottom, static_cast<float>(size.height));
    EXPECT_FLOAT_EQ(lastU, 1.0f);
    EXPECT_FLOAT_EQ(lastV, 1.0f);
  }
}

TEST_F(UiRendererPrepare, BitmapTexturesFollowTheirImages) {
  images[3] = image(4, 4, 0xFF0000FF);
  ASSERT_TRUE(list.addBitmap({0, 0, 4, 4}, {0, 0, 4, 4}, 3, 0));
  ASSERT_TRUE(list.addBitmap({0, 0, 4, 4}, {0, 0, 4, 4}, 5, 1));
  prepare();
  // The same image under the same id needs no second upload.
  prepare();
  EXPECT_EQ(uploader.uploads, 1);

  // Replaced under the same key: the new pixels are drawn.
  images[3] = image(4, 4, 0xFF00FF00);
  prepare();
  EXPECT_EQ(uploader.uploads, 2);
  EXPECT_EQ(uploader.releases, 1);
  // Id 5 has no image yet, so its command is dropped and bitmap 3 has the only batch.
  ASSERT_EQ(renderer.batches().size(), 1u);
  EXPECT_EQ(uploader.live.at(renderer.batches()[0].texture), 0xFF00FF00u);

  // An id without an image gets one later (a new save thumbnail).
  images[5] = image(4, 4, 0xFFFFFFFF);
  prepare();
  EXPECT_EQ(uploader.uploads, 3);
  // Same rectangle and blend kind, but different textures, hence two batches.
  ASSERT_EQ(renderer.batches().size(), 2u);
  EXPECT_EQ(uploader.live.at(renderer.batches()[1].texture), 0xFFFFFFFFu);

  // Released images drop their textures, even when no command draws them.
  images.clear();
  list.clear();
  prepare();
  // One release from the replacement of id 3 and two from now. prepare() must find those two
  // without a command that names their ids.
  EXPECT_EQ(uploader.releases, 3);
  EXPECT_TRUE(uploader.live.empty());
}

TEST_F(UiRendererPrepare, ScreenImageIsUploadedOnlyWhenItChanges) {
  // A copy, because a pixel is changed in place below.
  formats::Bitmap screen = *image(8, 8, 0xFF808080);
  sources.screenImage = &screen;
  ASSERT_TRUE(list.addScreenImage({0, 0, 4, 8}, {10, 10, 14, 18}, 0, 0));
  prepare();
  prepare();
  EXPECT_EQ(uploader.uploads, 1);
  ASSERT_EQ(renderer.vertices().size(), 6u);
  EXPECT_FLOAT_EQ(renderer.vertices()[2].u, 0.5f);

  // The pointer in sources stays the same and 63 is the last of the 64 pixels, so the change can
  // only be found in the contents, right to the end.
  screen.pixels[63] = 0xFF000000;
  prepare();
  EXPECT_EQ(uploader.uploads, 2);
  EXPECT_EQ(uploader.releases, 1);

  // An empty image keeps the last texture.
  formats::Bitmap const empty;
  // With nothing to upload, the command still yields its six vertices.
  sources.screenImage = &empty;
  prepare();
  EXPECT_EQ(uploader.uploads, 2);
  EXPECT_EQ(renderer.vertices().size(), 6u);
}

// The quad is added first, yet the underlay's green line takes vertices 0 to 5 and the red quad
// starts at 6. A screen of 0 x 0 is treated as 1 x 1.
TEST_F(UiRendererPrepare, UnderlayComesFirstAndSizeIsAtLeastOne) {
  ASSERT_TRUE(list.addQuad(rectQuad(0, 0, 5, 5, 0xFFFF0000), 0));
  list.underlay.push_back(Ui2dLine{{Ui2dPoint{0, 0, 0xFF00FF00}, Ui2dPoint{5, 0, 0xFF00FF00}}, 0});
  prepare(0, 0);
  EXPECT_EQ(renderer.screenWidth(), 1);
  EXPECT_EQ(renderer.screenHeight(), 1);
  ASSERT_EQ(renderer.vertices().size(), 12u);
  EXPECT_FLOAT_EQ(renderer.vertices()[0].colour[1], 1.0f);
  EXPECT_FLOAT_EQ(renderer.vertices()[6].colour[0], 1.0f);
}

TEST_F(UiRendererPrepare, DestroyReleasesEveryTexture) {
  images[1] = image(2, 2, 0xFFFFFFFF);
  formats::Bitmap screen = *image(2, 2, 0xFFFFFFFF);
  sources.screenImage = &screen;
  sources.cloudImage = image(2, 2, 0xFFFFFFFF);
  ASSERT_TRUE(list.addBitmap({0, 0, 2, 2}, {0, 0, 2, 2}, 1, 0));
  ASSERT_TRUE(list.addCloudSurface(640, 480, 0, 640));
  prepare();
  // One each for the bitmap, the screen image and the cloud; the screen image counts although no
  // command draws it.
  EXPECT_EQ(uploader.live.size(), 3u);
  renderer.destroy();
  EXPECT_TRUE(uploader.live.empty());
  // A repeated call must find nothing left, since a second release of a handle would fail in
  // releaseTexture().
  renderer.destroy();
}

}  // namespace
}  // namespace zalvern::render
