// The game view's frame on lavapipe: a session supplies one world entry
// frame (a red panel over the left half, in a blue fog), and the view's
// choices of supersampling, multisampling, offscreen drawing, film grain,
// ambient occlusion and the thumbnail read-back are checked with the picture.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "debug/frame_rules.h"
#include "debug/game_view.h"
#include "render/view/view_math.h"
#include "tests/debug/fake_session.h"
#include "tests/render/gpu_fixture.h"
#include "tests/support/temp_folder.h"

namespace zalvern::debug {
namespace {

// Blue comes first in memory, which is the order bgrOf() produces.
constexpr SDL_GPUTextureFormat kViewFormat = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
constexpr uint32_t kPanelKey = render::kWhitePage | 0x80;  // untextured, no fog

// Bytes of a BGRA picture in the order the region check reads them.
std::array<int, 3> bgrOf(int r, int g, int b) { return {b, g, r}; }

// Offers the view a single area in slot 0 and builds its picture by hand, with no game data. A
// test changes the public fields between frames, and the next drawn frame follows them.
class FrameSession : public testing::FakeSession {
 public:
  int superSampling = 1;
  int samples = 1;
  int grain = 0;
  bool occlusion = false;
  bool thumbnail = false;
  // With both this and drawsValley false the frame is still valid but has nothing in it. When both
  // are true the valley wins.
  bool drawsPanel = true;
  bool drawsValley = false;
  // A decor whose texture file is missing: the pool keeps its message.
  bool usesAnUntexturedDecor = false;
  // Holding a value also ends the request, see thumbnailRequested().
  std::optional<render::SaveThumbnail> taken;
  int builds = 0;

  int supersampling() const override { return superSampling; }
  int msaa() const override { return samples; }
  int filmGrain() const override { return grain; }
  bool ambientOcclusion() const override { return occlusion; }
  std::vector<int> const& loadedAreas() const override { return areas_; }
  int slotArea(int slot) const override { return slot == 0 ? kFrameArea : -1; }
  int currentAreaSlot() const override { return 0; }
  std::optional<formats::Area> loadArea(int code) override {
    // An empty area will do, since the picture is built without reading it.
    if (code != kFrameArea) return std::nullopt;
    return formats::Area{};
  }
  void buildWorldEntryFrame(int slot, formats::Area const&, render::SceneView const& view,
                            render::DrawListSettings const& settings, render::EnvironmentAnimation const&,
                            render::MaterialsProvider const& materials, render::WorldEntryFrame& frame) override {
    ++builds;
    // The panel is untextured: asking for a model's materials makes the white page.
    materials(*panelModel_);
    // A second model through the same provider, so the pool then counts two.
    if (usesAnUntexturedDecor) materials(*decorModel_);
    // Cleared before the slot check, so nothing from an earlier frame is left for slots other than
    // 0.
    frame = {};
    if (slot != 0) return;
    frame.valid = true;
    // The valley is placed with this adjusted view, not with the one passed in.
    frame.view = render::drawnWorldView(view, 0, false);
    // Blue 128; the tests expect it wherever nothing is drawn.
    frame.ambient = 0x000080;
    if (drawsValley) {
      frame.buckets.push_back(valley(frame.view));
    } else if (drawsPanel) {
      float const w = settings.width;
      float const h = static_cast<float>(view.viewportHeight);
      render::DrawBucket bucket;
      bucket.key = kPanelKey;
      auto corner = [](float x, float y) {
        render::DrawVertex v;
        v.x = x;
        v.y = y;
        v.z = 20.0f;
        v.colour = 0xFFFF0000;
        return v;
      };
      // Two triangles sharing the diagonal from the top left to the middle of the bottom edge,
      // together covering x from 0 to w / 2.
      bucket.vertices = {corner(0, 0), corner(w / 2, 0), corner(w / 2, h),
                         corner(0, 0), corner(w / 2, h), corner(0, h)};
      frame.buckets.push_back(std::move(bucket));
    }
  }
  // Stops asking once a thumbnail has arrived, so one setting of the flag leads to one read-back.
  bool thumbnailRequested() const override { return thumbnail && !taken; }
  void takeThumbnail(render::SaveThumbnail const& pixels) override { taken = pixels; }

  static constexpr int kFrameArea = 7;

