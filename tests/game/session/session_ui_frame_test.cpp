// The frame's 2D picture of a running session over the synthetic game and
// what the step leaves for it: world layer markers, the overlay copy, text
// panels, fades, side bars, the loading logo, noise, clouds and weather; the
// characters' shadows and lights in the world entry frame; the poses, the UI
// scenes and the warnings the view reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;
using testing::SyntheticGameVariant;

render::MaterialsProvider const kShadowsUntextured = [](formats::ThreeDoModel const&) { return render::ModelMaterials{}; };

template <typename Payload>
std::vector<render::Ui2dCommand const*> commandsOf(render::Ui2dList const& list) {
  std::vector<render::Ui2dCommand const*> out;
  for (auto const& command : list.commands()) {
    if (std::holds_alternative<Payload>(command.payload)) out.push_back(&command);
  }
  return out;
}

template <typename Payload>
std::size_t underlayOf(render::Ui2dList const& list) {
  return static_cast<std::size_t>(std::count_if(list.underlay.begin(), list.underlay.end(),
                                                [](auto const& p) { return std::holds_alternative<Payload>(p); }));
}

// Looking at the player from behind and above.
render::SceneView viewOfPlayer(GameSession& session) {
  Perso const& player = *session.persos.controlled();
  render::SceneView view;
  view.target = player.position;
  view.eye = {player.position[0], player.position[1] - 120.0f, player.position[2] + 200.0f};
  view.viewportWidth = 1280;
  view.viewportHeight = 720;
  return view;
}

// The world entry frame of the shown area as the frame driver builds it.
render::WorldEntryFrame entryFrameOf(GameSession& session, render::SceneView const& view) {
  render::DrawListSettings settings;
  settings.width = 1280;
  render::WorldEntryFrame built;
  session.buildWorldEntryFrame(session.currentAreaSlot(), *session.loadArea(SyntheticGame::kArea), view, settings,
                               render::EnvironmentAnimation{}, kShadowsUntextured, built);
  return built;
}

struct UiFrameTest : testing::SessionFixture {
  render::Ui2dList const& frame() { return *session->compose2dFrame(); }
  // One noise rectangle in a frame: the image it is given.
  std::shared_ptr<render::NoiseEffect const> noiseOfFrame() {
    frame();
    session->uiDrawList.addNoise({20, 30, 64, 48}, 3);
    session->generateNoise();
    auto const noise = commandsOf<render::Ui2dNoise>(session->uiDrawList);
    EXPECT_EQ(noise.size(), 1u);
    return noise.empty() ? nullptr : std::get<render::Ui2dNoise>(noise[0]->payload).image;
  }
  render::WorldEntryFrame entryFrame(render::SceneView const& view) { return entryFrameOf(*session, view); }
  // A 1280 x 720 window: its 4:3 band is 960 wide, 160 in from either side.
  void wideWindow() {
    session->options.screenWidth = 1280;
    session->options.screenHeight = 720;
    session->engineSettings.widescreen = true;
  }
};

TEST_F(UiFrameTest, WorldLayersFollowTheShownAreas) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  for (int layers : {0, 1, 2}) {
    SCOPED_TRACE(layers);
    s.worldLayerCount = layers;
    std::vector<int> markers;
    for (auto const* command : commandsOf<render::Ui2dWorldLayer>(frame())) markers.push_back(command->layer);
    std::vector<int> const expected = layers == 0 ? std::vector<int>{} : layers == 1 ? std::vector<int>{1} : std::vector<int>{0, 1};
    EXPECT_EQ(markers, expected);
  }
  s.step(1.0f);
  EXPECT_EQ(s.worldLayerCount, 1) << "one shown area with the world shown";
}

