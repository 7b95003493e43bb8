// What the game view reads of a running session to draw it: the shown area
// of the synthetic game with its scene entry, decor and sky, the world entry
// frame built from the session's parts, the screen geometry and the save
// thumbnail.

#include <gtest/gtest.h>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// Runs a session over the synthetic game and reads back what a renderer takes from it each frame.
// The tests of drawing start the game first, because the area, decor, sky and player exist only
// then; those of the screen geometry and the thumbnail need only a made session. Each test writes
// the session's public fields and reads the result through its accessors, so the values must
// arrive without a step in between.
struct SessionFrameTest : testing::SessionFixture {};

// Answers each model with empty materials, so the frame's geometry is built without a texture.
render::MaterialsProvider const kFrameUntextured = [](formats::ThreeDoModel const&) {
  return render::ModelMaterials{};
};

TEST_F(SessionFrameTest, TheStartedAreaIsShownInItsSlotWithDecorAndSky) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  EXPECT_EQ(s.loadedAreas(), std::vector<int>{SyntheticGame::kArea});
  int const slot = s.currentAreaSlot();
  ASSERT_GE(slot, 0);
  EXPECT_EQ(s.slotArea(slot), SyntheticGame::kArea);
  // With the shown area in slot 0 or 1, 1 - slot is the other one, which is still empty. Slots 2
  // and -1 lie outside the range and must read as empty too.
  EXPECT_EQ(s.slotArea(1 - slot), -1);
  EXPECT_EQ(s.slotArea(2), -1);
  EXPECT_EQ(s.slotArea(-1), -1);
  ASSERT_NE(s.slotDecorModel(slot), nullptr);
  EXPECT_FALSE(s.slotDecorModel(slot)->nodes.empty());
  EXPECT_EQ(s.slotDecorModel(1 - slot), nullptr);
  EXPECT_NE(s.skyModel(), nullptr);

  std::optional<formats::Area> const area = s.loadArea(SyntheticGame::kArea);
  ASSERT_TRUE(area.has_value());
  EXPECT_EQ(area->decorName, "DECOR0");
  EXPECT_EQ(s.loadArea(SyntheticGame::kNeighbourArea)->decorName, "DECOR1");
  EXPECT_FALSE(s.loadArea(77).has_value());
}

TEST_F(SessionFrameTest, TheWorldEntryFrameDrawsTheShownArea) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  std::optional<PlayerView> const player = s.player();
  ASSERT_TRUE(player.has_value());
  int const slot = s.currentAreaSlot();
  ASSERT_GE(slot, 0);
  formats::Area const area = *s.loadArea(SyntheticGame::kArea);

  render::SceneView view;
  // Smaller y is higher, so the eye sits 150 above the player and 300 back along z, aimed at a
  // point 30 above the player's position.
  view.eye = {player->position[0], player->position[1] - 150.0f, player->position[2] - 300.0f};
  view.target = {player->position[0], player->position[1] - 30.0f, player->position[2]};
  view.fov = 60.0f;
  render::DrawListSettings settings;
  settings.width = 640;
  render::WorldEntryFrame frame;
  s.buildWorldEntryFrame(slot, area, view, settings, render::EnvironmentAnimation{}, kFrameUntextured, frame);
  ASSERT_TRUE(frame.valid);
  EXPECT_FALSE(frame.buckets.empty());
  EXPECT_GT(frame.stats.triangles, 0u);
  EXPECT_TRUE(s.persos.controlled()->drawnInView);

  // The area and view are the same valid ones, but the other slot holds nothing to draw, so the
  // frame must stay invalid.
  render::WorldEntryFrame empty;
  s.buildWorldEntryFrame(1 - slot, area, view, settings, render::EnvironmentAnimation{}, kFrameUntextured, empty);
  EXPECT_FALSE(empty.valid);
}

TEST_F(SessionFrameTest, ScreenSizeAndPillarboxFollowTheOptionsAndWidescreen) {
  struct Case {
    char const* name;
    uint16_t width, height;
    bool widescreen;
    std::pair<int, int> size;
    int offset;
  };
  // The offset is the width of one side bar: 4:3 at height 720 is 960 wide, and (1280 - 960) / 2 =
  // 160. At 1281 the remainder 321 halves to 160 as well. If either dimension is 0, both fall back
  // to 640 x 480.
  Case const cases[] = {
      {"unset", 0, 0, true, {640, 480}, 0},
      {"height unset", 1280, 0, true, {640, 480}, 0},
      {"wide, widescreen on", 1280, 720, true, {1280, 720}, 160},
      {"wide, widescreen off", 1280, 720, false, {1280, 720}, 0},
      {"4:3, widescreen on", 1024, 768, true, {1024, 768}, 0},
      {"odd width", 1281, 720, true, {1281, 720}, 160},
  };
  ASSERT_TRUE(make());
  GameSession& s = *session;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    s.options.screenWidth = c.width;
    s.options.screenHeight = c.height;
    s.engineSettings.widescreen = c.widescreen;
    EXPECT_EQ(s.screenSize(), c.size);
    EXPECT_EQ(s.pillarboxOffset(), c.offset);
  }
}

TEST_F(SessionFrameTest, TakingTheThumbnailKeepsItsBytesAndEndsTheRequest) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.thumbnailRequest = true;
  EXPECT_TRUE(s.thumbnailRequested());
  // Marks at both ends of the zeroed bytes would show a copy that is shifted or cut short.
  render::SaveThumbnail bytes{};
  bytes[0] = 0x34;
  bytes[1] = 0x12;
  bytes[bytes.size() - 2] = 0xFF;
  bytes[bytes.size() - 1] = 0x7F;
  s.takeThumbnail(bytes);
  EXPECT_FALSE(s.thumbnailRequested());
  EXPECT_EQ(s.savedGames.currentSave.thumbnail, bytes);
}

TEST_F(SessionFrameTest, CameraCarriesItsRollAndSettingsReachTheView) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  EXPECT_EQ(s.camera().roll, s.sceneCamera->view().roll);
  s.engineSettings.ambientOcclusion = true;
  s.engineSettings.filmGrain = EngineSettings::FilmGrainLevel::medium;
  s.grayscale = 1;
  EXPECT_TRUE(s.ambientOcclusion());
  EXPECT_EQ(s.filmGrain(), 2);
  EXPECT_EQ(s.grayscaleMode(), 1);
}

}  // namespace
}  // namespace zalvern::game
