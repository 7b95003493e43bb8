// The traffic step: every passer, the release of the passer the player
// talked to, and every vehicle slot with its mode machine (called, waiting
// with open doors, carrying the player, waiting for the player to walk
// away) and its motion behind its lead point.

#include <cmath>

#include "game/characters/perso.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/travel_geometry.h"

namespace zalvern::game {

namespace {

constexpr float kUpdateTouchTicks = 90.0f;
// Measured from the lead point, not the body, to the call point.
constexpr float kArrivalReach = 117.0f;
constexpr float kDoorsOpenTicks = 600.0f;
constexpr float kWalkAwayReach = 300.0f;
constexpr float kVehicleBands[2] = {195.0f, 390.0f};
// Speeds are in units per 256 ticks, so this is about 6.67 units a tick.
constexpr float kBumpSpeed = 1706.6666f;
constexpr float kBrake = 768.0f;
constexpr float kThrottle = 256.0f;
constexpr float kSlowNearPlayer = 195.0f;
constexpr float kUpdateHoverHeight = 30.75f;
constexpr float kUpdateDegrees = 3.14159265358979f / 180.0f;

}  // namespace

// Steps the passers even while the vehicle traffic is inactive, but nothing at all without a
// graph.
void PasserSystem::updateTraffic(float stepDt) {
  traceAt(0x454BB0);
  if (!graph) return;
  dt = stepDt;
  TrafficCameraHost& h = activeHost();
  if (!passers.empty()) {
    for (int i = 0; i < static_cast<int>(passers.size()); ++i) stepPasser(i);
    touchedPasserTimer -= dt;
    if (touchedPasserTimer < 0.0f) {
      touchedPasser = -1;
      touchedPasserTimer = 0.0f;
    }
    if (Perso* player = h.playerPerso()) {
      traceAt(0x4563A0);
      // The picked passer is held through both dialogue modes and let go on the first step outside
      // them.
      if (pickedPasser != -1 && player->controlMode != Perso::kModeDialogue &&
          player->controlMode != Perso::kModeDialogueMenu) {
        releasePickedPasser();
      }
    }
  }
  if (trafficActive == 0) return;
  playerOnLane = 0;
  Perso* player = h.playerPerso();
  // A player carried in mode 6 does not count as standing on the lane, so vehicles do not slow
  // down for them.
  if (player != nullptr && currentMode() != 6) playerOnLane = h.isOnGround(player->position) ? 1 : 0;
  // Aged before the slots run, so a slot in modes 1 to 7 can refill it in the same step.
  // touchingSlot is freed once the refills stop and the time runs out.
  touchingTimer -= dt;
  if (touchingTimer < 0.0f) {
    touchingTimer = 0.0f;
    touchingSlot = -1;
  }
  for (int k = 0; k < kSlotCount; ++k) updateSlot(k);
}

// Modes 1, 3, 4, 5 and 7 return and keep the slider where it is; modes 0, 2 and 6 go on to
// moveSlider. The player is stored in slotPlayer_ for that call.
void PasserSystem::updateSlot(int k) {
  traceAt(0x456530);
  Slot& slot = slots[static_cast<std::size_t>(k)];
  if (slot.object < 0) return;
  TrafficObject& o = objects[static_cast<std::size_t>(slot.object)];
  if ((o.flags & (kPlaced | kBlocked)) == 0) return;
  TrafficCameraHost& h = activeHost();
  slotPlayer_ = h.playerPerso();
  bool const arrived = distanceBetween(o.lead, callPoint) < kArrivalReach;
  switch (slot.mode) {
    case 1:
      touchingTimer = kUpdateTouchTicks;
      slotTimer -= dt;
      // Nobody boarded in time: the slider rejoins the traffic and, if it was the current one, is
      // no longer the player's.
      if (slotTimer <= 0.0f) {
        slot.mode = 0;
        o.flags &= ~kStoppedForPlayer;
        if (k == currentSlot) {
          o.flags &= ~kPlayerSliderFlag;
          currentSlot = -1;
        }
      }
      return;
    case 2:
      touchingTimer = kUpdateTouchTicks;
      followSlotWithCamera(k);
      if (arrived || (o.flags & kStopRequested) != 0) {
        // A slider on a link may not stop there. The request flag remembers the arrival, so it
        // stops after leaving the link even if the lead point has by then moved out of reach.
        if ((o.flags & kOnLink) != 0) {
          o.flags |= kStopRequested;
        } else {
          slot.mode = 1;
          o.flags = (o.flags & ~kStopRequested) | kStoppedForPlayer;
          slotTimer = kDoorsOpenTicks;
          cameraBackToPlayer(60.0f);
        }
      }
      break;
    case 3:
      // A value other than -1 also keeps moveSlider from reporting bumps while the player boards.
      touchingSlot = currentSlot;
      touchingTimer = kUpdateTouchTicks;
      return;
    case 4:
    case 5:
      touchingTimer = kUpdateTouchTicks;
      return;
    case 6: {
      touchingTimer = kUpdateTouchTicks;
      bool const stopRequested = (o.flags & kStopRequested) != 0;
      o.flags &= ~kStoppedForPlayer;
      if ((arrived || stopRequested) && (o.flags & kOnLink) == 0) {
        o.flags &= ~(kStoppedForPlayer | kStopRequested);
        // Stands only if there is no player; otherwise AttachCameraToObject changes it to 5.
        // Either way moveSlider below no longer carries the player along.
        slot.mode = 4;
        if (slotPlayer_ != nullptr) {
          AttachCameraToObject(*slotPlayer_);
          // Placing the player cleared the floor height, so the floor is looked up afterwards.
          h.resolvePlayerCollision();
        }
        int const target = h.selectDestination(sliderCallObject, nullptr);
        sendCamera(10, target, kSliderTargetBase + k, h.getCameraMode() == 8 ? 60.0f : 0.0f);
      } else {
        if (arrived || stopRequested) o.flags |= kStopRequested;
        followSlotWithCamera(k);
      }
      break;
    }
    case 7:
      touchingTimer = kUpdateTouchTicks;
      // With the player's claim gone there is nothing to wait for, and the slot returns to traffic
      // at once.
      if ((o.flags & kPlayerSliderFlag) == 0) {
        slot.mode = 0;
        o.flags &= ~kStoppedForPlayer;
        currentSlot = -1;
      } else {
        o.flags |= kStoppedForPlayer;
        if (slotPlayer_ != nullptr) {
          float const dx = slotPlayer_->position[0] - o.body[0];
          float const dz = slotPlayer_->position[2] - o.body[2];
          float const heading = slotPlayer_->angles[1] * kUpdateDegrees;
          // The player must be over 300 units away on the ground plane and facing away, with (sin,
          // -cos) of the heading as the facing. At heading 0, dx = 0 and dz = -400 gives 400 and
          // releases the slider; dz = 400 gives -400 and keeps it waiting.
          if (std::hypot(dx, dz) > kWalkAwayReach && std::sin(heading) * dx - std::cos(heading) * dz > 0.0f) {
            o.body = exitPosition;
            o.drawPosition = exitPosition;
            o.flags &= ~(kStoppedForPlayer | kPlayerSliderFlag);
            slotTimer = 0.0f;
            slot.mode = 0;
            currentSlot = -1;
          }
        }
      }
      syncBody(o);
      return;
    default:
      break;
  }
  moveSlider(k);
  syncBody(o);
  if (updateEngineSound) updateEngineSound(o, slot, k);
}

// Moves the body toward a lead point that runs ahead on the path. The slot must have an object,
// which updateSlot has checked.
void PasserSystem::moveSlider(int k) {
  traceAt(0x456C70);
  Slot& slot = slots[static_cast<std::size_t>(k)];
  TrafficObject& o = objects[static_cast<std::size_t>(slot.object)];
  advanceOnPath(o);
  Vec3 const toLead{o.lead[0] - o.body[0], o.lead[1] - o.body[1], o.lead[2] - o.body[2]};
  float const distance = std::sqrt(toLead[0] * toLead[0] + toLead[1] * toLead[1] + toLead[2] * toLead[2]);
  int const r = regulateLeadSpeed(o, toLead, distance, kVehicleBands);
  // Standing returns before the division by distance below.
  if (r == 0) {
    o.flags |= kStanding;
    return;
  }
  if ((o.flags & kStanding) != 0) {
    // A standing slider starts again at 256, one unit a tick, instead of from its old speed.
    o.baseSpeed = 256.0f;
    o.flags &= ~kStanding;
  }
  Perso* player = slotPlayer_;
  bool const watchPlayer = playerOnLane != 0 && player != nullptr;
  float const playerDistance = watchPlayer ? distanceBetween(o.body, player->position) : 0.0f;

  // This is the mode of the player's current slot, not of slot k: bumps by any vehicle are ignored
  // while the player boards, rides or leaves.
  int const mode = currentMode();
  if (touchingSlot == -1 && o.baseSpeed > kBumpSpeed && bodies->wasTouched(o.bodyIndex) && (mode < 3 || mode > 6)) {
    touchingSlot = k;
    touchingTimer = kUpdateTouchTicks;
    if (player != nullptr && player->controlMode == Perso::kModeScriptMachine) activeHost().closeScreens();
    if (addZoneToScene) addZoneToScene(17);
  }

  if (r == 2) {
    o.baseSpeed = std::max(0.0f, o.baseSpeed - dt * kBrake);
  } else {
    o.baseSpeed = std::min(slot.maxSpeed, o.baseSpeed + dt * kThrottle);
  }
  // Dividing by the distance makes toLead a unit vector. At speed 512, dt 1 and distance 100 the
  // scale is 0.02, a step of 2 units.
  float const scale = o.baseSpeed * dt / 256.0f / distance;
  Vec3 const step{toLead[0] * scale, toLead[1] * scale, toLead[2] * scale};
  Vec3 const next{o.body[0] + step[0], o.body[1] + step[1], o.body[2] + step[2]};
  // Brakes only when this step brings the vehicle closer to the player, and not below 256. The
  // step is already computed, so the lower speed first shows in the next one: 1024 with dt 0.5
  // becomes 640.
  if (watchPlayer && playerDistance < kSlowNearPlayer && o.baseSpeed > 256.0f &&
      distanceBetween(next, player->position) < playerDistance) {
    o.baseSpeed = std::max(256.0f, o.baseSpeed - dt * kBrake);
  }
  o.body = next;
  o.drawPosition = {next[0], next[1] - kUpdateHoverHeight, next[2]};

  // The carried player's record and model get the same step as the body, so the three stay
  // together.
  if (slot.mode == 6 && player != nullptr) {
    for (int c = 0; c < 3; ++c) {
      player->position[static_cast<std::size_t>(c)] += step[static_cast<std::size_t>(c)];
      player->lastValidPosition[static_cast<std::size_t>(c)] += step[static_cast<std::size_t>(c)];
    }
    player->floorHeight = Perso::kNoFloor;
    activeHost().setPlayerPosition(step);
  }
}

}  // namespace zalvern::game