TEST_F(UiFrameTest, TheOverlayCopyKeepsLayersAndModesAndLeavesLinesOut) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.step(1.0f);
  render::Ui2dList& overlay = s.overlayDrawList;
  overlay.clear();
  overlay.addLine({}, 2);
  overlay.horizontalMode = render::Ui2dList::kModeScreen;
  overlay.addQuad({}, 4);
  overlay.horizontalMode = render::Ui2dList::kModeRightAligned;
  overlay.addBitmap({0, 0, 8, 8}, {1, 2, 9, 10}, 77, 6);
  overlay.horizontalMode = render::Ui2dList::kModeLayout43;
  overlay.addTriangle({}, 7);
  overlay.addNoise({0, 0, 4, 4}, 3);
  TextRun panel;
  panel.left = 10;
  panel.top = 20;
  panel.right = 30;
  panel.bottom = 40;
  panel.layer = 11;
  panel.visible = true;
  panel.group = render::Ui2dList::kModeScreen;
  s.hudPanelEntries = {panel, panel};
  s.hudPanelEntries[1].visible = false;
  s.shiftEffect = std::make_shared<render::ShiftEffect>();

  render::Ui2dList const& list = frame();
  EXPECT_EQ(list.shiftEffect, s.shiftEffect);
  EXPECT_TRUE(commandsOf<render::Ui2dLine>(list).empty());
  EXPECT_TRUE(commandsOf<render::Ui2dNoise>(list).empty());
  auto const quads = commandsOf<render::Ui2dQuad>(list);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0]->layer, 4);
  EXPECT_EQ(quads[0]->horizontalMode, render::Ui2dList::kModeScreen);
  auto const bitmaps = commandsOf<render::Ui2dBitmap>(list);
  ASSERT_EQ(bitmaps.size(), 1u);
  EXPECT_EQ(bitmaps[0]->layer, 6);
  EXPECT_EQ(bitmaps[0]->horizontalMode, render::Ui2dList::kModeRightAligned);
  EXPECT_EQ(std::get<render::Ui2dBitmap>(bitmaps[0]->payload).bitmapId, 77u);
  EXPECT_EQ(commandsOf<render::Ui2dTriangle>(list).size(), 1u);
  auto const blits = commandsOf<render::Ui2dScreenImage>(list);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0]->layer, 11);
  EXPECT_EQ(blits[0]->horizontalMode, render::Ui2dList::kModeScreen);
  auto const& blit = std::get<render::Ui2dScreenImage>(blits[0]->payload);
  EXPECT_EQ(blit.destination.x1, 30);
  EXPECT_EQ(blit.value, 1u);
  EXPECT_EQ(list.horizontalMode, render::Ui2dList::kModeLayout43);
}

TEST_F(UiFrameTest, SideBarsOnlyInAreaOneHundredEighteenOrOverTheMecaScreen) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  wideWindow();
  s.step(1.0f);
  ASSERT_EQ(s.worldLayerCount, 1);
  auto bars = [&] {
    std::vector<std::pair<int, int>> out;
    for (auto const* command : commandsOf<render::Ui2dQuad>(frame())) {
      auto const& quad = std::get<render::Ui2dQuad>(command->payload);
      if (command->layer == 1 && quad.points[0].colour == 0) out.emplace_back(quad.points[0].x, quad.points[1].x);
    }
    return out;
  };
  EXPECT_TRUE(bars().empty());
  s.openScreenCode = 33;
  s.shootOverlayActive = true;
  EXPECT_EQ(bars(), (std::vector<std::pair<int, int>>{{0, 160}, {1120, 1280}}));
  s.shootOverlayActive = false;
  EXPECT_TRUE(bars().empty());
  s.shootOverlayActive = true;
  s.engineSettings.widescreen = false;
  EXPECT_TRUE(bars().empty()) << "no band, no bars";
}

TEST_F(UiFrameTest, TheLoadingLogoSitsAtTheWindowsBottomRight) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.uiDrawList.clear();
  s.drawLoadingLogo();
  auto const logos = commandsOf<render::Ui2dBitmap>(s.uiDrawList);
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_EQ(logos[0]->layer, 15);
  EXPECT_EQ(logos[0]->horizontalMode, render::Ui2dList::kModeRightAligned);
  auto const& logo = std::get<render::Ui2dBitmap>(logos[0]->payload);
  EXPECT_EQ(logo.bitmapId, (uint64_t{1} << 32) | 400u);
  EXPECT_EQ(logo.destination.x0, 640 - SyntheticGame::kLogoWidth - 8);
  EXPECT_EQ(logo.destination.y1, 480 - 8);
  EXPECT_EQ(s.uiDrawList.horizontalMode, render::Ui2dList::kModeLayout43);
}

