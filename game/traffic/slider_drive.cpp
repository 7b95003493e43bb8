/*
 * Drives the current slider from the player's input and carries the player along with it. board()
 * saves the modes it replaces and resets the motion, update() then steers, corrects the position
 * and places slider and player, and park() ends the drive. Position, heading, velocity and speed
 * are kept here, and the traffic object and the player are set from them after each driven step.
 * Velocity points against the travel, because position loses velocity times the step, and the
 * collision code relies on that sign. Two timers carry a hit over into later updates.
 */
#include "game/traffic/slider_drive.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/characters/perso.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRad = kPi / 180.0f;
constexpr float kBodyBelow = 33.149605f;
constexpr float kHover = 30.75f;
constexpr float kProbe = 60.37f;
constexpr float kBox = 60.0f;

using Vec2 = std::array<float, 2>;

float wrap360(float a) {
  while (a >= 360.0f) a -= 360.0f;
  while (a < 0.0f) a += 360.0f;
  return a;
}

float wrap180(float a) {
  a = wrap360(a);
  return a > 180.0f ? a - 360.0f : a;
}

float length2(float x, float z) { return std::sqrt(x * x + z * z); }

}  // namespace

// The default callbacks reach the passer system through this, so the object must stay where it was
// built while they are in use, and the system and host must outlive it.
SliderDrive::SliderDrive(PasserSystem& system, TrafficCameraHost& trafficHost) : passers(&system), host(&trafficHost) {
  defaultCameraRequest.entity = nullptr;
  defaultCameraRequest.mode = -1;
  defaultCameraRequest.travelTime = 0.0f;
  slotBody = [this](int slot, Body& out) {
    if (slot < 0 || slot >= PasserSystem::kSlotCount) return false;
    int const object = passers->slots[static_cast<std::size_t>(slot)].object;
    if (object < 0 || static_cast<std::size_t>(object) >= passers->objects.size()) return false;
    PasserSystem::TrafficObject const& o = passers->objects[static_cast<std::size_t>(object)];
    // radius is indexed by lod - 1, so a lod outside 1 to 4 counts as no body.
    if (o.skin == nullptr || o.lod < 1 || o.lod > 4) return false;
    out.position = o.body;
    out.direction = o.direction;
    out.speed = o.baseSpeed;
    out.radius = o.skin->radius[static_cast<std::size_t>(o.lod - 1)];
    return true;
  };
  setSlotSpeed = [this](int slot, float value) {
    if (slot < 0 || slot >= PasserSystem::kSlotCount) return;
    int const object = passers->slots[static_cast<std::size_t>(slot)].object;
    if (object >= 0 && static_cast<std::size_t>(object) < passers->objects.size()) {
      passers->objects[static_cast<std::size_t>(object)].baseSpeed = value;
    }
  };
  // Leaves the radius unset, so users of this callback may read only position, direction and
  // speed.
  passerBody = [this](int passer, Body& out) {
    if (passer < 0 || static_cast<std::size_t>(passer) >= passers->passers.size()) return false;
    int const object = passers->passers[static_cast<std::size_t>(passer)].object;
    if (object < 0 || static_cast<std::size_t>(object) >= passers->objects.size()) return false;
    PasserSystem::TrafficObject const& o = passers->objects[static_cast<std::size_t>(object)];
    out.position = o.body;
    out.direction = o.direction;
    out.speed = o.baseSpeed;
    return true;
  };
  // The player's own slider has a fixed body id, while other slots use the id of their object.
  // Without a body the radius is 0, and pushFromPasser() then moves nothing.
  currentSliderRadius = [this]() {
    int const slot = passers->currentSlot;
    int id = 0x100F0;
    if (slot != PasserSystem::kPlayerSliderSlot) {
      PasserSystem::Slot const* record = passers->currentSlotRecord();
      if (record == nullptr) return 0.0f;
      id = PasserSystem::kBodyIdBase + record->object;
    }
    CollisionEntries::Body body;
    return passers->collisionBody(id, body) ? static_cast<float>(body.reach) : 0.0f;
  };
  currentSliderRotation = [this](std::array<float, 9>& out) {
    PasserSystem::TrafficObject const* o = passers->currentSlider();
    if (o == nullptr) return false;
    out = o->rotation;
    return true;
  };
}

bool SliderDrive::isLane(std::string const& surface) {
  return surface.starts_with("X") || surface.starts_with("OP");
}

bool SliderDrive::ground(float x, float y, float z, Ground& out) { return queryGround && queryGround(x, y, z, out); }