  // A grey valley over the whole view: its crease runs down the middle
  // column at depth 100, its sides rise to depth 60 at the left and right
  // edges, placed in the view's own projection.
  static render::DrawBucket valley(render::SceneView const& view) {
    render::ViewTransform const t = render::makeViewTransform(view);
    float const w = static_cast<float>(view.viewportWidth);
    float const h = static_cast<float>(view.viewportHeight);
    // Undoes the projection: a screen position and a depth give the view-space position that
    // projects back to it. Both sets of coordinates have to agree, because the occlusion test
    // depends on the shape in depth as well as on the picture.
    auto at = [&t](float x, float y, float depth) {
      render::DrawVertex v;
      v.x = x;
      v.y = y;
      v.z = depth;
      v.viewX = (x - t.centreX) * depth / t.scaleX;
      v.viewY = (y - t.centreY) * depth / t.scaleY;
      // Opaque grey with 200 in each channel, the level the occlusion test measures against.
      v.colour = 0xFFC8C8C8;
      return v;
    };
    render::DrawBucket bucket;
    bucket.key = kPanelKey;
    // One quad of two triangles for each side. Both use the same crease positions, so the halves
    // meet without a gap.
    for (float const side : {0.0f, w}) {
      render::DrawVertex const top = at(side, 0, 60), bottom = at(side, h, 60);
      render::DrawVertex const creaseTop = at(w / 2, 0, 100), creaseBottom = at(w / 2, h, 100);
      bucket.vertices.insert(bucket.vertices.end(), {top, creaseTop, creaseBottom, top, creaseBottom, bottom});
    }
    return bucket;
  }

 private:
  std::shared_ptr<formats::ThreeDoModel const> panelModel_ = std::make_shared<formats::ThreeDoModel>();
  // Names a texture that has no file behind it. The pool looks for it beside the model as
  // ROCK.3DT, and the debug window test looks for that message.
  std::shared_ptr<formats::ThreeDoModel const> decorModel_ = [] {
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->path = "DECORS/ROCK.3DO";
    model->textures.push_back({"rock", "", "", 16, 4, 4, 4});
    return model;
  }();
  // A member because loadedAreas() returns a reference to it.
  std::vector<int> areas_{kFrameArea};
};

// Runs a real view on the test device with temporary game and home folders. A test calls start()
// for a session, changes its fields, then draws with drawFrame() and compares the pixels with the
// view's own record of its choices. Without start() the view has no session.
class GameViewFrameTest : public render::testing::GpuTest {
 protected:
  void SetUp() override {
    // The base comes first, and the environment and the audio hint have to be in place before
    // init() runs in start(). The data folder keeps the view's files out of the user's own, and
    // the dummy driver needs no sound device.
    GpuTest::SetUp();
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    game_.writeInstallationMarkers();
  }

  void TearDown() override {
    // The view finishes before the base fixture's teardown, because it was set up on that
    // fixture's device.
    view_.finish();
    GpuTest::TearDown();
  }

  // Hands the session to the view and returns a reference to it, valid for as long as the view
  // keeps the session.
  FrameSession& start() {
    auto owned = std::make_unique<FrameSession>();
    // Taken before the move, since owned is empty afterwards.
    FrameSession* session = owned.get();
    // The lambda refers to a local variable, so it may only run inside this function, during
    // init(). It can give the session away once; a second call would return an empty pointer.
    view_.setSessionFactory([&owned](GameFiles const&) -> Result<std::unique_ptr<game::ViewSession>> {
      return std::unique_ptr<game::ViewSession>(std::move(owned));
    });
    view_.startClock(true, std::nullopt);
    EXPECT_TRUE(view_.init(device(), nullptr, game_.path(), -1, "", true, false)) << view_.lastError();
    return *session;
  }

  // Draws one frame into a new texture and returns its bytes. The commands are submitted before
  // the read-back, which would otherwise see nothing drawn, and postFrame() follows as the last
  // part of the view's frame.
  std::vector<uint8_t> drawFrame(uint32_t width = kSize, uint32_t height = kSize) {
    SDL_GPUTexture* target = makeTexture(kViewFormat, width, height);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    view_.render(commands, target, width, height);
    SDL_SubmitGPUCommandBuffer(commands);
    std::vector<uint8_t> pixels = readBack(target, width, height);
    view_.postFrame();
    SDL_ReleaseGPUTexture(device(), target);
    return pixels;
  }