// The whole game's walk through the door into the hall: the loading logo
// shows while the hall loads, and not over the hall once it stands there,
// but while the outdoor area loads behind the hall's other door, which the
// walk crosses.
TEST(SessionLoadingLogoTest, TheLogoShowsWhileTheHallLoadsAndNotOverTheHall) {
  testing::SessionWorld world({.startMenu = true, .savedGame = true, .door = true, .street = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  ASSERT_TRUE(world.stepUntil([&s] { return s.startMenuOpen(); }, 10));
  ASSERT_TRUE(s.closeStartMenu());
  s.requestLoad(SyntheticGame::kSavedSlot);
  ASSERT_TRUE(world.stepUntil([&s] { return s.savedGames.currentSave.name == SyntheticGame::kSavedName; }, 30));
  ASSERT_TRUE(s.engineSettings.loadingLogo);
  auto const logoShown = [&s] {
    for (render::Ui2dCommand const* command : commandsOf<render::Ui2dBitmap>(*s.compose2dFrame())) {
      if (std::get<render::Ui2dBitmap>(command->payload).bitmapId == GameSession::imageBitmapId(400)) return true;
    }
    return false;
  };
  int shownWhileLoading = 0;
  int shownOverTheHall = 0;
  bool const inTheHall = world.stepUntil(
      [&] {
        bool const shown = logoShown();
        shownWhileLoading += shown && s.sceneSlots.loadingSlot() != -1 ? 1 : 0;
        return s.sceneSlots.enteredArea() == SyntheticGame::kNeighbourArea;
      },
      600, SyntheticGame::kForwardInput);
  ASSERT_TRUE(inTheHall) << "the player walked into the hall";
  EXPECT_GT(shownWhileLoading, 0) << "the logo while the hall loads";
  // On through the hall to its far wall.
  ASSERT_TRUE(world.stepUntil(
      [&] {
        shownOverTheHall += logoShown() && s.sceneSlots.loadingSlot() == -1 ? 1 : 0;
        return s.player()->position[2] < SyntheticGame::kHallTurnNear;
      },
      1000, SyntheticGame::kForwardInput));
  EXPECT_EQ(s.sceneSlots.loadingSlot(), -1) << "nothing loads";
  EXPECT_EQ(shownOverTheHall, 0) << "frames of the walk through the hall that showed the logo with no area loading";
}

TEST_F(UiFrameTest, AFadeDrawsItsQuadUnlessThePlayerIsInAScreen) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  ASSERT_TRUE(s.startFade(1, 0x204060, 30, 0));
  s.step(1.0f);
  ASSERT_FALSE(s.fadeQuads.empty());
  auto const quads = commandsOf<render::Ui2dQuad>(frame());
  EXPECT_TRUE(std::any_of(quads.begin(), quads.end(), [](auto const* c) { return c->layer == 9; }));
  s.persos.controlled()->controlMode = Perso::kModeScriptMachine;
  float const elapsed = s.screenFade.elapsed;
  s.step(1.0f);
  EXPECT_TRUE(s.fadeQuads.empty());
  EXPECT_EQ(s.screenFade.elapsed, elapsed) << "the fade waits";
}

// The curtain's two bars, by a script's host commands: closed, a second
// close keeps them closed where they stand (it does not open them to close
// them again), and the open lets them go over its 60 ticks.
TEST_F(UiFrameTest, ACurtainClosedTwiceStaysClosed) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // The outer edges' grey of the two bars of the step (the curtain's quads
  // follow the fade's, if any); -1 when no bar is drawn.
  auto const bars = [&s] {
    std::vector<uint32_t> greys;
    for (render::ScreenFade::Quad const& quad : s.fadeQuads) {
      if ((quad.quad.flags & render::kUi2dGouraud) != 0) greys.push_back(quad.quad.points[2].colour & 0xFF);
    }
    return greys;
  };
  auto const hostCommand = [this](uint8_t code) {
    testing::TagAssembler script;
    script.op(code);
    runScript(script);
  };
  constexpr uint8_t kClose = 132;
  constexpr uint8_t kOpen = 133;
  step();
  hostCommand(kClose);
  for (int i = 0; i < 70; ++i) step();
  ASSERT_EQ(bars(), (std::vector<uint32_t>{255, 255})) << "closed";
  hostCommand(kClose);
  for (int i = 0; i < 5; ++i) {
    step();
    EXPECT_EQ(bars(), (std::vector<uint32_t>{255, 255})) << "step " << i << " after the second close";
  }
  hostCommand(kOpen);
  int steps = 0;
  for (; steps < 70 && !bars().empty(); ++steps) step();
  EXPECT_GE(steps, 59) << "the open takes its 60 ticks";
  EXPECT_TRUE(bars().empty());
}