CameraRequest& SliderDrive::request() {
  return passers->cameraRequest != nullptr ? *passers->cameraRequest : defaultCameraRequest;
}

void SliderDrive::sendCamera(int mode, int target, float blend, bool flag) {
  CameraRequest& r = request();
  r.entity = nullptr;
  r.mode = static_cast<int16_t>(mode);
  r.targetSlot = target;
  r.eyeSlot = target;
  r.targetSlot2 = -1;
  r.eyeSlot2 = -1;
  r.travelTime = blend;
  r.travelKind = flag ? 1 : -1;
  r.eventId = -1;
  host->setCameraMode(r);
}

bool SliderDrive::board() {
  Perso* player = host->playerPerso();
  if (passers->currentSlider() == nullptr || player == nullptr) return false;
  paused = 0;
  // park() gives these two modes back, so they must be read before they are replaced below.
  savedPlayerMode = player->controlMode;
  savedSlotMode = passers->currentMode();
  player->controlMode = Perso::kModeSlider;
  if (hideRiderModel) hideRiderModel(*player);
  passers->setCurrentMode(3);
  bobPhase = 0.0f;
  drivenSlot = passers->currentSlot;
  if (PasserSystem::TrafficObject const* o = passers->currentSlider()) {
    // Travel runs against (sin, cos) of the heading, hence the half turn. A direction of (0, 0, 1)
    // gives heading 180, whose cosine of -1 makes a positive speed raise z.
    heading = std::atan2(o->direction[0], o->direction[2]) / kRad + 180.0f;
    yawRate = 0.0f;
    velocity = {0.0f, 0.0f};
    speed = 0.0f;
    thrust = 0.0f;
    turnFactor = 0.0f;
    bank = 0.0f;
    input = 0;
    passers->exitPosition = o->body;
    position = o->body;
  }
  crashTimer = 0;
  driving = 1;
  passers->toggleFullDetail();
  bounceTimer = 0;
  passers->setPlayerSliderFlag(true);
  return true;
}

void SliderDrive::update(float dt) {
  Perso* player = host->playerPerso();
  if (player == nullptr) return;
  int const current = passers->currentSlot;
  if (drivenSlot != -1 && current != -1) passers->bindCurrentSliderToArea(host->currentAreaCode());
  if (drivenSlot == current && host->getCameraMode() != 8) {
    sendCamera(8, PasserSystem::kSliderTargetBase + drivenSlot, 0.0f, false);
  }
  if (paused == 0) {
    if (player->controlMode == Perso::kModeSlider) {
      drivenSlot = current;
      passers->bindCurrentSliderToArea(host->areaCodeOf(*player));
      passers->setCurrentMode(3);
      if (PasserSystem::TrafficObject const* o = passers->currentSlider()) host->setPlayerTransform(o->rotation.data());
      sendCamera(8, PasserSystem::kSliderTargetBase + drivenSlot, 0.0f, false);
    }
    input = inputMask ? inputMask() : 0u;
    // Order matters: steer() moves the position, hover() corrects it, and only then is it copied
    // out. If steer() parks, paused is set and placeSliderAndPlayer() returns at once, so what
    // park() placed stands.
    steer(dt / 2.0f);
    hover(dt / 2.0f);
    placeSliderAndPlayer();
  }
  if (crashTimer > 0) --crashTimer;

  Ground g;
  ground(player->position[0], player->position[1], player->position[2], g);
  // The player's y is shifted for the zone update only and put back after it, while the angle set
  // in between stays.
  float const lowered = g.height - 1.0f;
  player->position[1] += lowered;
  float turned = -heading;
  if (speed < 0.0f) turned -= 180.0f;
  if (turned < 0.0f) turned += 360.0f;
  player->angles[1] = turned;
  if (updateCharacterZones) updateCharacterZones(*player);
  player->position[1] -= lowered;
  if (updateFloorHeight) updateFloorHeight(*player);
}

