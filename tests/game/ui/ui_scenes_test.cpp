#include "game/ui/ui_scenes.h"

#include <bit>
#include <gtest/gtest.h>

#include "game/ui/display_modes.h"

namespace zalvern::game {
namespace {

std::shared_ptr<formats::ThreeDoModel const> boxModel(bool withRoot) {
  auto model = std::make_shared<formats::ThreeDoModel>();
  formats::ThreeDoModel::Node node;
  node.name = "root";
  node.position = {1.0f, 2.0f, 3.0f};
  float const box[10] = {5.0f, 0.0f, 0.0f, 0.0f, -1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f};
  for (int i = 0; i < 10; ++i) node.values[static_cast<std::size_t>(i)] = std::bit_cast<uint32_t>(box[i]);
  model->nodes.push_back(node);
  model->topNode = withRoot ? 0 : -1;
  return model;
}

TEST(UiScenes, ViewsOfMissingAndRootlessTreesAreEmpty) {
  UiScenes scenes;
  ui::UiScene none = scenes.view(3);
  EXPECT_EQ(none.id, 0);
  EXPECT_FALSE(none.valid);
  EXPECT_FALSE(none.setRotation);
  scenes.set(3, nullptr);  // nothing to remove
  EXPECT_EQ(scenes.find(3), nullptr);

  scenes.set(4, boxModel(false));
  ui::UiScene rootless = scenes.view(4);
  EXPECT_EQ(rootless.id, 4);
  EXPECT_FALSE(rootless.valid);
  EXPECT_FALSE(rootless.setRotation);
}

TEST(UiScenes, ViewReadsTheRootAndTurnsIt) {
  UiScenes scenes;
  scenes.set(2, boxModel(true));
  ui::UiScene scene = scenes.view(2);
  EXPECT_EQ(scene.id, 2);
  ASSERT_TRUE(scene.valid);
  EXPECT_EQ(scene.position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(scene.boxMin, (std::array<float, 3>{-1.0f, -2.0f, -3.0f}));
  EXPECT_EQ(scene.boxMax, (std::array<float, 3>{4.0f, 5.0f, 6.0f}));
  ASSERT_TRUE(scene.setRotation);
  std::array<float, 9> const turn{0, 0, 1, 0, 1, 0, -1, 0, 0};
  scene.setRotation(turn);
  EXPECT_EQ(scenes.find(2)->node(0).rotation, turn);

  EXPECT_EQ(scenes.remove(2), 1u);
  EXPECT_EQ(scenes.remove(2), 0u);

  // A root node without a model part has no box.
  scenes.set(5, boxModel(true));
  scenes.find(5)->node(0).homeGroup = -1;
  EXPECT_EQ(scenes.view(5).boxMax, (std::array<float, 3>{}));
  scenes.set(5, nullptr);
  EXPECT_EQ(scenes.find(5), nullptr);
}

using Mode = OptionsScreen::Host::DisplayMode;

TEST(DisplayModes, ListsUsableModesOnceInPixelOrder) {
  struct Case {
    char const* name;
    std::vector<std::pair<int, int>> modes;
    int desktopWidth;
    int desktopHeight;
    std::vector<Mode> expected;
  };
  Case const cases[] = {
      {"duplicates", {{1920, 1080}, {1920, 1080}, {1280, 720}}, 1920, 1080, {{1280, 720, 32}, {1920, 1080, 32}}},
      {"fallback",
       {{320, 200}, {2560, 1440}},
       1280,
       1024,
       {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 720, 32}, {1280, 960, 32}}},
      {"sorting",
       {{1280, 960}, {1280, 720}, {1024, 768}, {1152, 864}},
       1920,
       1200,
       {{1024, 768, 32}, {1280, 720, 32}, {1152, 864, 32}, {1280, 960, 32}}},
      {"equal pixels by width", {{1600, 900}, {1200, 1200}}, 0, 0, {{1200, 1200, 32}, {1600, 900, 32}}},
      {"no desktop bound", {{3840, 2160}}, 0, 0, {{3840, 2160, 32}}},
      {"tiny desktop", {}, 600, 400, {}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(listDisplayModes(c.modes, c.desktopWidth, c.desktopHeight), c.expected) << c.name;
  }
}

// A stored screen size is used only within the GPU's largest side, within
// the desktop when its size is known, of a display mode's shape (up to 8:1
// either way round, a span of three 21:9 screens, not a sliver) and no
// smaller than the smallest mode the options offer.
TEST(DisplayModes, AStoredScreenSizeIsUsableOnlyWithinTheLimitsAndOfADisplayModesShape) {
  struct Case {
    int width;
    int height;
    int desktopWidth;
    int desktopHeight;
    char const* reason;  // none: usable
  };
  char const* const gpu = "a side past the 16384 pixels the GPU takes";
  char const* const shape = "no display mode has its shape (one side more than 8 times the other)";
  char const* const small = "smaller than the smallest display mode, 640 x 480";
  Case const cases[] = {
      {1280, 960, 1280, 1024, nullptr},
      {1280, 1024, 1280, 1024, nullptr},
      {640, 480, 1280, 1024, nullptr},            // the smallest mode the options offer
      {1080, 1920, 1080, 1920, nullptr},          // a screen turned upright
      {7680, 1080, 7680, 1080, nullptr},          // three screens side by side
      {16384, 2048, 0, 0, nullptr},               // no desktop known: the GPU's side and the shape bound it
      {640, 480, 0, 0, nullptr},
      {65535, 1, 1280, 1024, gpu},
      {1, 65535, 1280, 1024, gpu},
      {65535, 65535, 1280, 1024, gpu},
      {16385, 9000, 0, 0, gpu},
      {1281, 960, 1280, 1024, "larger than the screen's 1280 x 1024"},
      {1280, 1025, 1280, 1024, "larger than the screen's 1280 x 1024"},
      {640, 1, 1280, 1024, shape},
      {1, 480, 1280, 1024, shape},
      {16384, 2047, 0, 0, shape},
      {9, 1, 0, 0, shape},
      // Below the smallest mode the options offer, where no menu can show.
      {1, 1, 1280, 1024, small},
      {8, 1, 1280, 1024, small},
      {16, 2, 0, 0, small},
      {320, 240, 1280, 1024, small},
      {639, 480, 1280, 1024, small},
      {640, 479, 0, 0, small},
  };
  for (Case const& c : cases) {
    auto const reason = unusableScreenSize(c.width, c.height, c.desktopWidth, c.desktopHeight);
    std::string const name = std::to_string(c.width) + " x " + std::to_string(c.height);
    if (c.reason == nullptr) {
      EXPECT_FALSE(reason.has_value()) << name << ": " << *reason;
    } else {
      EXPECT_EQ(reason, std::optional<std::string>(c.reason)) << name;
    }
  }
}

}  // namespace
}  // namespace zalvern::game
