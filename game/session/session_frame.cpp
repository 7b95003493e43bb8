// What the game view reads of the session to draw a frame: the shown areas
// and their scene entries, the world entry frame built from the session's
// parts, the screen geometry and the save thumbnail.

#include <algorithm>

#include "game/session/game_session.h"

namespace zalvern::game {

std::pair<int, int> GameSession::screenSize() const {
  if (options.screenWidth == 0 || options.screenHeight == 0) return {640, 480};
  return {options.screenWidth, options.screenHeight};
}

int GameSession::pillarboxOffset() const {
  auto const [width, height] = screenSize();
  if (!engineSettings.widescreen || width * 3 <= height * 4) return 0;
  return (width - height * 4 / 3) / 2;
}

int GameSession::slotArea(int slot) const {
  if (slot < 0 || slot >= SceneGraph::kEntryCount) return -1;
  SceneGraph::Entry const& entry = sceneGraph.entry(slot);
  if (entry.state == SceneGraph::kEmpty || !entry.decorLoaded) return -1;
  return entry.areaId;
}

int GameSession::currentAreaSlot() const {
  auto const& shown = sceneGraph.shownAreas();
  return shown.empty() ? -1 : sceneGraph.slotOfArea(shown.front());
}

std::optional<formats::Area> GameSession::loadArea(int code) {
  if (formats::Area const* area = sceneSlots.areaById(code)) return *area;
  auto loaded = sceneSource.loadArea(code);
  if (!loaded.ok() || !loaded.value()) return std::nullopt;
  return *loaded.value();
}

formats::ThreeDoModel const* GameSession::slotDecorModel(int slot) const {
  if (slotArea(slot) < 0) return nullptr;
  return sceneGraph.entry(slot).tree.groupModel(0).get();
}

formats::ThreeDoModel const* GameSession::skyModel() const {
  MiscMeshSlot const& sky = sceneGraph.sky();
  if (sky.root() < 0) return nullptr;
  return sky.tree().groupModel(0).get();
}

void GameSession::buildWorldEntryFrame(int slot, formats::Area const& area, render::SceneView const& view,
                                       render::DrawListSettings const& settings,
                                       render::EnvironmentAnimation const& environment,
                                       render::MaterialsProvider const& materials, render::WorldEntryFrame& frame) {
  render::WorldEntrySources sources;
  sources.sceneGraph = &sceneGraph;
  sources.persos = &persos;
  sources.passers = &passers;
  sources.shooter = &shooter;
  sources.projectiles = &projectileTree;
  sources.lightCache = &lightCache;
  sources.gameTimeMs = world.clockMs();
  sources.worldTimeMs = world.timeMs();
  sources.cameraUnderwater = cameraModeState.underwater;
  // An area shows crowds and free traffic when its trajectories are loaded.
  sources.showsCrowds = slot >= 0 && slot < SceneGraph::kEntryCount && sceneGraph.entry(slot).pathGraphPresent;
  sources.detail = options.renderQuality;
  sources.crowdDetail = static_cast<int>(engineSettings.crowdDetail);
  sources.enhancedLighting = engineSettings.enhancedLighting;
  sources.smoothLightTransitions = engineSettings.smoothLightTransitions;
  sources.playerBeyondClassicView = playerBeyondClassicView();
  if (slot >= 0 && slot < SceneGraph::kEntryCount) {
    collectSprites(sceneGraph.entry(slot).areaId);
    sources.sprites = frameSprites;
    sources.shadows = &shadowRecords[static_cast<std::size_t>(slot)];
    markLitRoots(slot);
  }
  render::buildWorldEntryFrame(frameWorkspace, frame, sources, slot, area, view, settings, environment, materials);
}

// The decor's lights light the decor's roots and the characters placed in
// its slot (as they light the traffic, render::litByDecor).
void GameSession::markLitRoots(int slot) {
  SceneNodeTree& tree = sceneGraph.entry(slot).tree;
  uint8_t const lit = render::litByDecor(tree.groupCount() > 0 ? tree.groupModel(0).get() : nullptr) ? 1 : 0;
  int root = tree.groupRoot(0);
  for (int steps = 0; tree.valid(root) && steps < tree.nodeCount(); ++steps, root = tree.node(root).nextSibling) {
    if (tree.node(root).homeGroup == 0) tree.node(root).lit = lit;
  }
  for (int i = 0; i < PersoSystem::kSlotCount; ++i) {
    Perso const* perso = persos.perso(i);
    if (perso == nullptr || perso->sceneEntry != slot || perso->rootNode < 0 || !tree.valid(perso->rootNode)) continue;
    tree.node(perso->rootNode).lit = lit;
  }
}

// The effect sprites bound to the area, as the raster list draws them. The
// effect system keeps each sprite's opacity in its `transparency` (0 clear,
// 1 solid): particles that do not fade keep half, sprites with a colour of
// their own are solid.
void GameSession::collectSprites(int area) {
  frameSprites.clear();
  effects.forEachSpriteOfNode(area, [this](EffectSystem::Sprite const& sprite) {
    if (sprite.model == nullptr || sprite.model->model == nullptr) return;
    render::RasterSprite& out = frameSprites.emplace_back();
    out.position = sprite.position;
    out.frame = sprite.frame < 0 ? render::RasterSprite::kNoFrame : static_cast<uint16_t>(sprite.frame);
    out.sheet = sprite.model->model.get();
    out.blendType = sprite.mode;
    out.scaleX = sprite.width;
    out.scaleY = sprite.height;
    out.angle = sprite.angle;
    out.alpha = std::clamp(sprite.transparency, 0.0f, 1.0f);
    out.colour = sprite.colour;
  });
}

// The picture of the last drawn frame becomes the thumbnail that the next
// save writes, as it is.
void GameSession::takeThumbnail(render::SaveThumbnail const& thumbnail) {
  savedGames.currentSave.thumbnail = thumbnail;
  thumbnailRequest = false;
}

render::UiRenderer::Sources GameSession::uiSources() {
  render::UiRenderer::Sources sources;
  // Only a step that wrote text hands the image on: the renderer keeps the last upload.
  if (textCoverageChanged) sources.screenImage = &textCoverage;
  textCoverageChanged = false;
  sources.bitmapImage = [this](int id) { return image(id); };
  sources.cloudImage = cloud.layer;
  return sources;
}

}  // namespace zalvern::game