// The step h scales bank, the turn from the keys and the move, but thrust and drag are added once
// per call, so acceleration depends on how often this runs.
void SliderDrive::steer(float h) {
  if ((input & kPark) != 0 && std::fabs(speed) < 10.0f) {
    speed = 0.0f;
    park();
    return;
  }
  bool const forward = (input & kForward) != 0;
  bool const backward = (input & kBackward) != 0;
  // Thrust against the motion is twice as strong as thrust along it. With both keys held, the one
  // that matches the present motion wins, and standing still counts as forward.
  if ((!forward && !backward) || crashTimer > 79) {
    thrust = 0.0f;
  } else if (speed >= 0.0f) {
    thrust = forward ? 1.845f : -3.69f;
  } else {
    thrust = backward ? -1.845f : 3.69f;
  }
  if (bounceTimer != 0) thrust = 0.0f;

  // reverse marks braking and stays set while a key is held, even at standstill. At speed 2 with
  // backward held, the next speed would be about -1.7 and is set to 0 below. With grip it stays 0
  // until the keys are released, and only then can the slider back away.
  if (!forward && !backward) {
    reverse = 0;
  } else if (forward && (speed < 0.0f || reverse != 0)) {
    reverse = 1;
  } else if (backward && (speed > 0.0f || reverse != 0)) {
    reverse = -1;
  } else {
    reverse = 0;
  }

  float t = 0.0f;
  if ((input & (kTurnLeft | kTurnRight)) != 0) t = (input & kTurnLeft) != 0 ? -5.0f : 5.0f;
  float const b = h * 1.75f;
  // bank leans one way from 0 to 11 and the other way from 360 down to 349, so each half levels
  // toward its own end.
  auto level = [&] {
    if (bank == 0.0f) return;
    if (bank >= 180.0f) {
      bank += b;
      if (bank >= 360.0f) bank = 0.0f;
    } else {
      bank -= b;
      if (bank <= 0.0f) bank = 0.0f;
    }
  };
  if (t == 0.0f || speed == 0.0f) {
    level();
  } else if (t < 0.0f) {
    // A lean to the other side is taken back three times as fast. With b = 0.5, a bank of 1 goes
    // to -0.5 and wraps to 359.5.
    bank -= bank < 180.0f ? 3.0f * b : b;
    if (bank < 0.0f) bank += 360.0f;
    if (bank > 180.0f && bank < 349.0f) bank = 349.0f;
  } else {
    bank += bank > 180.0f ? 3.0f * b : b;
    if (bank > 360.0f) bank -= 360.0f;
    if (bank > 11.0f && bank < 180.0f) bank = 11.0f;
  }
  if (t != 0.0f) heading = wrap360(heading + (speed < 0.0f ? -t : t) * h);
  turnFactor = speed * t / 42.0f;

  float const hr = heading * kRad;
  float const sh = std::sin(hr);
  float const ch = std::cos(hr);
  bool skid = false;
  if (speed != 0.0f) {
    float const angle = velocity[1] == 0.0f ? (velocity[0] >= 0.0f ? 90.0f : -90.0f)
                                            : std::atan2(velocity[0], velocity[1]) / kRad;
    float d = std::fabs(wrap180(angle - heading)) * kRad;
    // Skidding means that velocity is between about 37 and 170 degrees off the heading. Nearer to
    // a half turn it counts as driving backwards.
    skid = d > 0.6457718f && d < 2.96705961f;
  }

  bool drifted = false;
  if (thrust == 0.0f && skid && speed > 0.0f) {
    turnFactor = 0.0f;
    if (speed < 16.0f) {
      skid = false;
    } else {
      // Coasting in a skid turns the velocity a fifth of the way to the heading, then scales it
      // back to the last speed, so the turn itself costs no speed.
      float const s = lastSpeed;
      Vec2 v{velocity[0] + 0.2f * (sh * s - velocity[0]), velocity[1] + 0.2f * (ch * s - velocity[1])};
      float const l = length2(v[0], v[1]);
      if (l > 0.0f) velocity = {v[0] * s / l, v[1] * s / l};
      speed = length2(velocity[0], velocity[1]);
      drifted = true;
    }
  }
  if (!drifted) {
    // With grip, velocity is rebuilt from speed along the heading; otherwise it keeps its own
    // direction. A turn of 5 reaches 0.769 at a speed of about 6.46, so faster turns slide.
    if (std::fabs(turnFactor) <= 0.769f && !skid && bounceTimer == 0) {
      lastSpeed = speed;
      // Drag balances the forward thrust of 1.845 at a speed of about 39.2, which is the top speed
      // with grip.
      float const drag = speed * speed * 0.1538f / 128.0f;
      thrust -= speed >= 0.0f ? drag : -drag;
      float next = thrust + speed;
      // Without keys, a speed under about 2.8 drops to 0. A running crashTimer holds off both
      // stops, so the speed left by a hit is not cut short.
      if ((next * speed <= 8.0f && !forward && !backward && crashTimer == 0) ||
          (reverse != 0 && next * speed <= 0.0f && crashTimer == 0)) {
        next = 0.0f;
      }
      speed = next;
      velocity = {sh * next, ch * next};
    } else {
      lastSpeed = speed;
      for (int c = 0; c < 2; ++c) {
        float& v = velocity[static_cast<std::size_t>(c)];
        float const drag = v * v * 0.3076f / 256.0f;
        v = v + (c == 0 ? sh : ch) * thrust - (v >= 0.0f ? drag : -drag);
      }
      if (thrust * speed > 0.0f) {
        // Under power the heading turns further away from the velocity. Heading 30 with a velocity
        // at 10 degrees and of length 32 gives 32 * sin(20) / 16, about 0.68 degrees.
        heading += (velocity[1] * sh - velocity[0] * ch) / 16.0f;
      } else if (thrust * speed < 0.0f) {
        heading += -2.0f * t * h;
      }
      speed = length2(velocity[0], velocity[1]);
      if (ch * velocity[1] + sh * velocity[0] < 0.0f) speed = -speed;
    }
  }

  if (bank < 0.0f || bank >= 360.0f) bank = 0.0f;
  position[0] -= velocity[0] * h;
  position[2] -= velocity[1] * h;
  if (heading >= 360.0f) heading -= 360.0f;
  if (heading <= -360.0f) heading += 360.0f;
}

