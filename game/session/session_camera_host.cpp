// What the session's camera host answers: the characters' poses and aim
// points, the scene objects, sliders and scene addresses the camera binds
// to, the collision queries that keep it out of walls and water, and what it
// tells the session: a cut, the end of a travel, the player under water.
#include <cmath>

#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

constexpr uint32_t kWaterNodeFlag = 0x20000000;
constexpr uint32_t kShimmerFlag = 0x08000000;
// Two id ranges share the int ids the camera passes: 0x40000002 is slider slot 2, while 0x20000005
// is scene address 5.
constexpr int kTrafficObjectBase = 0x40000000;
constexpr int kAddressBase = 0x20000000;
constexpr double kDegrees = 57.29577951308232;

// The water mark of the surface a query hit.
bool hitsWater(SceneCollision const& collision, ObjectRef const& object) {
  // A hit that resolves to no model node, such as one on something without a model, counts as dry.
  ResolvedObject const surface = collision.resolveObject(object);
  return surface.modelNode != nullptr && (surface.modelNode->flags & kWaterNodeFlag) != 0;
}

// The traffic object that slider slot k's id 0x40000000 + k names; null for
// another id or a slot without an object.
PasserSystem::TrafficObject const* trafficObject(PasserSystem const& passers, int id) {
  int const k = id - kTrafficObjectBase;
  if (id < kTrafficObjectBase || k >= PasserSystem::kSlotCount) return nullptr;
  // The slot holds an index into passers.objects, checked against both ends before use. The result
  // points into that container, so the callers below copy what they need at once.
  int const object = passers.slots[static_cast<std::size_t>(k)].object;
  if (object < 0 || static_cast<std::size_t>(object) >= passers.objects.size()) return nullptr;
  return &passers.objects[static_cast<std::size_t>(object)];
}

}  // namespace

bool GameSession::SessionCameraHost::sceneScriptCamera(SceneScriptCamera& out, double /*dt*/) {
  SceneGraph::ScriptCamera const& script = session->sceneGraph.scriptCamera();
  if (!script.active) return false;
  // Eight values in fixed order: 0 to 2 the eye, 3 to 5 the target, 6 the roll, 7 the field of
  // view. Without an active script camera out is left untouched.
  auto const& v = script.values;
  out.eye = {v[0], v[1], v[2]};
  out.target = {v[3], v[4], v[5]};
  out.roll = v[6];
  out.fieldOfView = v[7];
  return true;
}

PersoPose GameSession::SessionCameraHost::persoPose(int slot) {
  Perso const* p = session->persos.perso(slot);
  if (p == nullptr || p->state == Perso::kFree) return {};
  PersoPose pose;
  pose.present = true;
  pose.position = p->position;
  pose.angles = p->angles;
  pose.height = p->boundsMaxY;
  pose.heading = p->angles[1];
  pose.controlMode = p->controlMode;
  // Tests body part 1, the node persoAimPoints takes as the head, and not rootNode. The root
  // position below depends on rootNode alone, so the two can differ.
  pose.hasRoot = p->bodyPartNodes[1] >= 0;
  pose.lookAngles = p->headAngles;
  if (p->rootNode >= 0) {
    SceneNodeTree const* tree = session->persos.treeOf(p->sceneEntry);
    if (tree != nullptr && tree->valid(p->rootNode)) pose.rootPosition = tree->node(p->rootNode).position;
  }
  return pose;
}

PersoPose GameSession::SessionCameraHost::playerPose() { return persoPose(session->persos.controlledSlot()); }

AimPoints GameSession::SessionCameraHost::persoAimPoints(int slot) {
  PersoSystem& persos = session->persos;
  Perso* p = persos.perso(slot);
  if (p == nullptr || p->state == Perso::kFree || p->rootNode < 0 || p->sceneEntry < 0) return {};
  SceneNodeTree* tree = persos.treeOf(p->sceneEntry);
  if (tree == nullptr || !tree->valid(p->rootNode)) return {};
  AimPoints aim;
  aim.present = true;
  // The order matters: the pose goes onto the nodes first, then worldRotation refreshes them, and
  // only then is the head's transformedPosition read. Read earlier, it would still belong to the
  // previous pose.
  persos.applyPose(*p);
  // The world rotation also brings the model's nodes up to date.
  std::array<float, 9> const r = persos.worldRotation(slot);
  // An unrotated matrix has r[6] = 0 and r[8] = 1, so atan2 gives -90 and the heading is 0.
  // Results run from -90 to 270 and are not wrapped.
  aim.heading = static_cast<float>(std::atan2(-static_cast<double>(r[8]), -static_cast<double>(r[6])) * kDegrees + 90.0);
  int const head = p->bodyPartNodes[1];
  // Without a valid head node the points keep their defaults although present is already true; the
  // heading can still be used.
  if (tree->valid(head)) {
    aim.first = tree->node(head).transformedPosition;
    aim.second = tree->node(head).position;
  }
  return aim;
}

