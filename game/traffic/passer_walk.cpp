// The passers on their paths: the walk by the root motion of the walk
// animation behind the lead point, overtaking a slower passer, the spots
// (walk there, enter, repeat the main animation, leave), the bumps by the
// player and the player's interaction with a passer at a spot.

#include <cmath>

#include "game/characters/node_pose.h"
#include "game/characters/perso.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/travel_geometry.h"

namespace zalvern::game {

namespace {

constexpr float kTouchTicks = 90.0f;
constexpr float kOvertakeReach = 39.0f;
// Both distances are scaled by 256 in regulateLeadSpeed, to 4992 and 14976. Nearer than the first
// the lead doubles its speed; beyond the second it stops and lets the passer catch up.
constexpr float kPasserBands[2] = {19.5f, 58.5f};
constexpr float kPickReach = 117.0f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// The first animation of the class with that name and kind, null without.
formats::AniAnimation const* namedAnimation(formats::AniClass const* cls, std::string const& name, uint32_t kind) {
  if (cls == nullptr) return nullptr;
  for (formats::AniAnimation const& a : cls->animations) {
    if (a.kind == kind && a.name == name) return &a;
  }
  return nullptr;
}

}  // namespace

formats::AniClass const* PasserSystem::passerClassOf(Passer const& p) const {
  return passerAnimations ? passerAnimations->findClass(static_cast<uint32_t>(p.passerClass)) : nullptr;
}

// Needs a non-null animation. Frames count from 1, so both clocks restart there. An animation
// without a bank leaves the previous bank and frame count in force.
void PasserSystem::startAnimation(Passer& p, TrafficObject& o, formats::AniAnimation const* animation) {
  p.animation = animation;
  p.frame = 1.0f;
  if (animation->bank) {
    p.frameCount = static_cast<float>(animation->bank->frameCount);
    o.animBank = animation->bank.get();
  }
  o.animTime = 1.0f;
  p.rootY = 0.0f;
}

// Returns the root motion of this step in delta, and false when the animation wrapped. With 30
// frames, frame 29.5 and an advance of 1, t is 30.5 and becomes 1.5; delta then covers 0 to 1.5,
// and rootY restarts so that one cycle's height does not carry into the next.
bool PasserSystem::advanceFrames(Passer& p, TrafficObject& o, Vec3& delta) {
  float t = p.frame + dt * p.speedFactor;
  float from = p.frame;
  bool const inCycle = t < p.frameCount;
  if (!inCycle) {
    o.drawPosition = {o.body[0], o.body[1] - p.heightOffset, o.body[2]};
    p.rootY = 0.0f;
    t = t + 1.0f - p.frameCount;
    from = 0.0f;
  }
  o.animTime = t;
  formats::AnimBank::Track const* track = firstMovingTrack(o.animBank);
  delta = track != nullptr ? integrateRootMotion(track, &o.rotation, from, t) : Vec3{};
  p.frame = t;
  return inCycle;
}

bool PasserSystem::advanceSpotAnimation(Passer& p, TrafficObject& o, Vec3& delta) {
  traceAt(0x4561B0);
  return advanceFrames(p, o, delta);
}

void PasserSystem::stepPasser(int index) {
  Passer& p = passers[static_cast<std::size_t>(index)];
  if (p.object < 0) return;
  TrafficObject& o = objects[static_cast<std::size_t>(p.object)];
  if ((o.flags & kPlaced) == 0) return;
  float const before = p.frame;
  // While a touched passer is recorded, further touches neither restart the timer nor replace it.
  if (touchedPasser == -1 && bodies->wasTouched(o.bodyIndex)) {
    touchedPasserTimer = kTouchTicks;
    touchedPasser = index;
    if (addZoneToScene) addZoneToScene(p.passerClass == 1 ? 15 : 16);
  }
  // A step without time (the game stands under the pause menu) moves no
  // passer: none settles between walking and standing, leaves its spot or
  // picks an animation, so none draws from the game's random stream, until
  // time runs again.
  if (dt > 0.0f) {
    if ((o.flags & kAtSpot) != 0) {
      // The lead runs on while the passer is at its spot, but only to the end of its segment,
      // where advanceOnPath holds it until the flag is cleared.
      advanceOnPath(o);
      spotPasser(p);
    } else {
      walkPasser(p);
    }
  }
  syncBody(o);
  updateShadow(p, o);
  // A frame below the earlier one means the animation wrapped or was replaced, so the span for the
  // sounds starts at 1 rather than at a frame of the old cycle.
  if (playAnimationSounds) playAnimationSounds(p.animation, p.frame < before ? 1.0f : before, p.frame, o.body);
}

void PasserSystem::walkPasser(Passer& p) {
  traceAt(0x455830);
  TrafficObject& o = objects[static_cast<std::size_t>(p.object)];
  // advanceOnPath can return at a dead end without writing ahead; the reset keeps an object from
  // an earlier step out of the overtaking below.
  o.ahead = -1;
  advanceOnPath(o);

  if (o.ahead >= 0) {
    TrafficObject& a = objects[static_cast<std::size_t>(o.ahead)];
    bool const sameKind = ((a.flags ^ o.flags) & kOnLink) == 0;
    if (a.baseSpeed < o.baseSpeed && (a.flags & kBlocked) == 0 && sameKind &&
        ((o.flags & kOnLink) != 0 || a.target == o.target)) {
      o.flags &= ~kBlocked;
      float const dx = a.body[0] - o.body[0];
      float const dz = a.body[2] - o.body[2];
      float const d = std::hypot(dx, dz);
      if (d <= kOvertakeReach) {
        // The passer takes the slower one's place in the list, and steps
        // round it.
        nodes[static_cast<std::size_t>(o.node)].object = o.ahead;
        // The nodes stay linked where they are and only exchange objects. The node indices have to
        // be swapped with them, or a later removal would unlink the other passer.
        nodes[static_cast<std::size_t>(a.node)].object = static_cast<int32_t>(&o - objects.data());
        std::swap(o.node, a.node);
        float const unit = d > 0.0f ? d : 1.0f;
        float const r = o.radius + a.radius;
        // The way round leads past the slower passer by the sum of the radii, both onward and
        // sideways. With dx 0, dz 30 and r 20 it is (-20, 50), about 53.9 long.
        p.sideStep = {dx + (dx / unit - dz / unit) * r, dz + (dz / unit + dx / unit) * r};
        p.sideStepLeft = std::hypot(p.sideStep[0], p.sideStep[1]);
        o.flags |= kSideStepping;
      }
    }
  }

  // stepPasser calls this method only with the flag clear, so here advanceOnPath has just offered
  // a spot; chooseSpot claims it or clears the flag again.
  if ((o.flags & kAtSpot) != 0) chooseSpot(p, o);

  Vec3 d;
  advanceFrames(p, o, d);
  float const x = o.body[0] + d[0];
  float const z = o.body[2] + d[2];
  p.rootY += d[1];
  Vec3 const toLead{o.lead[0] - x, 0.0f, o.lead[2] - z};
  float leadDistance = std::sqrt(toLead[0] * toLead[0] + (o.lead[1] - o.body[1]) * (o.lead[1] - o.body[1]) +
                                 toLead[2] * toLead[2]);
  if (leadDistance == 0.0f) leadDistance = 1.0f;
  float const s = std::hypot(d[0], d[2]);

  bool stand = false;
  // During a side step the regulator is skipped, so the lead keeps its last speed and the passer
  // cannot be told to stand.
  if ((o.flags & kSideStepping) == 0) {
    stand = regulateLeadSpeed(o, toLead, leadDistance, kPasserBands) == 0;
  } else {
    p.sideStepLeft -= s;
    if (p.sideStepLeft <= 0.0f) o.flags &= ~kSideStepping;
    traceAt(0x453330);
    o.rotation = travelMatrix(p.sideStep[0], 0.0f, p.sideStep[1], leadDistance);
  }

  // Animations change only at the transition, so they do not restart each step. The flag changes
  // even when no fitting animation is found; the old one then plays on.
  if (stand != ((o.flags & kStanding) != 0)) {
    formats::AniAnimation const* next = pickAnimationVariant(passerClassOf(p), stand ? kStandKind : kWalkKind);
    traceAt(0x455E20);
    if (next != nullptr) startAnimation(p, o, next);
    if (stand) {
      o.flags |= kStanding;
    } else {
      o.flags &= ~kStanding;
    }
  }

  o.body[0] = x;
  o.body[2] = z;
  // The body closes the same share of the height gap as of the distance: with the lead 4 higher,
  // 20 away and a step of 2, it rises 0.4.
  o.body[1] += (o.lead[1] - o.body[1]) * s / leadDistance;
  o.drawPosition = {x, o.body[1] + p.rootY - p.heightOffset, z};
}

// Claims a slot, free when its animation is null, and the spot itself. Without a free slot or the
// spot's main animation in the class, the flag is withdrawn and the passer walks on.
void PasserSystem::chooseSpot(Passer& p, TrafficObject& o) {
  SpotState* state = nullptr;
  for (SpotState& s : spotStates) {
    if (s.animation == nullptr) {
      state = &s;
      break;
    }
  }
  formats::OptGraph::Spot const& spot = graph->spots[static_cast<std::size_t>(o.spot)];
  formats::AniClass const* cls = passerClassOf(p);
  formats::AniAnimation const* main =
      cls != nullptr ? cls->findAnimation(static_cast<uint32_t>(static_cast<uint16_t>(spot.animationId))) : nullptr;
  if (state == nullptr || main == nullptr) {
    o.flags &= ~kAtSpot;
    o.spotState = -1;
    return;
  }
  state->animation = main;
  state->enterAnimation = namedAnimation(cls, main->name, kSpotEnterKind);
  state->leaveAnimation = namedAnimation(cls, main->name, kSpotLeaveKind);
  state->active = 1;
  state->spot = o.spot;
  state->position = {o.from[0] + spot.offset[0], o.from[1] + spot.offset[1], o.from[2] + spot.offset[2]};
  state->angle = spot.angle;
  state->animationId = spot.animationId;
  state->waitCount = spot.waitCount;
  state->phase = 0;
  // Zero marks the spot as taken, so advanceOnPath stops offering it; advanceSpotState writes the
  // animation id back on leaving.
  spotFree[static_cast<std::size_t>(o.spot)] = 0;
  o.spotState = static_cast<int32_t>(state - spotStates.data());
}

// Phase 0 walks to the spot, 1 enters, 2 repeats the main animation, 3 leaves. Arrival within the
// radius ends phase 0 here; later phases change in advanceSpotState when an animation wraps.
void PasserSystem::spotPasser(Passer& p) {
  traceAt(0x455E90);
  TrafficObject& o = objects[static_cast<std::size_t>(p.object)];
  if (o.spotState < 0) return;
  SpotState& s = spotStates[static_cast<std::size_t>(o.spotState)];
  if (s.phase == 0) {
    Vec3 d;
    advanceFrames(p, o, d);
    float const x = o.body[0] + d[0];
    float const z = o.body[2] + d[2];
    p.rootY += d[1];
    float const dx = s.position[0] - x;
    float const dz = s.position[2] - z;
    float const distance = std::hypot(dx, dz);
    traceAt(0x453330);
    o.rotation = travelMatrix(dx, 0.0f, dz, distance);
    if (distance < o.radius) {
      o.drawPosition = {s.position[0], s.position[1] - p.heightOffset, s.position[2]};
      o.body = s.position;
      formats::AniAnimation const* next = s.enterAnimation != nullptr ? s.enterAnimation : s.animation;
      s.phase = s.enterAnimation != nullptr ? 1 : 2;
      float const a = s.angle * kDegrees;
      o.rotation = {std::cos(a), 0.0f, std::sin(a), 0.0f, 1.0f, 0.0f, -std::sin(a), 0.0f, std::cos(a)};
      if (next != nullptr) startAnimation(p, o, next);
      return;
    }
    float const m = o.body[1] + d[1];
    float const step = std::hypot(d[0], d[2]);
    o.body[0] = x;
    o.body[2] = z;
    o.body[1] = m + (s.position[1] - m) * step / distance;
    o.drawPosition = {x, o.body[1] + p.rootY - p.heightOffset, z};
    return;
  }
  Vec3 delta;
  if (advanceSpotAnimation(p, o, delta)) {
    for (int c = 0; c < 3; ++c) {
      o.drawPosition[static_cast<std::size_t>(c)] += delta[static_cast<std::size_t>(c)];
      o.body[static_cast<std::size_t>(c)] += delta[static_cast<std::size_t>(c)];
    }
    return;
  }
  // The state moves on before the second advance, so that advance plays whichever animation is now
  // current and overwrites the delta of the wrapped step.
  advanceSpotState(p, s);
  advanceSpotAnimation(p, o, delta);
  for (int c = 0; c < 3; ++c) o.drawPosition[static_cast<std::size_t>(c)] += delta[static_cast<std::size_t>(c)];
}

void PasserSystem::advanceSpotState(Passer& p, SpotState& s) {
  traceAt(0x456250);
  TrafficObject& o = objects[static_cast<std::size_t>(p.object)];
  switch (s.phase) {
    case 1:
      s.phase = 2;
      if (s.animation != nullptr) startAnimation(p, o, s.animation);
      return;
    case 2:
      // A picked passer repeats its main animation without using up its wait count until
      // releasePickedPasser lets it go.
      if (pickedPasser == static_cast<int32_t>(&p - passers.data())) return;
      // The passer leaves once the count is negative: a count of 2 goes to 1, 0 and -1, so it
      // lasts three cycle ends.
      if (--s.waitCount >= 0) return;
      if (s.leaveAnimation != nullptr) {
        s.phase = 3;
        startAnimation(p, o, s.leaveAnimation);
        return;
      }
      break;
    case 3:
      break;
    default:
      return;
  }
  if (formats::AniAnimation const* walk = pickAnimationVariant(passerClassOf(p), kWalkKind)) startAnimation(p, o, walk);
  s.animation = nullptr;
  s.active = 0;
  o.flags &= ~kAtSpot;
  if (s.spot >= 0) spotFree[static_cast<std::size_t>(s.spot)] = s.animationId;
}

void PasserSystem::releasePickedPasser() {
  int const picked = pickedPasser;
  // This must be cleared before advanceSpotState runs, because phase 2 returns at once for the
  // picked passer.
  pickedPasser = -1;
  if (picked < 0 || static_cast<std::size_t>(picked) >= passers.size()) return;
  Passer& p = passers[static_cast<std::size_t>(picked)];
  if (p.object < 0) return;
  TrafficObject& o = objects[static_cast<std::size_t>(p.object)];
  if (o.spotState < 0) return;
  SpotState& s = spotStates[static_cast<std::size_t>(o.spotState)];
  // The next decrement gives -1, so the passer starts leaving now instead of waiting for further
  // cycles.
  s.waitCount = 0;
  advanceSpotState(p, s);
}

// Takes the nearest passer in phase 2. The reach shrinks to the distance of each match, so a later
// passer replaces it only when at least as near.
bool PasserSystem::actOnNearbyPasser(Perso& player) {
  traceAt(0x452280);
  if (pickedPasser != -1 || passers.empty()) return false;
  Vec3 const& at = player.position;
  float const h = player.angles[1] * kDegrees;
  float reach = kPickReach;
  int picked = -1;
  for (std::size_t i = 0; i < passers.size(); ++i) {
    Passer const& p = passers[i];
    if (p.object < 0) continue;
    TrafficObject const& o = objects[static_cast<std::size_t>(p.object)];
    if ((o.flags & kAtSpot) == 0 || o.spotState < 0) continue;
    SpotState const& s = spotStates[static_cast<std::size_t>(o.spotState)];
    if (s.phase != 2) continue;
    Vec3 const v{o.body[0] - at[0], o.body[1] - at[1], o.body[2] - at[2]};
    if (std::fabs(v[0]) > reach || std::fabs(v[2]) > reach || std::fabs(v[1]) > reach) continue;
    float const d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (d > reach) continue;
    float const unit = d == 0.0f ? 1.0f : d;
    float const ux = v[0] / unit;
    float const uz = v[2] / unit;
    float const a = s.angle * kDegrees;
    // The two headings must point in opposite senses along the line between player and passer,
    // each within about 78 degrees. With a at 0 degrees, h at 180 and the passer straight along
    // +z, the sums are 1 and -1, a match. At distance 0 both are 0 and the passer is not picked.
    if (-std::sin(a) * ux + std::cos(a) * uz > 0.2f && -std::sin(h) * ux + std::cos(h) * uz < -0.2f) {
      picked = static_cast<int>(i);
      reach = d;
    }
  }
  if (picked < 0) return false;
  pickedPasser = picked;
  if (addPlayerZoneToScene) addPlayerZoneToScene(passers[static_cast<std::size_t>(picked)].passerClass == 1 ? 13 : 14);
  return true;
}

}  // namespace zalvern::game