// The traffic test comes before the countdown, so a bounceTimer of 8 holds it back for eight
// calls, and steer() gives no thrust for as long.
void SliderDrive::hover(float h) {
  collideWithTraffic();
  if (bounceTimer > 0) --bounceTimer;
  Ground g;
  if (ground(position[0], position[1], position[2], g)) {
    keepOnLane();
    if (g.surface.starts_with("O")) {
      if (int const n = findOncomingPasser()) {
        pushFromPasser(n);
        Vec2 const old = velocity;
        velocity = {velocity[0] * 0.75f, velocity[1] * 0.75f};
        speed *= 0.75f;
        // steer() already moved by the full velocity, so a quarter of that step is given back to
        // match the reduced speed.
        position[0] += h * old[0] * 0.25f;
        position[2] += h * old[1] * 0.25f;
      }
    }
    // The slider settles where g.height equals kHover. Standing, it is set there with a swing of
    // about 1.92 to each side; moving, it closes a third of the gap per unit of step.
    float const gap = g.height - kHover;
    if (speed == 0.0f) {
      bobPhase += h * 8.43f;
      if (bobPhase >= 360.0f) bobPhase -= 360.0f;
      position[1] += gap - std::sin(bobPhase * kRad) * kHover / 16.0f;
    } else {
      position[1] += gap * h / 3.0f;
    }
    collideWithWalls();
    return;
  }
  keepOnLane();
  Ground above;
  if (ground(position[0], position[1] - 39.0f, position[2], above)) position[1] -= 39.0f;
  collideWithWalls();
}

// Missing ground is reported through hit and does not count as off the lane.
bool SliderDrive::isOffLane(Vec2 const& point, Vec2 const& reaction, bool& hit) {
  Ground g;
  hit = ground(point[0] + reaction[0], position[1] - 20.0f, point[1] + reaction[1], g);
  return hit && !isLane(g.surface);
}

Vec2 SliderDrive::findLaneEdge(Vec2 const& from, Vec2 const& to) {
  Vec2 p{(from[0] + to[0]) / 2.0f, (from[1] + to[1]) / 2.0f};
  Vec2 step{(to[0] - from[0]) / 2.0f, (to[1] - from[1]) / 2.0f};
  for (int i = 0; i < 4; ++i) {
    step = {step[0] / 2.0f, step[1] / 2.0f};
    Ground g;
    if (ground(p[0], position[1] - 39.370079f, p[1], g) && isLane(g.surface)) step = {-step[0], -step[1]};
    p = {p[0] + step[0], p[1] + step[1]};
  }
  return p;
}