// Two frames of one step show the same noise; a step changes it. The
// television state the view forces reaches the images.
TEST_F(UiFrameTest, NoiseImagesLastAStepAndFollowTheForcedState) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  auto const first = noiseOfFrame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(noiseOfFrame(), first);
  s.step(1.0f);
  auto const next = noiseOfFrame();
  EXPECT_NE(next, first);

  s.setNoiseState(0, 1, 8);
  EXPECT_EQ(s.noiseState.burst, 8);
  s.step(1.0f);
  auto const forced = noiseOfFrame();
  ASSERT_NE(forced, nullptr);
  bool const dotted = std::any_of(forced->moves.begin(), forced->moves.end(), [](auto const& m) { return m.source == -1; });
  EXPECT_TRUE(dotted) << "a burst draws grey dots";
  EXPECT_LT(s.noiseState.burst, 8) << "the state carries on";
}

// Under the pause menu a screen's noise holds still with the rest of the
// picture: every frame shows the pattern it had as the menu opened and draws
// no number for it, however many steps run; once the menu is gone, a step
// changes it again.
TEST_F(UiFrameTest, AScreensNoiseHoldsStillUnderThePauseMenu) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  auto const pressMenuKey = [&] {
    s.setStepFlags(true, false);
    step();
    s.setStepFlags(false, false);
  };
  step();
  auto const before = noiseOfFrame();
  pressMenuKey();
  ASSERT_TRUE(s.paused());
  auto const standing = noiseOfFrame();
  EXPECT_EQ(standing, before) << "no step of the game's time ran";
  uint32_t const seed = s.noiseRandom.seed();
  for (int i = 0; i < 10; ++i) {
    step();
    EXPECT_EQ(noiseOfFrame(), standing);
  }
  EXPECT_EQ(s.noiseRandom.seed(), seed) << "no number drawn for it";

  pressMenuKey();
  for (int i = 0; i < 30 && s.paused(); ++i) step();
  ASSERT_FALSE(s.paused());
  step();
  EXPECT_NE(noiseOfFrame(), standing) << "a step changes it again";
}