bool GameSession::SessionCameraHost::objectPose(int objectSlot, Vec3& position, Vec3& angles) {
  SceneObjects& objects = session->sceneObjects;
  if (objectSlot < 0 || objectSlot >= SceneObjects::kSlotCount) return false;
  SceneObjects::Slot const& slot = objects.slot(objectSlot);
  // A negative node marks a slot with nothing in the scene; position and angles then stay as the
  // caller had them.
  if (slot.node < 0) return false;
  position = objects.objectPosition(objectSlot);
  angles = slot.angles;
  return true;
}

int GameSession::SessionCameraHost::playerSlot() { return session->persos.controlledSlot(); }

bool GameSession::SessionCameraHost::isSlotShown(int sceneEntry) {
  return sceneEntry >= 0 && sceneEntry < SceneGraph::kEntryCount &&
         session->sceneGraph.entry(sceneEntry).state == SceneGraph::kShown;
}

bool GameSession::SessionCameraHost::groundHeight(Vec3 const& position, float& height, bool& water) {
  SceneCollision& collision = session->physics->collision;
  GroundHit hit;
  if (!collision.probeGround(position[0], position[1], position[2], hit)) return false;
  // The probe's distance goes out as it is; position[1] is not added or subtracted here.
  height = hit.distance;
  water = hitsWater(collision, hit.object);
  return true;
}

bool GameSession::SessionCameraHost::raycast(Vec3 const& from, Vec3 const& to, Vec3& hitPoint, bool& water) {
  SceneCollision& collision = session->physics->collision;
  SceneRayHit hit;
  if (!collision.raycast(from, to, hit, 0)) return false;
  hitPoint = hit.point;
  water = hitsWater(collision, hit.object);
  return true;
}

void GameSession::SessionCameraHost::cameraCut() { session->cameraCutPending = true; }

void GameSession::SessionCameraHost::cameraMoveFinished(int eventId) {
  // The observer is optional and hears of the event before the wait on it is resumed.
  if (session->cameraMoveObserver) session->cameraMoveObserver(static_cast<unsigned>(eventId));
  session->loop->engine().resumeCameraWait(eventId);
}

void GameSession::SessionCameraHost::setPlayerUnderwater(bool underwater) {
  Perso const* player = session->persos.controlled();
  if (player == nullptr || player->sceneEntry < 0 || player->rootNode < 0) return;
  SceneNodeTree* tree = session->persos.treeOf(player->sceneEntry);
  if (tree == nullptr || !tree->valid(player->rootNode)) return;
  // The whole subtree under the root is marked, since each node carries its own flags. Only the
  // shimmer bit changes: clearing it turns 0x08000001 into 0x00000001.
  tree->forEachInSubtree(player->rootNode, [tree, underwater](int node) {
    uint32_t& flags = tree->node(node).flags;
    flags = underwater ? flags | kShimmerFlag : flags & ~kShimmerFlag;
  });
}

bool GameSession::SessionCameraHost::trafficObjectPosition(int id, Vec3& position) {
  PasserSystem::TrafficObject const* object = trafficObject(session->passers, id);
  if (object == nullptr) return false;
  position = object->body;
  return true;
}

bool GameSession::SessionCameraHost::trafficObjectDirection(int id, Vec3& direction) {
  PasserSystem::TrafficObject const* object = trafficObject(session->passers, id);
  if (object == nullptr) return false;
  direction = object->direction;
  return true;
}

bool GameSession::SessionCameraHost::addressPose(int id, Vec3& position, int16_t& angle) {
  // Widened to 64 bits so that a very negative id cannot overflow the subtraction. Slider ids land
  // at 0x20000000 or above and fail the 0xFFFF limit below.
  int64_t const address = int64_t{id} - kAddressBase;
  if (address < 0 || address > 0xFFFF) return false;
  formats::ScenePoint const* point = session->sceneSlots.findAddress(static_cast<int>(address));
  if (point == nullptr) return false;
  // The stored coordinates are only cast to float and the angle stays a 16-bit value; no unit
  // conversion happens here.
  position = {static_cast<float>(point->position[0]), static_cast<float>(point->position[1]),
              static_cast<float>(point->position[2])};
  angle = point->angle;
  return true;
}

}  // namespace zalvern::game