void SliderDrive::keepOnLane() {
  Vec2 reaction{0.0f, 0.0f};
  float const fast = std::fabs(speed);
  // Travel runs against velocity, so the probes look ahead by one velocity above 18 and by two
  // above 32.
  if (fast > 32.0f) {
    reaction = {-2.0f * velocity[0], -2.0f * velocity[1]};
  } else if (fast > 18.0f) {
    reaction = {-velocity[0], -velocity[1]};
  }
  float const hr = heading * kRad;
  float const s = std::sin(hr) * kProbe;
  float const c = std::cos(hr) * kProbe;
  float const x = position[0];
  float const z = position[2];
  // The probes are the corners of a square turned with the heading. At a positive speed a2 and b2
  // lead, and a and b trail.
  Vec2 const a{x + c + s, z + c - s};
  Vec2 const a2{a[0] - 2.0f * s, a[1] - 2.0f * c};
  Vec2 const b{x + s - c, z + c + s};
  Vec2 const b2{b[0] - 2.0f * s, b[1] - 2.0f * c};
  std::array<Vec2, 4> const probes{a, a2, b, b2};
  std::array<bool, 4> off{};
  Vec2 edgeA{};
  for (std::size_t i = 0; i < 4; ++i) {
    bool hit = false;
    off[i] = isOffLane(probes[i], reaction, hit);
    // Missing ground under one probe hands over to the wall test before push, velocity or heading
    // has been changed here.
    if (!hit) {
      collideWithWalls();
      return;
    }
    if (i == 1 && off[0] != off[1]) edgeA = off[0] ? findLaneEdge(a, a2) : findLaneEdge(a2, a);
  }

  // Back on the lane, what is left of the push and the turn still acts but fades: a push of 8
  // becomes 7, then 6.125.
  if (!off[0] && !off[1] && !off[2] && !off[3]) {
    push = {push[0] * 0.875f, push[1] * 0.875f};
    yawRate *= 15.0f / 16.0f;
    heading += yawRate;
    position[0] += push[0];
    position[2] += push[1];
    return;
  }
  // Adding velocity moves backwards, here by the two velocities that fast probes look ahead. No
  // edge lies between the probes, so the normal of the last edge is used.
  if (off[0] && off[1] && off[2] && off[3]) {
    position[0] += 2.0f * velocity[0];
    position[2] += 2.0f * velocity[1];
    push = {edgeNormal[0] * fast * 0.25f, edgeNormal[1] * fast * 0.25f};
    speed *= 0.25f;
    bounceTimer = 8;
    velocity = push;
    return;
  }

  Ground g;
  bool const reactionOff = !ground(x + reaction[0], position[1] - 20.0f, z + reaction[1], g) || !isLane(g.surface);
  bounceTimer = 8;
  struct Pair {
    std::size_t first;
    std::size_t second;
  };
  // These are the sides of the square. A mix of corners on and off the lane changes at least twice
  // on the way around, so two edges are always found here.
  Pair const pairs[4] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
  std::array<Vec2, 2> edge{};
  int found = 0;
  for (Pair const& pair : pairs) {
    if (found == 2) break;
    if (off[pair.first] == off[pair.second]) continue;
    if (pair.first == 0 && pair.second == 1) {
      edge[static_cast<std::size_t>(found++)] = edgeA;
      continue;
    }
    // findLaneEdge() is given the off-lane point first and the lane point second.
    Vec2 const& offProbe = off[pair.first] ? probes[pair.first] : probes[pair.second];
    Vec2 const& onProbe = off[pair.first] ? probes[pair.second] : probes[pair.first];
    edge[static_cast<std::size_t>(found++)] = findLaneEdge(offProbe, onProbe);
  }
  Vec2 const d{edge[1][0] - edge[0][0], edge[1][1] - edge[0][1]};
  float const dl = length2(d[0], d[1]);
  // Coinciding edge points give no direction: the last edge's normal holds.
  Vec2 normal = edgeNormal;
  Vec2 unit{0.0f, 0.0f};
  if (found == 2 && dl > 0.0f) {
    unit = {d[0] / dl, d[1] / dl};
    // The normal is made to point to the side of the edge where the slider's centre lies.
    normal = {-unit[1], unit[0]};
    if (normal[0] * (x - edge[0][0]) + normal[1] * (z - edge[0][1]) < 0.0f) normal = {-normal[0], -normal[1]};
  }
  // If the centre would leave the lane too, one velocity is undone and a new one set along the
  // normal. Its factor is negative because position loses velocity.
  if (reactionOff) {
    position[0] += velocity[0];
    position[2] += velocity[1];
    float const k = fast >= 30.0f ? -10.0f : -5.0f;
    velocity = {normal[0] * k, normal[1] * k};
    push = {0.0f, 0.0f};
  } else {
    velocity = {velocity[0] - normal[0], velocity[1] - normal[1]};
  }
  push = {push[0] + normal[0] * 2.5f, push[1] + normal[1] * 2.5f};
  edgeNormal = normal;
  position[0] += push[0];
  position[2] += push[1];

  if (found == 2 && dl > 0.0f) {
    float edgeAngle = unit[1] == 0.0f ? (unit[0] >= 0.0f ? 90.0f : 270.0f) : std::atan(unit[0] / unit[1]) / kRad;
    float const signedHeading = wrap180(heading);
    // Of the edge's two directions, the one nearer the heading is wanted: edge 80 and heading -30
    // differ by 110, so the edge becomes -100 and the difference -70.
    if (std::fabs(edgeAngle - signedHeading) > 90.0f) edgeAngle += edgeAngle <= 0.0f ? 180.0f : -180.0f;
    // Where only the trailing corner of a side is off, the slider already points back to the lane,
    // and its turn is left alone. Backing swaps the two ends.
    bool const update = speed >= 0.0f ? !((off[0] && !off[1]) || (off[2] && !off[3]))
                                      : !((off[1] && !off[0]) || (off[3] && !off[2]));
    if (update) {
      // The difference is not brought back into a half turn: where the
      // edge's angle, turned by 180 above, still lies 180 or more from the
      // heading, the edge does not turn the slider.
      float const difference = edgeAngle - signedHeading;
      // The factors are about 1/48 and 1/35, so a difference of 20 at speed 35 adds about 0.42
      // degrees.
      if (std::fabs(difference) < 180.0f && speed >= 0.0f) yawRate += difference * 0.0208333f * speed * 0.0285714f;
      yawRate = std::clamp(yawRate, -2.5f, 2.5f);
    }
  }
  heading = wrap360(heading + yawRate);
  crashTimer = 0;
}