// The clouds behind the start menu drift at the game's pace: however many
// frames the window draws between two steps, each shows the sky the last
// step left, and the next step moves it on.
TEST(UiFrameCloudTest, TheCloudsMoveOncePerStepHoweverManyFramesAreDrawn) {
  testing::SessionWorld world({.startMenu = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  ASSERT_TRUE(world.stepUntil([&s] { return s.startMenuOpen(); }, 10));
  world.step();
  auto const sky = [&s] {
    s.buildUiFrame();
    std::shared_ptr<formats::Bitmap const> const layer = s.uiSources().cloudImage;
    return layer != nullptr ? layer->pixels : std::vector<uint32_t>{};
  };
  std::vector<uint32_t> const shown = sky();
  ASSERT_FALSE(shown.empty()) << "the start menu's page shows the clouds";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(sky() == shown) << "frame " << i + 2 << " of the step";
  world.step();
  EXPECT_FALSE(sky() == shown) << "a step moves them on";
}

// The start menu's page slides in at the game's pace: however many frames
// the window draws between two steps, each shows the page where the last
// step left it, and the next step slides it on.
TEST(UiFrameSlideTest, AStartMenuPageSlidesOncePerStepHoweverManyFramesAreDrawn) {
  testing::SessionWorld world({.startMenu = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  ASSERT_TRUE(world.stepUntil([&s] { return s.startMenuOpen(); }, 10));
  world.step();
  // The start menu's page with a slide under way, null when none is.
  auto const sliding = [&s]() -> ui::Page const* {
    for (ui::Instance const& instance : s.screens.instances) {
      if (instance.screenId != I2dScreens::kStartMenuScreen) continue;
      ui::Page const* page = s.screens.system.pageAt(instance.page);
      if (page != nullptr && (page->flags2 & ui::bit(16)) != 0) return page;
    }
    return nullptr;
  };
  world.step(ui::kInputValidate);  // the title page leads on
  ASSERT_TRUE(world.stepUntil([&] { return sliding() != nullptr; }, 10));
  // The step's first frame slides it on; a page is drawn where the slide
  // stood before the frame moved it, so the second shows the step's place.
  s.buildUiFrame();
  ui::Page const* page = sliding();
  ASSERT_NE(page, nullptr);
  float const elapsed = page->slideElapsed;
  s.buildUiFrame();
  int16_t const x = page->slideX;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(page->slideElapsed, elapsed) << "frame " << i + 2 << " of the step";
    EXPECT_EQ(page->slideX, x) << "frame " << i + 2 << " of the step";
    s.buildUiFrame();
  }
  world.step();
  s.buildUiFrame();
  EXPECT_GT(page->slideElapsed, elapsed) << "a step slides it on";
}

TEST_F(UiFrameTest, TheCloudLayerWidensWithTheWindowAndAMissingPictureIsReadOnce) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  struct Case {
    char const* name;
    bool widescreen;
    int layerWidth;
    uint8_t mode;
    int destinationWidth;
  };
  Case const cases[] = {
      {"4:3 band", false, 640, render::Ui2dList::kModeLayout43, 960},
      {"wide", true, 854, render::Ui2dList::kModeScreen, 1280},
  };
  s.options.screenWidth = 1280;
  s.options.screenHeight = 720;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    s.engineSettings.widescreen = c.widescreen;
    frame();
    EXPECT_EQ(s.uiSources().cloudImage, nullptr) << "each frame starts without clouds";
    s.drawCloudOverlay(960, 720);
    ASSERT_NE(s.cloud.layer, nullptr);
    EXPECT_EQ(s.cloud.layer->width, c.layerWidth);
    EXPECT_EQ(s.cloud.layer->height, 480);
    EXPECT_EQ(s.uiSources().cloudImage, s.cloud.layer);
    auto const surfaces = commandsOf<render::Ui2dCloudSurface>(s.uiDrawList);
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0]->horizontalMode, c.mode);
    auto const& surface = std::get<render::Ui2dCloudSurface>(surfaces[0]->payload);
    EXPECT_EQ(surface.source.x1, c.layerWidth - 1);
    EXPECT_EQ(surface.destination.x1, c.destinationWidth - 1);
    EXPECT_EQ(s.uiDrawList.horizontalMode, render::Ui2dList::kModeLayout43);
  }

  testing::SessionWorld without;
  ASSERT_TRUE(std::filesystem::remove(without.folder.path() / "IMAGES" / "cloud.bmp"));
  ASSERT_TRUE(without.make());
  without.session->drawCloudOverlay(640, 480);
  EXPECT_TRUE(without.session->cloud.unavailable);
  without.folder.write("IMAGES/cloud.bmp", files.read("IMAGES/cloud.bmp").value());
  without.session->drawCloudOverlay(640, 480);
  EXPECT_EQ(without.session->cloud.layer, nullptr);
  EXPECT_TRUE(without.session->engineErrors().empty());
}

