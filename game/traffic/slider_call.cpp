// Calling a slider: the nearest point of the vehicle paths to the call
// point, and the called vehicle put at the start of that path (taking the
// place of a vehicle already standing ahead there).

#include <cmath>

#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/travel_geometry.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

constexpr float kHoverHeight = 30.75f;
constexpr float kStartBehind = 39.0f;

}  // namespace

// True comes back in two cases: where trafficActive is 0 the player is put at the point, and
// otherwise a slot is sent to the nearest path. A current slider can be sent again only while its
// mode is 4.
bool PasserSystem::callSlider(Vec3 const& point) {
  traceAt(0x452570);
  TrafficCameraHost& h = activeHost();
  if (currentSlider() == nullptr && !h.isSceneActive()) return false;
  Perso* player = h.playerPerso();

  if (trafficActive == 0) {
    // No vehicles here: the player's slider drops the player at the point
    // and goes. It could not be shown again here, and its body would stand
    // unseen until the next one is kept.
    if (currentSlot == -1) return false;
    currentSlot = -1;
    dropPlayerSlider();
    if (player == nullptr) return false;
    cameraBackToPlayer(0.0f, false);
    h.showPlayerModel();
    // The y is chosen so that position plus boundsMaxY meets the point. The displacement must be
    // taken before position is overwritten, since setPlayerPosition() is given the change and not
    // the new place.
    Vec3 const at{point[0], point[1] - player->boundsMaxY, point[2]};
    Vec3 const delta{at[0] - player->position[0], at[1] - player->position[1], at[2] - player->position[2]};
    player->position = at;
    player->lastValidPosition = at;
    player->floorHeight = Perso::kNoFloor;
    h.setPlayerPosition(delta);
    PersoSystem::clearMotion(*player);
    h.clearPendingRequest();
    player->rotation = math::eulerDegreesToMatrix(player->angles[0], player->angles[1], player->angles[2]);
    h.resolvePlayerCollision();
    player->controlMode = Perso::kModeControlFile;
    player->savedControlMode = Perso::kModeControlFile;
    h.setPlayerTransform(player->rotation.data());
    return true;
  }

  if (currentSlider() != nullptr && currentMode() != 4) return false;
  if (player == nullptr || !graph) return false;
  callQuery = point;

  formats::OptGraph const& g = *graph;
  float best = -1.0f;
  int bestPath = -1;
  int bestPoint = -1;
  for (std::size_t p = g.firstSliderPath; p < g.paths.size(); ++p) {
    formats::OptGraph::Path const& path = g.paths[p];
    // The graph points hold segment vectors, not places, so a segment starts at the path start
    // plus the vectors before it. From (0, 0, 0) with vectors (10, 0, 0) and (0, 0, 5), the second
    // segment starts at (10, 0, 0).
    Vec3 start = path.startPoint;
    for (int j = 0; j < path.pointCount; ++j) {
      Vec3 const& v = g.points[static_cast<std::size_t>(path.firstPoint + j)].segment;
      float const r = nearestPointOnSegment(callQuery, start, v, best, callPoint);
      if (r != -1.0f) {
        best = r;
        bestPath = static_cast<int>(p);
        bestPoint = j;
      }
      for (int c = 0; c < 3; ++c) start[static_cast<std::size_t>(c)] += v[static_cast<std::size_t>(c)];
    }
  }
  if (bestPath < 0) return false;
  selectionCounter = (selectionCounter + 1) & 0x7FFFFFFFu;

  int slot = -1;
  if (currentSlot != -1) {
    if (currentSlot == kPlayerSliderSlot) return false;
    slot = currentSlot;
  } else {
    for (int k = 0; k < kSlotCount; ++k) {
      Slot const& s = slots[static_cast<std::size_t>(k)];
      if (s.called == 1 && s.object >= 0 && (objects[static_cast<std::size_t>(s.object)].flags & kPlaced) != 0) {
        slot = k;
        break;
      }
    }
    if (slot < 0) return false;
  }
  sendSlotToPath(slot, bestPath, bestPoint);
  if (currentSlot == -1) {
    currentSlot = slot;
    slots[static_cast<std::size_t>(slot)].mode = 2;
  } else {
    setCurrentMode(6);
  }
  // An exchange in sendSlotToPath() returns before it sets a speed, so the speed is set here for
  // whichever object the slot now holds.
  if (TrafficObject* o = currentSlider()) o->speed = 256.0f;
  h.setScreenFadeMode(1);
  h.pausePlayerControl(true);
  return true;
}