// The box is turned by the slider's stored rotation, which placeSliderAndPlayer() writes at the
// end of a step, so it does not yet show a heading changed in this one.
void SliderDrive::collideWithWalls() {
  std::array<float, 9> rotation{};
  if (!currentSliderRotation || !currentSliderRotation(rotation)) return;
  Vec3 const ax{rotation[0], rotation[1], rotation[2]};
  Vec3 const az{rotation[6], rotation[7], rotation[8]};
  auto corner = [&](float fx, float fz) {
    return Vec3{position[0] + fx * kBox * ax[0] + fz * kBox * az[0], position[1],
                position[2] + fx * kBox * ax[2] + fz * kBox * az[2]};
  };
  std::array<Vec3, 4> const cs{corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
  std::array<bool, 4> side{};
  std::array<Vec3, 4> hits{};
  for (std::size_t i = 0; i < 4; ++i) {
    Vec3 const& from = cs[i];
    Vec3 const& to = cs[(i + 1) % 4];
    Vec3 hit{};
    if (raycastScene && raycastScene(from, to, hit)) {
      side[i] = true;
      hits[i] = hit;
    }
    if (raycastScene && raycastScene(to, from, hit)) {
      side[i] = true;
      hits[i] = hit;
    }
  }
  auto plus = [](Vec3 const& p, Vec3 const& a, Vec3 const& b) {
    return Vec3{p[0] + a[0] - b[0], p[1] + a[1] - b[1], p[2] + a[2] - b[2]};
  };
  auto dist = [](Vec3 const& a, Vec3 const& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  };
  // p and q span the wall line, and k is the number, counted from 1, of the corner taken to be
  // behind it.
  Vec3 p{};
  Vec3 q{};
  int k = 0;
  int const count = side[0] + side[1] + side[2] + side[3];
  if (count == 0) return;
  if (count == 1) {
    // One hit gives no direction, so the wall is taken as parallel to the side that was hit.
    for (int i = 0; i < 4; ++i) {
      if (!side[static_cast<std::size_t>(i)]) continue;
      p = hits[static_cast<std::size_t>(i)];
      q = plus(p, cs[static_cast<std::size_t>((i + 1) % 4)], cs[static_cast<std::size_t>(i)]);
      k = i + 1;
    }
  } else if (side[0] && side[1]) {
    p = hits[1], q = hits[0], k = 2;
  } else if (side[1] && side[2]) {
    p = hits[1], q = hits[2], k = 3;
  } else if (side[2] && side[3]) {
    p = hits[2], q = hits[3], k = 4;
  } else if (side[3] && side[0]) {
    p = hits[3], q = hits[0], k = 1;
  } else if (side[0] && side[2]) {
    // Opposite hits cut the box across. A side is 120 long, so a hit more than 60 from the first
    // corner lies nearer the second, and that one is used.
    p = hits[2], q = hits[0], k = dist(hits[0], cs[0]) > kBox ? 2 : 1;
  } else if (side[1] && side[3]) {
    p = hits[1], q = hits[3], k = dist(hits[3], cs[0]) > kBox ? 3 : 2;
  }

  std::array<bool, 4> grounded{};
  for (std::size_t j = 0; j < 4; ++j) {
    Ground g;
    grounded[j] = ground(cs[j][0], position[1] - 39.37008f, cs[j][2], g);
  }
  int used = -1;
  for (int j = 0; j < 4; ++j) {
    if (!grounded[static_cast<std::size_t>(j)] || j + 1 == k) {
      used = j;
      break;
    }
  }
  if (used < 0) return;
  // speed and ul are divisors below, so neither may be 0.
  if (speed == 0.0f) speed = 0.01f;
  Vec2 u{q[0] - p[0], q[2] - p[2]};
  float ul = length2(u[0], u[1]);
  if (ul == 0.0f) ul = 0.01f;
  u = {u[0] / ul, u[1] / ul};
  Vec3 const& c = cs[static_cast<std::size_t>(used)];
  float const along = (c[0] - p[0]) * u[0] + (c[2] - p[2]) * u[1];
  // The chosen corner is brought half the way to the wall line: a corner 10 off shifts the slider
  // by 5.
  position[0] += (p[0] + along * u[0] - c[0]) / 2.0f;
  position[2] += (p[2] + along * u[1] - c[2]) / 2.0f;
  // Each of the two turns is tested on its own: with one whole side off the
  // ground both hold, the heading stays and the turn left in the rate is +2.
  if ((!grounded[0] && grounded[1]) || (!grounded[2] && grounded[3])) {
    heading -= 2.0f;
    yawRate = -2.0f;
  }
  if ((grounded[0] && !grounded[1]) || (grounded[2] && !grounded[3])) {
    heading += 2.0f;
    yawRate = 2.0f;
  }
  heading = wrap360(heading);
  float const fast = std::fabs(speed);
  // The two minus signs cancel, leaving 95% of the velocity along the wall and none across it.
  // Velocity (30, 40) at speed 50 with u = (1, 0) becomes (28.5, 0).
  float const along2 = (-velocity[0] / fast) * u[0] + (-velocity[1] / fast) * u[1];
  velocity = {-0.95f * along2 * fast * u[0], -0.95f * along2 * fast * u[1]};
}

void SliderDrive::collideWithTraffic() {
  if (drivenSlot < 0 || bounceTimer != 0 || !slotBody) return;
  Body body;
  int hit = -1;
  for (int i = 0; i < PasserSystem::kSlotCount; ++i) {
    if (i == drivenSlot || !slotBody(i, body)) continue;
    float const dx = position[0] - body.position[0];
    float const dz = position[2] - body.position[2];
    float const reach = 1.5f * body.radius;
    if (std::fabs(dx) < reach && std::fabs(dz) < reach && std::sqrt(dx * dx + 2.0f * dz * dz) < reach) {
      hit = i;
      break;
    }
  }
  if (hit < 0) return;
  hitSlot = hit;
  // A standing vehicle counts as moving at 7, and the same value goes back through setSlotSpeed()
  // at the end, as 1792.
  float const e = body.speed != 0.0f ? body.speed / 256.0f : 7.0f;
  float const u = 1.5f * body.radius;
  float const v = 0.75f * body.radius;
  float const m = position[0] - body.position[0];
  float const o = position[2] - body.position[2];
  float const l = length2(m, o);
  // The drive point on the vehicle's body: no direction to push along.
  if (l == 0.0f) return;
  float const hr = heading * kRad;
  float const eh = (-m * std::sin(hr) - o * std::cos(hr)) / l;
  float const g = (o * body.direction[2] + m * body.direction[0]) / l;
  // The reach grows as either vehicle points along the line between them. For radius 40, u is 60
  // and v is 30: both side on gives sqrt(1800), about 42, and both end on sqrt(7200), about 85.
  float const reach = (g * g + eh * eh) * (u * u - v * v) + 2.0f * v * v;
  if (l * l > reach) return;
  float const r = std::sqrt(reach);
  Vec2 const contact{body.position[0] + r * m / l, body.position[2] + r * o / l};
  Ground ground;
  if (!this->ground(contact[0], position[1], contact[1], ground) || !isLane(ground.surface)) return;
  position[0] = contact[0];
  position[2] = contact[1];
  Vec2 const n{m / l, o / l};
  // Velocity loses two thirds of the relative speed along the line between the two. Since position
  // loses velocity, this drives the slider away from the vehicle.
  float const relative = length2(-e * body.direction[0] - velocity[0], -e * body.direction[2] - velocity[1]);
  velocity = {velocity[0] - relative * n[0] * 0.6666667f, velocity[1] - relative * n[1] * 0.6666667f};
  speed = length2(velocity[0], velocity[1]);
  if (std::cos(hr) * velocity[1] + std::sin(hr) * velocity[0] < 0.0f) speed = -speed;
  crashTimer = 40;
  if (setSlotSpeed) setSlotSpeed(hit, e * 256.0f);
}

int SliderDrive::findOncomingPasser() {
  if (!passerBody) return 0;
  for (int i = 0; i < PasserSystem::kPasserCount; ++i) {
    Body body;
    // The first passer without a body ends the search, so those after it are not looked at.
    if (!passerBody(i, body)) break;
    float const dx = body.position[0] - position[0];
    float const dy = body.position[1] - position[1];
    float const dz = body.position[2] - position[2];
    float const d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d >= 300.0f) continue;
    float g = velocity[1] * dz + velocity[0] * dx;
    if (d != 0.0f) g /= d;
    if (speed != 0.0f) g /= std::fabs(speed);
    // g is the cosine between velocity and the way to the passer. Velocity points backwards, so -g
    // above 0.5 means less than 60 degrees off the direction of travel.
    if (-g <= 0.5f) continue;
    Ground under;
    if (ground(body.position[0], body.position[1], body.position[2], under) && under.surface.starts_with("O")) {
      return i + 1;
    }
  }
  return 0;
}