  // What the debug window shows, as the overlay's log captures it (a second
  // frame: a window may skip drawing on the frame it appears).
  std::string debugWindowText() {
    // A context of its own for each call, destroyed at the end, so window state does not carry
    // over between calls.
    ImGuiContext* const context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing its settings file.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Builds the font atlas, which NewFrame() needs and which no render backend does here. The
    // pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    std::string shown;
    for (int frame = 0; frame < 2; ++frame) {
      ImGui::NewFrame();
      // Logging has to start inside the frame and before the window is drawn, as it captures text
      // while it is submitted.
      ImGui::LogToBuffer();
      view_.drawDebugWindow();
      // Copied before LogFinish(), which clears the buffer. The second frame's text replaces the
      // first's.
      shown = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
      ImGui::EndFrame();
    }
    ImGui::DestroyContext(context);
    return shown;
  }

  // The folders are declared before the view, so they are destroyed after it and still exist while
  // it shuts down.
  testing::TempFolder home_;
  testing::TempGameFolder game_;
  GameView view_;
};

TEST_F(GameViewFrameTest, NoSessionGivesTheClearColour) {
  std::vector<uint8_t> const pixels = drawFrame();
  // Without a session the picture is the view's own dark clear colour, not the fog of a world
  // frame.
  EXPECT_TRUE(regionIsIn(pixels, kSize, 0, 0, kSize, kSize, bgrOf(26, 26, 38), 1));
  EXPECT_EQ(view_.frameChoices().entries, 0u);
}

TEST_F(GameViewFrameTest, FrameRules) {
  struct Case {
    char const* name;
    int supersampling;
    int msaa;
    int grain;
    bool occlusion;
    int expectedFactor;
    bool offscreen;
    int tolerance;
  };
  // The wide tolerance of 48 belongs to the cases with grain or occlusion, which alter colours
  // inside the halves; the others must match within 3. Grain makes the view draw offscreen, while
  // occlusion, supersampling or multisampling alone do not.
  Case const cases[] = {
      {"plain", 1, 1, 0, false, 1, false, 3},
      {"supersampling 4", 4, 1, 0, false, 4, false, 3},
      {"supersampling 2", 2, 1, 0, false, 2, false, 3},
      {"msaa 8", 1, 8, 0, false, 1, false, 3},
      {"film grain alone", 1, 1, 2, false, 1, true, 48},
      {"ambient occlusion", 1, 1, 0, true, 1, false, 48},
      {"everything", 2, 4, 1, true, 2, true, 48},
  };
  // One session serves all the cases, so the view also has to follow settings that change from
  // frame to frame.
  FrameSession& session = start();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    session.superSampling = c.supersampling;
    session.samples = c.msaa;
    session.grain = c.grain;
    session.occlusion = c.occlusion;
    std::vector<uint8_t> const pixels = drawFrame();
    GameView::FrameChoices const& choices = view_.frameChoices();
    EXPECT_EQ(choices.entries, 1u);
    EXPECT_EQ(choices.supersampling, c.expectedFactor);
    EXPECT_EQ(choices.offscreen, c.offscreen);
    EXPECT_EQ(choices.filmGrain, c.grain > 0);
    EXPECT_EQ(choices.ambientOcclusion, c.occlusion);
    // The sample count depends on the driver, so the expected value comes from the same rule and
    // the device's own answers. The size passed is the supersampled one: factor 4 asks for four
    // times each side.
    int const expectedSamples =
        multisampleCount(c.msaa, kSize * c.expectedFactor, kSize * c.expectedFactor,
                         [this](int count) { return view_.supportsSampleCount(count); });
    EXPECT_EQ(choices.samples, expectedSamples);
    if (c.msaa == 8) {
      EXPECT_LT(choices.samples, 8) << "lavapipe has no 8x for every format";
    }
    // The panel's edge may be blended by the resolves; the halves' insides are exact.
    EXPECT_TRUE(regionIsIn(pixels, kSize, 2, 2, 30, 62, bgrOf(255, 0, 0), c.tolerance));
    EXPECT_TRUE(regionIsIn(pixels, kSize, 34, 2, 62, 62, bgrOf(0, 0, 128), c.tolerance)) << "the fog colour clears";
    EXPECT_EQ(view_.areaStats().size(), 1u);
    EXPECT_EQ(view_.areaStats()[0].area, static_cast<uint32_t>(FrameSession::kFrameArea));
  }
}

// Ambient occlusion works at the frame's size in the frame's projection
// whatever the supersampling: the valley's crease darkens alike at 1x and 2x,
// and its sides far from the crease stay as drawn.
TEST_F(GameViewFrameTest, AmbientOcclusionDarkensTheCreaseAlikeUnderSupersampling) {
  FrameSession& session = start();
  session.drawsValley = true;
  session.occlusion = true;
  // The mean grey of the crease's columns and of a band near the left edge.
  auto greys = [](std::vector<uint8_t> const& pixels) {
    auto band = [&pixels](uint32_t x0, uint32_t x1) {
      double sum = 0.0;
      for (uint32_t y = 8; y < kSize - 8; ++y) {
        for (uint32_t x = x0; x < x1; ++x) sum += pixels[(y * kSize + x) * 4 + 1];
      }
      return sum / static_cast<double>((kSize - 16) * (x1 - x0));
    };
    // The four middle columns hold the crease, and columns 2 to 5 stand for the side.
    return std::pair{band(kSize / 2 - 2, kSize / 2 + 2), band(2, 6)};
  };
  std::vector<std::pair<double, double>> measured;
  for (int factor : {1, 2}) {
    SCOPED_TRACE(factor);
    session.superSampling = factor;
    std::vector<uint8_t> const pixels = drawFrame();
    ASSERT_EQ(view_.frameChoices().supersampling, factor);
    ASSERT_TRUE(view_.frameChoices().ambientOcclusion);
    measured.push_back(greys(pixels));
    // Drawn at 200, the crease must lose more than 20 levels and the side less than 10.
    EXPECT_LT(measured.back().first, 180.0) << "the crease is darkened";
    EXPECT_GT(measured.back().second, 190.0) << "the sides far from it are not";
  }
  // Occlusion worked out at the supersampled size would reach a different distance on screen and
  // move this mean.
  EXPECT_NEAR(measured[1].first, measured[0].first, 8.0) << "the crease alike at 1x and 2x";
}

TEST_F(GameViewFrameTest, ThumbnailIsReadFromTheFrame) {
  FrameSession& session = start();
  session.thumbnail = true;
  drawFrame();
  // Neither grain nor occlusion is on, so the thumbnail request alone moves the drawing offscreen.
  EXPECT_TRUE(view_.frameChoices().offscreen);
  EXPECT_TRUE(view_.frameChoices().thumbnailRead);
  ASSERT_TRUE(session.taken.has_value());
  // The session now holds its thumbnail and no longer asks, so this frame reads nothing back.
  drawFrame();
  EXPECT_FALSE(view_.frameChoices().thumbnailRead) << "one request, one read-back";
}

TEST_F(GameViewFrameTest, DebugWindowShowsTheTexturePool) {
  FrameSession& session = start();
  EXPECT_NE(debugWindowText().find("textures: 0 models in the pool"), std::string::npos) << "no cache before a frame";
  session.usesAnUntexturedDecor = true;
  drawFrame();
  std::string const shown = debugWindowText();
  // The two are the empty panel model and the decor; a missing texture does not keep a model out
  // of the pool.
  EXPECT_NE(shown.find("textures: 2 models in the pool"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Game files: not found: MESHES/DECORS/ROCK.3DT"), std::string::npos) << shown;
}

TEST_F(GameViewFrameTest, InvalidEntryLeavesTheSceneEmpty) {
  FrameSession& session = start();
  // The frame stays valid but has no buckets, so the whole picture is the fog colour and not the
  // dark colour shown without a session.
  session.drawsPanel = false;
  std::vector<uint8_t> const pixels = drawFrame();
  EXPECT_TRUE(regionIsIn(pixels, kSize, 0, 0, kSize, kSize, bgrOf(0, 0, 128), 1));
}

TEST(GameViewFrameRules, SupersamplingKeepsWithinTheLimits) {
  EXPECT_EQ(supersamplingFactor(4, 1280, 720), 4);
  // Four times 3840 x 2160 is 15360 x 8640. Each side is still within 16384, so the side limit
  // alone would not bring the factor down to 2.
  EXPECT_EQ(supersamplingFactor(4, 3840, 2160), 2);
  EXPECT_EQ(supersamplingFactor(2, 16384, 10), 1) << "a side over 16384";
  EXPECT_EQ(supersamplingFactor(1, 640, 480), 1);
  // A factor of 0 is treated as no supersampling.
  EXPECT_EQ(supersamplingFactor(0, 640, 480), 1);
}

TEST(GameViewFrameRules, MultisamplingFallsBackByHalves) {
  auto upToFour = [](int samples) { return samples <= 4; };
  // Tries 8, then 4, then 2, and settles on 1 without needing the device's consent.
  EXPECT_EQ(multisampleCount(8, 1280, 720, upToFour), 4);
  EXPECT_EQ(multisampleCount(8, 1280, 720, [](int samples) { return samples <= 2; }), 2);
  EXPECT_EQ(multisampleCount(8, 1280, 720, [](int) { return false; }), 1);
  // 8192 x 8192 is already 64 Mi pixels, so even two samples each would pass the limit although
  // the device accepts every count.
  EXPECT_EQ(multisampleCount(8, 8192, 8192, [](int) { return true; }), 1) << "64 Mi samples at most";
  EXPECT_EQ(multisampleCount(0, 64, 64, upToFour), 1);
}

TEST(GameViewFrameRules, LayerRectanglesInTargetPixels) {
  // At half scale the one-pixel width becomes 0.5, which leaves no whole pixel.
  render::Ui2dRect const narrow{100, 0, 1, 10};
  PixelRect const dropped = layerPixelRect(narrow, 640, 480, 320, 240);
  EXPECT_EQ(dropped.width, 0) << "a layer scaled to zero width is not drawn";
  render::Ui2dRect const box{10, 20, 300, 100};
  // The target is twice the layout in both directions, so 10, 20, 300, 100 become 20, 40, 600,
  // 200.
  PixelRect const scaled = layerPixelRect(box, 640, 480, 1280, 960);
  EXPECT_EQ(scaled.x, 20);
  EXPECT_EQ(scaled.y, 40);
  EXPECT_EQ(scaled.width, 600);
  EXPECT_EQ(scaled.height, 200);
  // Runs to 800 x 600 in a 640 x 480 target; cut at the edges, 640 - 600 = 40 and 480 - 400 = 80
  // remain.
  render::Ui2dRect const outside{600, 400, 200, 200};
  PixelRect const clamped = layerPixelRect(outside, 640, 480, 640, 480);
  EXPECT_EQ(clamped.width, 40);
  EXPECT_EQ(clamped.height, 80);
}

TEST(GameViewFrameRules, PillarboxKeepsTheMiddleColumns) {
  int const width = 1920;
  int const height = 1080;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t const at = (static_cast<size_t>(y) * width + x) * 4;
      // Each pixel stores its own position. The column needs two bytes because it goes up to 1919,
      // and for the row the low byte is enough.
      pixels[at] = static_cast<uint8_t>(x & 0xFF);
      pixels[at + 1] = static_cast<uint8_t>(x >> 8);
      pixels[at + 2] = static_cast<uint8_t>(y & 0xFF);
    }
  }
  int const kept = keepMiddleColumns(pixels, width, height);
  // 1080 x 4 / 3 = 1440 columns, so (1920 - 1440) / 2 = 240 are cut from each side.
  ASSERT_EQ(kept, 1440);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(1440) * height * 4);
  for (int y : {0, 539, 1079}) {
    for (int x : {0, 1439}) {
      // The rows are packed to the new width, so the index uses kept and not width.
      size_t const at = (static_cast<size_t>(y) * kept + x) * 4;
      // Column 0 now shows the old column 240, and column 1439 the old 1679.
      EXPECT_EQ(pixels[at] | (pixels[at + 1] << 8), x + 240) << x << "," << y;
      EXPECT_EQ(pixels[at + 2], y & 0xFF);
    }
  }
  std::vector<uint8_t> square(16 * 4);
  EXPECT_EQ(keepMiddleColumns(square, 4, 4), 4) << "not wider than 4:3";
}

TEST(GameViewFrameRules, GrayscaleClearColour) {
  // Half of 255 is 127.5 and rounds up to 128. The weighted sum is 153484, and dividing by 1000
  // drops the remainder.
  auto const grey = grayscaleClearColour({1.0f, 0.5f, 0.0f});
  // R 255, G 128, B 0: (32 x 2348 + 63 x 1196 + 3000) / 1000 = 153.
  EXPECT_FLOAT_EQ(grey[0], 153.0f / 255.0f);
  EXPECT_FLOAT_EQ(grey[1], grey[0]);
  EXPECT_FLOAT_EQ(grey[2], grey[0]);
}

}  // namespace
}  // namespace zalvern::debug