// The duel variant places a second character beside the player: each one's
// own pose reaches its own nodes.
TEST(UiFramePoseTest, PosesReachEachPlacedCharactersNodes) {
  testing::SessionWorld world({.duel = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  world.step();
  ASSERT_NE(s.duel->opponentSlot, -1);
  std::array<Perso*, 2> const fighters{s.persos.controlled(), s.persos.perso(s.duel->opponentSlot)};
  std::array<math::Mat3, 2> const turned{math::Mat3{0, 0, 1, 0, 1, 0, -1, 0, 0},
                                         math::Mat3{0, 0, -1, 0, 1, 0, 1, 0, 0}};
  for (std::size_t i = 0; i < fighters.size(); ++i) {
    ASSERT_NE(fighters[i], nullptr);
    ASSERT_NE(fighters[i]->animator, nullptr);
    fighters[i]->animator->pose.rotations.at(2) = turned[i];
  }
  s.applyPoses();
  for (std::size_t i = 0; i < fighters.size(); ++i) {
    SCOPED_TRACE(i);
    SceneNodeTree const& tree = s.sceneGraph.entry(fighters[i]->sceneEntry).tree;
    EXPECT_EQ(tree.node(tree.groupBase(fighters[i]->modelGroup) + 2).rotation, turned[i]);
  }
}

TEST_F(UiFrameTest, ThePlayersShadowIsInItsSlotsMeshAndTheFrameDrawsIt) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  for (int i = 0; i < 5; ++i) s.step(1.0f);
  render::SceneView const view = viewOfPlayer(s);
  entryFrame(view);  // the player is drawn in the view: its shadow counts
  s.applyPoses();
  s.prepareShadows();
  int const slot = s.currentAreaSlot();
  render::CharacterShadows::Mesh const& mesh = s.shadowRecords[static_cast<std::size_t>(slot)];
  ASSERT_FALSE(mesh.triangles.empty());
  EXPECT_TRUE(s.shadowRecords[static_cast<std::size_t>(1 - slot)].points.empty());
  for (auto const& triangle : mesh.triangles) {
    for (uint16_t point : triangle.points) EXPECT_LT(point, mesh.points.size());
  }
  uint64_t const withShadows = entryFrame(view).stats.triangles;

  s.options.shadowsEnabled = 0;
  s.prepareShadows();
  EXPECT_TRUE(s.shadowRecords[static_cast<std::size_t>(slot)].triangles.empty());
  EXPECT_GT(withShadows, entryFrame(view).stats.triangles);
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

// prepareShadows runs every frame: a missing shadow model is looked for once
// and reported once, and the frames go on without shadows.
TEST_F(UiFrameTest, AMissingShadowModelIsTriedOnce) {
  ASSERT_TRUE(std::filesystem::remove(folder.path() / "MESHES" / "MISC" / "shadows.3DO"));
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // Every report counts, though the text is listed once.
  auto const reports = [&s] {
    uint64_t count = 0;
    for (std::string const& text : s.passers.errors.entries()) {
      if (text.find("shadows.3DO") != std::string::npos) count += s.passers.errors.occurrences(text);
    }
    return count;
  };
  uint64_t const before = reports();
  for (int i = 0; i < 3; ++i) {
    s.step(1.0f);
    s.prepareShadows();
  }
  EXPECT_EQ(reports(), before + 1);
  EXPECT_EQ(s.passers.shadowTree, nullptr);
  for (auto const& mesh : s.shadowRecords) EXPECT_TRUE(mesh.points.empty());

  // Written afterwards, the frames do not look for it again.
  testing::TempGameFolder const source;
  testing::writeSyntheticGame(source);
  std::filesystem::copy_file(source.path() / "MESHES" / "MISC" / "shadows.3DO",
                             folder.path() / "MESHES" / "MISC" / "shadows.3DO");
  s.prepareShadows();
  EXPECT_EQ(s.passers.shadowTree, nullptr);
  EXPECT_EQ(reports(), before + 1);
}

TEST(UiFrameLightTest, TheDecorsLightLightsTheDecorAndThePlayer) {
  for (bool light : {false, true}) {
    SCOPED_TRACE(light ? "with a light" : "without");
    testing::SessionWorld world(SyntheticGameVariant{.decorLight = light});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    s.step(1.0f);
    Perso const& player = *s.persos.controlled();
    render::WorldEntryFrame const built = entryFrameOf(s, viewOfPlayer(s));
    ASSERT_TRUE(built.valid);
    EXPECT_EQ(built.stats.litInstances >= 2, light) << built.stats.litInstances;
    EXPECT_EQ(s.sceneGraph.entry(player.sceneEntry).tree.node(player.rootNode).lit, light ? 1 : 0);
  }
}

TEST(UiFrameWeatherTest, SnowFallsAsFlakesInTheFrame) {
  testing::SessionWorld world(SyntheticGameVariant{.weather = 2});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 3; ++i) s.step(1.0f);
  ASSERT_EQ(s.weatherDraws.size(), 1u);
  EXPECT_EQ(s.weatherDraws[0].flakes.size(), 200u);
  EXPECT_FALSE(s.weatherDraws[0].sand);
  EXPECT_EQ(s.weatherState(), render::WeatherEffect::kFull);
  render::Ui2dList const& list = *s.compose2dFrame();
  EXPECT_GT(underlayOf<render::Ui2dBitmap>(list), 20u);
  for (auto const& payload : list.underlay) {
    if (auto const* flake = std::get_if<render::Ui2dBitmap>(&payload)) {
      EXPECT_EQ(flake->bitmapId, (uint64_t{1} << 32) | 384u);
    }
  }
  // Below the top detail level there is no weather.
  s.options.renderQuality = 1;
  s.step(1.0f);
  EXPECT_TRUE(s.weatherDraws.empty());
}

// Streaks laid along the camera's view at a fixed sideways distance: what
// crosses the near plane starts where the same line starts on the plane;
// what reaches behind the eye, or stays before the plane, is not drawn.
TEST_F(UiFrameTest, WeatherSegmentsAreCutAtTheNearPlaneAndDroppedBehindTheEye) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.step(1.0f);
  ASSERT_NE(s.sceneCamera, nullptr);
  Camera::View const seen = s.sceneCamera->view();
  std::array<double, 3> forward{};
  double length = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    forward[i] = static_cast<double>(seen.target[i]) - static_cast<double>(seen.eye[i]);
    length += forward[i] * forward[i];
  }
  ASSERT_GT(length, 1.0);
  for (double& f : forward) f /= std::sqrt(length);
  // Sideways: across the view and the vertical.
  std::array<double, 3> side{-forward[2], 0.0, forward[0]};
  double const sideLength = std::hypot(side[0], side[2]);
  ASSERT_GT(sideLength, 0.1);
  auto const at = [&](double depth) {
    std::array<double, 3> p{};
    for (std::size_t i = 0; i < 3; ++i) p[i] = seen.eye[i] + forward[i] * depth + side[i] / sideLength * 0.5;
    return p;
  };
  auto const linesOf = [&s](std::vector<render::WeatherSegment> const& streaks) {
    s.weatherDraws.clear();
    s.weatherDraws.append().streaks = streaks;
    std::vector<render::Ui2dLine> lines;
    for (auto const& payload : s.compose2dFrame()->underlay) {
      if (auto const* line = std::get_if<render::Ui2dLine>(&payload)) lines.push_back(*line);
    }
    return lines;
  };
  std::vector<render::Ui2dLine> const onThePlane = linesOf({{at(2.0), at(100.0)}});
  ASSERT_EQ(onThePlane.size(), 1u);
  std::vector<render::Ui2dLine> const crossing = linesOf({{at(1.0), at(100.0)}});
  ASSERT_EQ(crossing.size(), 1u);
  EXPECT_EQ(crossing[0].points[0].x, onThePlane[0].points[0].x);
  EXPECT_EQ(crossing[0].points[0].y, onThePlane[0].points[0].y);
  EXPECT_EQ(crossing[0].points[1].x, onThePlane[0].points[1].x);
  EXPECT_NE(crossing[0].points[0].x, crossing[0].points[1].x) << "the line has a length on the screen";
  EXPECT_TRUE(linesOf({{at(-1.0), at(100.0)}}).empty()) << "one end behind the eye";
  EXPECT_TRUE(linesOf({{at(100.0), at(-0.5)}}).empty()) << "the other end behind the eye";
  EXPECT_TRUE(linesOf({{at(0.5), at(1.5)}}).empty()) << "before the near plane";
}