void SliderDrive::pushFromPasser(int n) {
  if (n == 0 || !passerBody) return;
  Body body;
  if (!passerBody(n - 1, body)) return;
  float const r = 2.0f * (currentSliderRadius ? currentSliderRadius() : 0.0f);
  float const dx = position[0] - body.position[0];
  float const dz = position[2] - body.position[2];
  float const h = length2(dx, dz);
  if (h == 0.0f) return;
  float const t = -dx / h * r;
  float const w = dz / h * r;
  // With a direction of length 1, this equals the squared distance from the slider to the point h
  // ahead of the passer, less r squared. The push goes across the joining line: dx = 0 and dz =
  // 100 give t = 0 and w = r, so x moves by r / 15.
  float const side = ((dz - t) - body.direction[2] * h) * ((dz + t) - body.direction[2] * h) +
                     ((dx - w) - body.direction[0] * h) * ((dx + w) - body.direction[0] * h);
  if (side <= 0.0f) {
    position[0] += w / 15.0f;
    position[2] += t / 15.0f;
  }
}

void SliderDrive::placeSliderAndPlayer() {
  Perso* player = host->playerPerso();
  PasserSystem::TrafficObject* o = passers->currentSlider();
  if (player == nullptr || o == nullptr || paused != 0) return;
  Vec3 const old = player->position;
  player->position[0] = position[0];
  player->position[2] = position[2];
  o->body = {position[0], position[1] + kBodyBelow, position[2]};
  o->drawPosition = position;
  float roll = 360.0f - bank;
  if (roll > 360.0f) roll -= 360.0f;
  o->rotation = math::eulerToMatrixZyx(0.0f, -heading * kRad, -roll * kRad);
  // Roll is left out, so direction depends on the heading alone. Its length is about 196.85, not
  // 1.
  o->direction = math::vectorTimesMatrix({0.0f, 0.0f, -196.85039f}, math::eulerToMatrix(0.0f, -heading * kRad, 0.0f));
  player->position[1] = position[1] + 10.0f;
  player->lastValidPosition = player->position;
  player->floorHeight = Perso::kNoFloor;
  host->setPlayerPosition(
      {player->position[0] - old[0], player->position[1] - old[1], player->position[2] - old[2]});
}

void SliderDrive::park() {
  Ground g;
  ground(position[0], position[1], position[2], g);
  Perso* player = host->playerPerso();
  if (player != nullptr) player->controlMode = savedPlayerMode;
  // With a player present this mode is only passed through, as 7 is set at the end.
  passers->setCurrentMode(savedSlotMode);
  position[1] += g.height;
  driving = 0;
  paused = 1;
  if (PasserSystem::TrafficObject* o = passers->currentSlider()) o->body = position;
  if (player == nullptr) return;
  Vec3 const old = player->position;
  player->position[1] = position[1] - kBodyBelow;
  player->lastValidPosition = player->position;
  player->floorHeight = Perso::kNoFloor;
  host->setPlayerPosition(
      {player->position[0] - old[0], player->position[1] - old[1], player->position[2] - old[2]});
  // Pairs with the toggle in board(), so the two must stay matched.
  passers->toggleFullDetail();
  passers->AttachCameraToObject(*player);
  passers->setCurrentMode(7);
  sendCamera(17, host->playerIndex(), 60.0f, true);
}

}  // namespace zalvern::game