// Flags, link, path and target together tell which list holds the node, so this must run before
// they change. Target 0 or 1 means the path's own list, while target 3 on a path with firstPoint
// 10 means pointHeads[11].
void PasserSystem::leaveLists(TrafficObject& o) {
  if ((o.flags & kPlaced) == 0 || o.path < 0) return;
  formats::OptGraph const& g = *graph;
  if ((o.flags & kOnLink) != 0) {
    moveJunctionLocks(o.link, o.target, -1);
    removeFromList(linkHeads[static_cast<std::size_t>(o.link)], o.node);
    return;
  }
  formats::OptGraph::Path const& path = g.paths[static_cast<std::size_t>(o.path)];
  int& head = o.target <= 1 ? pathHeads[static_cast<std::size_t>(o.path)]
                            : pointHeads[static_cast<std::size_t>(path.firstPoint + o.target - 2)];
  removeFromList(head, o.node);
}

// Puts slot k's object at the path start, or gives the slot the object of a vehicle already there.
// The slot must hold an object and the path must exist, as neither is checked. j is the segment
// nearest the call point.
void PasserSystem::sendSlotToPath(int k, int pathIndex, int j) {
  traceAt(0x452CC0);
  formats::OptGraph const& g = *graph;
  formats::OptGraph::Path const& path = g.paths[static_cast<std::size_t>(pathIndex)];
  Slot& slot = slots[static_cast<std::size_t>(k)];
  TrafficObject& o = objects[static_cast<std::size_t>(slot.object)];
  Vec3 const w = path.pointCount > 0 ? g.points[static_cast<std::size_t>(path.firstPoint)].segment : Vec3{0, 0, 0};
  float const across = std::hypot(w[0], w[2]);
  Vec3 start = path.startPoint;
  bool moved = false;

  for (int i = 0; i < kSlotCount; ++i) {
    Slot& other = slots[static_cast<std::size_t>(i)];
    if (i == k || other.object < 0) continue;
    TrafficObject& b = objects[static_cast<std::size_t>(other.object)];
    if (distanceBetween(b.body, start) > o.radius + b.radius) continue;
    bool const onLinkHere = (b.flags & kOnLink) != 0 && b.link >= 0 &&
                            g.links[static_cast<std::size_t>(b.link)].joinedPath == pathIndex;
    if (!onLinkHere && ((b.flags & kOnLink) != 0 || b.path != pathIndex)) continue;
    // With j = 2, a vehicle at target 1 or 2 is taken over and one at target 3 is not.
    if (b.target <= j) {
      // The vehicle ahead becomes the called one, in the called one's looks.
      int const called = slot.object;
      int const ahead = other.object;
      slot.object = ahead;
      other.object = called;
      std::swap(o.skin, b.skin);
      std::swap(o.lod, b.lod);
      std::swap(o.fullDetail, b.fullDetail);
      // record leads back from object to slot and has to follow the exchange. Body ids go with the
      // object index and stay the same, but bodyIndex must be taken anew from addBody().
      b.record = k;
      o.record = i;
      bodies->removeBody(kBodyIdBase + called);
      bodies->removeBody(kBodyIdBase + ahead);
      o.bodyIndex = bodies->addBody(kBodyIdBase + called);
      b.bodyIndex = bodies->addBody(kBodyIdBase + ahead);
      b.drawPosition = {b.body[0], b.body[1] - kHoverHeight, b.body[2]};
      return;
    }
    // A vehicle on a link into this path moves the start back along the first segment by its
    // radius. With w = (3, 0, 4), across is 5, and a radius of 50 moves x by -30 and z by -40.
    if (onLinkHere && across > 0.0f) {
      start[0] -= w[0] / across * b.radius;
      start[2] -= w[2] / across * b.radius;
      moved = true;
    }
  }

  leaveLists(o);
  o.flags &= ~(kPlaced | kOnLink);
  o.path = pathIndex;
  o.baseSpeed = 0.0f;
  o.speed = 256.0f;
  // The call that sends the slot has advanced the counter already.
  uint32_t const linkCount = path.linkCount == 0 ? 1u : path.linkCount;
  o.link = path.firstLink < 0 ? -1 : path.firstLink + static_cast<int32_t>(selectionCounter % linkCount);

  float const length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  Vec3 const d = length > 0.0f ? Vec3{w[0] / length, w[1] / length, w[2] / length} : o.direction;
  o.lead = path.startPoint;
  o.from = path.startPoint;
  o.direction = d;
  o.body = moved ? Vec3{start[0], path.startPoint[1], start[2]}
                 : Vec3{path.startPoint[0] - kStartBehind * d[0], path.startPoint[1],
                        path.startPoint[2] - kStartBehind * d[2]};
  // Target 1 has to go with the path's own list, because leaveLists() looks there for targets up
  // to 1.
  o.target = 1;
  pushToList(pathHeads[static_cast<std::size_t>(pathIndex)], o.node);
  o.flags |= kPlaced;
  o.remaining = length * 256.0f;
  o.rotation = travelMatrix(w[0], 0.0f, w[2], 0.0f);
  o.drawPosition = {o.body[0], o.body[1] - kHoverHeight, o.body[2]};
}

}  // namespace zalvern::game