TEST(UiFrameWeatherTest, AForcedRainGivesStreaks) {
  testing::SessionWorld world(SyntheticGameVariant{.weather = 1});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.step(1.0f);
  EXPECT_EQ(s.weatherDraws.size(), 1u);
  EXPECT_TRUE(s.weatherDraws[0].streaks.empty()) << "rain waits for its time";
  s.startWeather(2, s.worldTimeMs(), 0x3FFFFFFF, 200);
  EXPECT_EQ(s.weatherState(), render::WeatherEffect::kFull);
  s.step(1.0f);
  ASSERT_EQ(s.weatherDraws.size(), 1u);
  EXPECT_EQ(s.weatherDraws[0].streaks.size(), 200u);
  EXPECT_EQ(s.weatherDraws[0].colour, SyntheticGame::kAmbientColour);
  EXPECT_GT(underlayOf<render::Ui2dLine>(*s.compose2dFrame()), 50u);
}

// The one camera that may show the player outside the 4:3 band: the test of
// the view itself.
TEST(UiFrameViewTest, APointOutsideTheClassicViewIsMoreThanTwentyFourUnitsOut) {
  Camera::View view;
  view.eye = {0, 0, 0};
  view.target = {0, 0, 100};
  view.fieldOfView = 90.0f;  // the edge of the view runs at 45 degrees
  struct Case {
    std::array<float, 3> point;
    bool outside;
  };
  Case const cases[] = {
      {{0, 0, 100}, false}, {{110, 0, 100}, false}, {{-120, 0, 100}, false}, {{-140, 0, 100}, true},
      {{0, 0, -20}, false}, {{0, 0, -30}, true},     {{140, 0, 100}, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.point[0] + c.point[2]);
    EXPECT_EQ(GameSession::outsideClassicView(view, c.point), c.outside);
  }
}

