// What the session's traffic host answers the crowds and the slider: the
// player and its control, its model's place and rotation while it rides a
// slider, the camera and the curtain through the character host, the scene's
// areas and the traffic lanes under a point.
#include <algorithm>

#include "game/session/game_session.h"

namespace zalvern::game {

Perso* GameSession::TrafficHost::playerPerso() { return session->persos.controlled(); }

int GameSession::TrafficHost::playerIndex() { return session->persos.controlledSlot(); }

int GameSession::TrafficHost::getCameraMode() { return session->characterHost.GetCameraMode(); }

void GameSession::TrafficHost::setCameraMode(CameraRequest& request) { session->characterHost.SetCameraMode(request); }

void GameSession::TrafficHost::setScreenFadeMode(int mode) { session->characterHost.SetScreenFadeMode(mode); }

void GameSession::TrafficHost::pausePlayerControl(bool paused) {
  Perso* player = session->persos.controlled();
  if (player == nullptr || player->control == nullptr) return;
  player->control->setInputHeld(paused);
  player->control->setInputEnabled(!paused);
}

void GameSession::TrafficHost::showPlayerModel() {
  int const player = session->persos.controlledSlot();
  if (session->persos.perso(player) != nullptr) session->persos.setModelRenderSuppressed(player, false);
}

void GameSession::TrafficHost::setPlayerPosition(std::array<float, 3> const& delta) {
  int const player = session->persos.controlledSlot();
  if (session->persos.perso(player) != nullptr) session->persos.translateModel(player, delta);
}

// The player's own rotation ends the override; any other rotation (a
// slider's) overrides it. The model's root takes the rotation either way.
void GameSession::TrafficHost::setPlayerTransform(float const* rotation) {
  Perso* player = session->persos.controlled();
  if (player == nullptr || rotation == nullptr) return;
  math::Mat3 m{};
  std::copy_n(rotation, m.size(), m.begin());
  if (m == player->rotation) {
    player->useRotationOverride = 0;
  } else {
    player->rotationOverride = m;
    player->useRotationOverride = 1;
  }
  if (player->rootNode < 0) return;
  SceneNodeTree* tree = session->persos.treeOf(player->sceneEntry);
  if (tree == nullptr || !tree->valid(player->rootNode)) return;
  SceneNodeTree::Node& root = tree->node(player->rootNode);
  root.extraRotation = m;
  root.extraRotationSet = true;
}

void GameSession::TrafficHost::resolvePlayerCollision() {
  Perso* player = session->persos.controlled();
  if (player == nullptr) return;
  FloorProbe floor;
  session->physics->findFloor(*player, floor);
}

void GameSession::TrafficHost::clearPendingRequest() { session->characters.modeState.jumping = 0; }

bool GameSession::TrafficHost::isSceneActive() {
  for (int entry = 0; entry < SceneGraph::kEntryCount; ++entry) {
    if (session->sceneGraph.entry(entry).state != SceneGraph::kEmpty) return true;
  }
  return false;
}

int GameSession::TrafficHost::currentAreaCode() {
  SceneGraph const& graph = session->sceneGraph;
  if (graph.shownAreas().empty()) return -1;
  int const entry = graph.slotOfArea(graph.shownAreas().front());
  return entry < 0 ? -1 : graph.entry(entry).areaId;
}

int GameSession::TrafficHost::areaCodeOf(Perso& perso) {
  int const entry = perso.pinnedSceneSlot;
  if (entry < 0 || entry >= SceneGraph::kEntryCount) return -1;
  SceneGraph::Entry const& e = session->sceneGraph.entry(entry);
  return e.state == SceneGraph::kEmpty ? -1 : e.areaId;
}

void GameSession::TrafficHost::closeScreens() { session->closeAllScreens(); }

// A traffic lane is a surface whose node name begins with "X" or "OP".
bool GameSession::TrafficHost::isOnGround(std::array<float, 3> const& point) {
  SceneCollision& collision = session->physics->collision;
  GroundHit hit;
  if (!collision.probeGround(point[0], point[1], point[2], hit)) return false;
  ResolvedObject const surface = collision.resolveObject(hit.object);
  return surface.treeNode != nullptr && SliderDrive::isLane(surface.treeNode->name);
}

}  // namespace zalvern::game
