// The 2D picture of a frame and what the step leaves for it: the world layer
// markers, the weather projected from the camera, the fade-noise shift, the
// text panels, the step's overlay list, the screen fade, the side bars of a
// wide window, the loading logo and the noise rectangles with their images,
// kept for as long as a step does not change them; the screen fade and the
// areas' weather of each step; the cloud overlay that a screen asks for; the
// characters' shadows of each frame and whether the player stands outside
// the classic view. A warm frame allocates nothing: the lists keep their
// memory and the overlay is walked in place.

#include <cmath>
#include <cstdlib>

#include "game/session/game_session.h"
#include "render/view/view_math.h"

namespace zalvern::game {

namespace {

constexpr int kLogoLayer = 15;
constexpr int kLogoMargin = 8;
constexpr int kSideBarLayer = 1;
constexpr int kSideBarArea = 118;
constexpr int kMecaScreen = 33;
constexpr uint32_t kStreakEnd = 0xC0C0C0;
constexpr float kNear = 2.0f;
constexpr float kDefaultFov = 80.0f;
// The one view where the player may walk outside the 4:3 band: a camera
// entity of area 210.
constexpr int kBeyondViewArea = 210;
constexpr int kBeyondViewEntity = 4104;
constexpr int kEntityCameraMode = 12;
constexpr float kBeyondViewMargin = 24.0f;
constexpr int kCloudSurface = 640;
constexpr int kCloudHeight = 480;

render::SceneView cameraView(Camera::View const& seen, int width, int height, bool keep43) {
  render::SceneView view;
  view.eye = seen.eye;
  view.target = seen.target;
  view.roll = seen.roll;
  view.fov = seen.fieldOfView > 1.0f ? seen.fieldOfView : kDefaultFov;
  view.near = kNear;
  view.viewportWidth = static_cast<uint16_t>(std::clamp(width, 0, 65535));
  view.viewportHeight = static_cast<uint16_t>(std::clamp(height, 0, 65535));
  view.keep43 = keep43 ? 1 : 0;
  return view;
}

std::array<double, 3> toView(render::ViewTransform const& transform, std::array<double, 3> const& p) {
  auto const& m = transform.rotation;
  std::array<double, 3> v{};
  for (std::size_t j = 0; j < 3; ++j) {
    v[j] = p[0] * m[j] + p[1] * m[3 + j] + p[2] * m[6 + j] + transform.translation[j];
  }
  return v;
}

// A weather segment on the screen: both ends with the horizontal offsets
// before the centre is added; false when it lies behind the eye.
struct ProjectedSegment {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int offset0 = 0, offset1 = 0;
};

bool projectSegment(render::ViewTransform const& transform, render::WeatherSegment const& segment,
                    ProjectedSegment& out) {
  std::array<double, 3> a = toView(transform, segment.start);
  std::array<double, 3> b = toView(transform, segment.end);
  double const near = transform.nearDistance;
  if (a[2] < 0.0 || b[2] < 0.0 || (a[2] <= near && b[2] <= near)) return false;
  // An end at or before the near plane moves onto it along the segment.
  auto const clipTo = [near](std::array<double, 3>& end, std::array<double, 3> const& other) {
    double const difference = other[2] - end[2];
    double const ratio = difference != 0.0 ? (near - end[2]) / difference : near - end[2];
    end[0] += (other[0] - end[0]) * ratio;
    end[1] += (other[1] - end[1]) * ratio;
    end[2] = near;
  };
  if (a[2] <= near) clipTo(a, b);
  if (b[2] <= near) clipTo(b, a);
  auto const truncated = [](double value) { return static_cast<int>(render::toIntOrZero(value)); };
  out.offset0 = truncated(a[0] / a[2] * transform.scaleX);
  out.offset1 = truncated(b[0] / b[2] * transform.scaleX);
  int const centreX = truncated(transform.centreX);
  int const centreY = truncated(transform.centreY);
  out.x0 = centreX + out.offset0;
  out.x1 = centreX + out.offset1;
  out.y0 = centreY + truncated(a[1] / a[2] * transform.scaleY);
  out.y1 = centreY + truncated(b[1] / b[2] * transform.scaleY);
  return true;
}

}  // namespace

render::Ui2dList const* GameSession::compose2dFrame() {
  buildUiFrame();
  return &uiDrawList;
}

void GameSession::buildUiFrame() {
  auto const [width, height] = screenSize();
  render::Ui2dList& list = uiDrawList;
  list.clear();
  // Only the first frame after a step moves what moves at the game's pace;
  // the window may draw several between two steps.
  frameAfterStep = loop->stepCount() != framedStep;
  framedStep = loop->stepCount();
  // The logo shows while the area a transition asked for loads: a
  // transition that goes on over an area already loaded loads nothing.
  bool const loading = areaTransition.pending() && sceneSlots.loadingSlot() != -1;
  if (loading && engineSettings.loadingLogo) drawLoadingLogo();
  if (worldLayerCount == 2) list.addWorldLayer(0);
  if (worldLayerCount >= 1) list.addWorldLayer(1);
  drawWeather(list, width, height);
  list.shiftEffect = shiftEffect;
  missingDrawerCounts.clear();
  cloud.layer.reset();

  for (TextRun const& panel : hudPanelEntries) {
    if (!panel.visible) continue;
    list.horizontalMode = panel.group;
    render::Ui2dBox const rect{panel.left, panel.top, panel.right, panel.bottom};
    list.addScreenImage(rect, rect, 1, panel.layer);
  }
  for (render::Ui2dCommand const& command : overlayDrawList.commands()) {
    list.horizontalMode = command.horizontalMode;
    if (auto const* quad = std::get_if<render::Ui2dQuad>(&command.payload)) {
      list.addQuad(*quad, command.layer);
    } else if (auto const* bitmap = std::get_if<render::Ui2dBitmap>(&command.payload)) {
      list.addBitmap(bitmap->source, bitmap->destination, bitmap->bitmapId, command.layer);
    } else if (auto const* triangle = std::get_if<render::Ui2dTriangle>(&command.payload)) {
      list.addTriangle(*triangle, command.layer);
    }
  }
  list.horizontalMode = render::Ui2dList::kModeLayout43;

  // What the open screens' frames draw with; the screens themselves are
  // drawn by the UI frames of the open instances.
  textContext(nullptr);
  frameObjectTexts = objectTextSource();
  prepareScreenTexts();
  for (ui::Instance const& instance : screens.instances) drawOpenScreen(instance);
  if (!screenFrame.runs.empty()) textCoverageChanged = true;
  list.horizontalMode = render::Ui2dList::kModeLayout43;

  for (render::ScreenFade::Quad const& fade : fadeQuads) list.addQuad(fade.quad, fade.layer);
  int const offset = pillarboxOffset();
  int const band = classicWidth();
  list.clip(offset, band);
  auto const& shown = sceneGraph.shownAreas();
  bool const barsWanted =
      (!shown.empty() && shown.front() == kSideBarArea) || (openScreenCode == kMecaScreen && shootOverlayActive);
  if (offset > 0 && worldLayerCount > 0 && barsWanted) {
    for (auto const& [x0, x1] : {std::pair{0, offset}, std::pair{offset + band, width}}) {
      render::Ui2dQuad bar;
      bar.points = {render::Ui2dPoint{x0, 0, 0}, render::Ui2dPoint{x1, 0, 0}, render::Ui2dPoint{x1, height, 0},
                    render::Ui2dPoint{x0, height, 0}};
      list.addQuad(bar, kSideBarLayer);
    }
  }
  generateNoise();
}

void GameSession::drawLoadingLogo() {
  std::shared_ptr<formats::Bitmap const> const logo = image(kLoadingLogoImage);
  if (logo == nullptr) return;
  int const band = classicWidth();
  int const height = screenSize().second;
  render::Ui2dList& list = uiDrawList;
  list.horizontalMode = render::Ui2dList::kModeRightAligned;
  list.addBitmap({0, 0, logo->width, logo->height},
                 {band - logo->width - kLogoMargin, height - logo->height - kLogoMargin, band - kLogoMargin,
                  height - kLogoMargin},
                 imageBitmapId(kLoadingLogoImage), kLogoLayer);
  list.horizontalMode = render::Ui2dList::kModeLayout43;
}

void GameSession::drawWeather(render::Ui2dList& list, int width, int height) {
  if (weatherDraws.empty()) return;
  render::SceneView const view = cameraView(sceneCamera->view(), width, height, engineSettings.widescreen);
  render::ViewTransform const transform = render::makeViewTransform(view);
  auto const inside = [width, height](int x, int y) { return x >= 0 && x <= width && y >= 0 && y <= height; };
  for (render::WeatherDrawData const& record : weatherDraws) {
    for (render::WeatherSegment const& streak : record.streaks) {
      ProjectedSegment p;
      if (!projectSegment(transform, streak, p) || !inside(p.x0, p.y0) || !inside(p.x1, p.y1)) continue;
      render::Ui2dLine line;
      line.points = {render::Ui2dPoint{p.x0, p.y0, record.colour}, render::Ui2dPoint{p.x1, p.y1, kStreakEnd}};
      line.flags = render::kUi2dGouraud;
      list.underlay.emplace_back(line);
    }
    if (record.flakes.empty()) continue;
    int const index = record.sand ? kSandImage : kSnowImage;
    std::shared_ptr<formats::Bitmap const> const flake = image(index);
    if (flake == nullptr) continue;
    for (render::WeatherSegment const& segment : record.flakes) {
      ProjectedSegment p;
      if (!projectSegment(transform, segment, p) || !inside(p.x0, p.y0) || !inside(p.x1, p.y1)) continue;
      int const half = std::abs(p.offset0 - p.offset1) / 2;
      if (p.x0 - half < 0 || p.y0 - half < 0 || width - p.x0 < half || height - p.y0 < half) continue;
      list.underlay.emplace_back(render::Ui2dBitmap{{0, 0, flake->width, flake->height},
                                                    {p.x0 - half, p.y0 - half, p.x0 + half, p.y0 + half},
                                                    imageBitmapId(index)});
    }
  }
}

void GameSession::generateNoise() {
  render::Ui2dList& list = uiDrawList;
  list.noiseRects(noiseRectsScratch);
  if (noiseRectsScratch.empty()) return;
  // Under the pause menu the screens' noise holds still with the rest of the
  // picture: no step of the game's time has run.
  auto const key = world.paused() ? noiseCache.key : static_cast<int64_t>(loop->stepCount());
  auto const same = [](render::Ui2dRect const& a, render::Ui2dRect const& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  bool const reuse = key == noiseCache.key && noiseRectsScratch.size() == noiseCache.rects.size() &&
                     std::equal(noiseRectsScratch.begin(), noiseRectsScratch.end(), noiseCache.rects.begin(), same);
  if (!reuse) {
    auto const [width, height] = screenSize();
    noiseCache.key = key;
    noiseCache.rects.assign(noiseRectsScratch.begin(), noiseRectsScratch.end());
    noiseCache.images.clear();
    render::NoiseRandom const random = [this](uint32_t caller) { return noiseRandom.next(caller); };
    for (render::Ui2dRect const& rect : noiseCache.rects) {
      noiseCache.images.push_back(
          render::buildNoiseEffect(noiseState, rect.x, rect.y, rect.width, rect.height, width, height, random));
    }
  }
  std::size_t next = 0;
  list.refreshNoise([this, &next](render::Ui2dRect const&) -> std::shared_ptr<render::NoiseEffect const> {
    return next < noiseCache.images.size() ? noiseCache.images[next++] : nullptr;
  });
}

void GameSession::drawCloudOverlay(int frameWidth, int frameHeight) {
  if (cloud.effect == nullptr && !cloud.unavailable) {
    auto bytes = files->read("IMAGES/cloud.bmp");
    auto loaded = bytes.ok() ? render::CloudEffect::load(bytes.value()) : Failure{bytes.error()};
    if (loaded.ok()) {
      cloud.effect = std::make_unique<render::CloudEffect>(std::move(loaded).value());
    } else {
      cloud.unavailable = true;
    }
  }
  if (cloud.effect == nullptr) return;
  int const offset = pillarboxOffset();
  int const band = classicWidth();
  int const extra = offset < 1 || band < 1 ? 0 : (offset * kCloudSurface + band / 2) / band;
  // The sky drifts once per game step, however many frames show it; a
  // window that changes its width has it drawn again at once.
  uint64_t const step = loop->stepCount();
  if (cloud.surface == nullptr || cloud.animatedStep != step || cloud.extraWidth != extra) {
    cloud.effect->setExtraWidth(extra);
    cloud.effect->animate();
    cloud.animatedStep = step;
    cloud.extraWidth = extra;
    // The layer a renderer or a caller still holds keeps its picture: the
    // next one goes into a fresh bitmap.
    cloud.layer.reset();
    if (cloud.surface == nullptr || cloud.surface.use_count() != 1) cloud.surface = std::make_shared<formats::Bitmap>();
    cloud.surface->width = kCloudSurface + 2 * extra;
    cloud.surface->height = kCloudHeight;
    cloud.effect->toRgba(cloud.surface->pixels);
  }
  cloud.layer = cloud.surface;
  render::Ui2dList& list = uiDrawList;
  if (extra < 1) {
    list.addCloudSurface(frameWidth, frameHeight, 0, kCloudSurface);
    return;
  }
  uint8_t const mode = std::exchange(list.horizontalMode, render::Ui2dList::kModeScreen);
  list.addCloudSurface(screenSize().first, frameHeight, 0, kCloudSurface + 2 * extra);
  list.horizontalMode = mode;
}

void GameSession::updateScreenFade() {
  Perso const* player = persos.controlled();
  if (player == nullptr || player->controlMode == Perso::kModeScriptMachine ||
      player->controlMode == Perso::kModeDialogueMenu) {
    fadeQuads.clear();
    return;
  }
  screenFade.update(dt, classicWidth(), screenSize().second, fadeQuads);
}

void GameSession::updateWeather() {
  weatherDraws.clear();
  if (worldLayerCount == 0 || options.renderQuality != 2) return;
  auto const& shown = sceneGraph.shownAreas();
  if (worldLayerCount == 2 && shown.size() >= 2) addAreaWeather(shown[1]);
  if (!shown.empty()) addAreaWeather(shown.front());
}

void GameSession::addAreaWeather(int area) {
  uint8_t flags = 0;
  for (int slot = 0; slot < 2; ++slot) {
    SceneSlots::Slot const& held = sceneSlots.slot(slot);
    if (held.areaId == area && held.area != nullptr) flags = render::weatherFlags(static_cast<int16_t>(held.area->weather));
  }
  if ((flags & (render::kWeatherRain | render::kWeatherSnow | render::kWeatherSand)) == 0) return;
  Perso const* player = persos.controlled();
  Camera::View const& view = sceneCamera->view();
  render::WeatherDrawData& record = weatherDraws.append();
  weather.update(flags, view.eye, view.target, player != nullptr ? player->controlMode : render::WeatherEffect::kNoPlayer,
                 record);
  for (int slot = 0; slot < 2; ++slot) {
    SceneSlots::Slot const& held = sceneSlots.slot(slot);
    if (held.areaId != area || held.area == nullptr) continue;
    record.colour =
        render::ambientCycleColour(held.area->ambientColours, held.area->ambientMode, characters.globals.clock).colour;
  }
}

bool GameSession::playerBeyondClassicView() const {
  auto const& shown = sceneGraph.shownAreas();
  if (pillarboxOffset() <= 0 || sceneCamera == nullptr || shown.empty()) return false;
  CameraRig const& rig = sceneCamera->rig(sceneCamera->currentRig());
  if (rig.mode != kEntityCameraMode || sceneCamera->travel().active != 0) return false;
  if (shown.front() != kBeyondViewArea || rig.entityId != kBeyondViewEntity) return false;
  Perso const* player = persos.perso(persos.controlledSlot());
  return player != nullptr && outsideClassicView(sceneCamera->view(), player->position);
}

bool GameSession::outsideClassicView(Camera::View const& seen, std::array<float, 3> const& position) {
  render::ViewTransform const transform = render::makeViewTransform(cameraView(seen, 640, 480, false));
  std::array<double, 3> const at = toView(transform, {position[0], position[1], position[2]});
  double const depth = at[2];
  if (depth <= 0.0) return depth < -kBeyondViewMargin;
  return (std::abs(at[0]) - kBeyondViewMargin) * transform.scaleX > transform.centreX * depth;
}

void GameSession::prepareShadows() {
  if (!shadowModelTried) {
    shadowModelTried = true;
    passers.loadShadowModel();
  }
  render::CharacterShadows::Input input;
  input.persos = &persos;
  input.collision = physics != nullptr ? &physics->collision : nullptr;
  input.shadowTree = passers.shadowTree;
  input.shadowNode = passers.shadowRoot;
  input.level = options.renderQuality;
  input.enabled = options.shadowsEnabled;
  input.hidePlayer = playerBeyondClassicView() ? 1 : 0;
  input.fullLevelCharacter = characters.duelOpponent;
  render::CharacterShadows::build(input, shadowRecords);
}

UiSceneModel GameSession::uiSceneModel(int sceneId) {
  SceneNodeTree* tree = uiScenes.find(sceneId);
  if (tree == nullptr) return {};
  return {tree, 0};
}

void GameSession::startWeather(int state, uint32_t startMs, uint32_t timeLimit, int particles) {
  weather.state = state;
  weather.start = startMs;
  weather.duration = timeLimit;
  weather.count = particles;
}

}  // namespace zalvern::game