TEST_F(UiFrameTest, OnlyTheEntityCameraOfItsAreaLeavesThePlayerOut) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  wideWindow();
  CameraRig& rig = s.sceneCamera->rig(s.sceneCamera->currentRig());
  rig.mode = 12;
  rig.entityId = 4104;
  EXPECT_FALSE(s.playerBeyondClassicView()) << "area 0 is not the area of that camera";
}

TEST_F(UiFrameTest, UiScenesWeatherAndWarningsAsTheViewReadsThem) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  EXPECT_EQ(s.uiSceneModel(3).tree, nullptr);
  s.uiScenes.set(3, s.objectModelSource.load("KEY.3DO").value());
  UiSceneModel const model = s.uiSceneModel(3);
  EXPECT_EQ(model.tree, s.uiScenes.find(3));
  EXPECT_EQ(model.group, 0);

  s.startWeather(1, 1234, 5678, 42);
  EXPECT_EQ(s.weather.start, 1234u);
  EXPECT_EQ(s.weather.duration, 5678u);
  EXPECT_EQ(s.weather.count, 42);
  EXPECT_EQ(s.weatherState(), 1);

  s.dialogues.reportError("UpdateTextMenu: entry 9 missing from the dialogue");
  s.characterHost.reportError("perso has no script assigned ! ");
  s.missingDrawerCounts["gauge"] = 3;
  std::vector<std::string> const warnings = s.collectWarnings();
  auto const has = [&](std::string const& text) {
    return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
  };
  EXPECT_TRUE(has("UpdateTextMenu: entry 9 missing from the dialogue"));
  EXPECT_TRUE(has("perso has no script assigned ! "));
  EXPECT_TRUE(has("UI: no drawer for gauge"));
  frame();
  EXPECT_TRUE(s.missingDrawerCounts.empty()) << "each frame counts anew";
}

}  // namespace
}  // namespace zalvern::game
