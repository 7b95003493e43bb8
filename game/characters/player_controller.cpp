/*
 * Moves a directly steered character: key and mouse calls leave flags, accelerations and an aim,
 * and update turns them into speeds, a position, a camera target and footstep sounds. setup has to
 * come first, since steering and keys do nothing while no player is set. Movement-key flags last
 * for one update, so a held key must be reported again before each step. Forward speed is
 * negative, and so is upward motion in y.
 */
#include "game/characters/player_controller.h"

#include <algorithm>
#include <cmath>

namespace zalvern::game {

namespace {

// Keys must stay in ascending order, because speedRow takes the first one that is large enough.
constexpr std::array<PlayerController::SpeedRow, 29> kSpeedTable{{
    {50, 9, 7},     {55, 9, 8},     {60, 10, 8},    {65, 10, 9},    {70, 11, 9},    {75, 11, 10},
    {80, 12, 10},   {85, 12, 11},   {90, 13, 11},   {95, 13, 12},   {100, 14, 12},  {105, 14, 13},
    {115, 15, 13},  {120, 15, 14},  {125, 16, 15},  {130, 16, 15},  {135, 17, 16},  {140, 17, 16},
    {145, 18, 17},  {150, 18, 17},  {155, 19, 18},  {160, 19, 18},  {165, 20, 19},  {170, 20, 20},
    {175, 20, 20},  {180, 21, 21},  {185, 22, 22},  {190, 22, 22},  {195, 23, 23},
}};

constexpr float kAimLimit = 45.0f;
constexpr float kDegreesToRadians = 0.01745328f;
// The flags that outlive an update. Run, strafe, forward-or-back, turning and jump-started are
// left out, so they end with the step they were set for.
constexpr uint32_t kKeptFlags = PlayerController::kJumping | PlayerController::kCrouched |
                                PlayerController::kFreeMove | PlayerController::kFootstepA |
                                PlayerController::kFootstepB | PlayerController::kAimLock |
                                PlayerController::kHitLean | PlayerController::kAimFixed;

// Stops at the goal instead of crossing it: from 1 toward 0 by 2.34 gives 0.
float toward(float value, float goal, float by) {
  return value > goal ? std::max(goal, value - by) : std::min(goal, value + by);
}

float wrapControllerDegrees(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0.0f ? a + 360.0f : a;
}

}  // namespace

// A statistic of 62 gets the row of key 65, and anything below 50 gets the first row.
PlayerController::SpeedRow PlayerController::speedRow(int stat) {
  for (SpeedRow const& row : kSpeedTable) {
    if (row.key >= stat) return row;
  }
  return kSpeedTable.back();
}

void PlayerController::setup(Perso& who, float cycle, Stats const& stats) {
  // Motion state restarts from defaults while the settings and the sound hook are carried over;
  // they must be copied out before the assignment overwrites this object.
  PlayerController fresh;
  fresh.sensitivityX = sensitivityX;
  fresh.sensitivityY = sensitivityY;
  fresh.invertY = invertY;
  fresh.aimRadians = aimRadians;
  fresh.playSound = std::move(playSound);
  *this = std::move(fresh);
  player = &who;
  cycleLength = cycle;
  floorReference = who.boundsMaxY;
  SpeedRow const row = speedRow(stats.speed);
  // The truncation puts neighbouring rows on one speed. Statistic 100 has row speed 14: 4.2
  // becomes 4, plus 5 is 9, times 1.3 is 11.7.
  maxSpeed = (std::trunc(static_cast<float>(row.speed) * 30.0f / 100.0f) + 5.0f) * 1.3f;
  deceleration = maxSpeed * 0.2f;
  accel = static_cast<float>(row.accel) * 0.043333333f;
  jumpImpulse = static_cast<float>(stats.jump) * 0.39f;
  stepLimit = stats.stepLimit > 0 ? stats.stepLimit : 3;
  aimBase = stats.aimBase;
  aimDistance = stats.aimDistance;
  if (stats.kind == 5) {
    flags |= kAimFixed;
    footstepSounds = {69, 70, 68};
  } else {
    flags &= ~kAimFixed;
    footstepSounds = {161, 162, 191};
  }
}

void PlayerController::steer(int dx, int dy, float step, bool frozen) {
  if (player == nullptr || frozen) return;
  player->angles[1] -= static_cast<float>(sensitivityX) * 0.01f * static_cast<float>(dx);
  if (flags & kAimFixed) {
    aim = 0.0f;
  } else {
    float const sign = invertY == 0 ? -1.0f : 1.0f;
    aim += static_cast<float>(sensitivityY) * 0.01f * static_cast<float>(dy) * sign * step;
    aim = std::clamp(aim, -kAimLimit, kAimLimit);
  }
  aimRadians = aim * kDegreesToRadians;
}

bool PlayerController::keysIgnored() const {
  return player == nullptr || (flags & kJumpStarted) != 0 || player->fallState != 0;
}

void PlayerController::forwardKey(bool forward, float step) {
  if (keysIgnored()) return;
  if (flags & kAimLock) {
    // Under aim lock the keys only raise and lower the aim: the player stands.
    aim = std::clamp(aim + (forward ? 2.0f : -2.0f) * step, -kAimLimit, kAimLimit);
    // Leaving before the movement flag is set makes update brake any speed that remains.
    return;
  }
  if (forward) {
    forwardAccel = -accel;
    // Reversing drops the opposite speed at once instead of braking through it.
    if (forwardSpeed > 0.0f) forwardSpeed = 0.0f;
  } else {
    forwardAccel = accel;
    if (forwardSpeed < 0.0f) forwardSpeed = 0.0f;
  }
  flags |= kForwardOrBack;
}

void PlayerController::strafeKey(bool right) {
  if (keysIgnored()) return;
  strafeAccel = right ? -accel : accel;
  flags |= kStrafe;
}

void PlayerController::jumpKey() {
  // jumpTimer only runs down while kJumping is clear, so the wait for another jump starts after
  // landing.
  if (keysIgnored() || jumpTimer != 0.0f) return;
  flags |= kJumping | kJumpStarted;
  jumpTimer = 1.0f;
  jumpSpeed = jumpImpulse;
}

void PlayerController::aimLock(bool on) {
  if (keysIgnored()) return;
  aim = 0.0f;
  if (on) {
    flags |= kAimLock;
  } else {
    flags &= ~kAimLock;
  }
}

void PlayerController::update(Perso& p, float s, Host& host) {
  if (!(flags & kTurning)) turnRate = 0.0f;
  p.angles[1] = wrapControllerDegrees(p.angles[1] + turnRate * s);

  aimRadians = aim * kDegreesToRadians;
  host.setCameraTarget({aimBase[0], std::sin(aimRadians) * aimDistance + aimBase[1], std::cos(aimRadians) * aimDistance});

  // The upward speed fades to zero and never turns negative, so this controller does not pull the
  // player down itself.
  if (jumpSpeed > 0.0f) jumpSpeed = std::max(0.0f, jumpSpeed - accel * s);

  // In the air the speeds and the heading of travel stay frozen: turning then changes where the
  // player faces, not where it flies.
  if (!(flags & kJumping)) {
    lastHeading = p.angles[1];
    float const u = (flags & kCrouched) ? maxSpeed / 2.0f : maxSpeed;
    float& v = forwardSpeed;
    if (!(flags & kForwardOrBack)) {
      // Braking is a fixed amount per update: at a fifth of maxSpeed, full walking speed is gone
      // after five.
      v = toward(v, 0.0f, deceleration);
    } else if (flags & kRun) {
      v = std::clamp(v + forwardAccel * s, -2.0f * u, 2.0f * u);
    } else if (std::fabs(v) <= u) {
      v = std::clamp(v + forwardAccel * s, -u, u);
    } else {
      // Speed left over from running eases down to the walking limit, where the branch above takes
      // over.
      v = toward(v, 0.0f, 2.0f * accel * s);
    }
    float& w = strafeSpeed;
    if (flags & kStrafe) {
      w = std::clamp(w + 2.0f * strafeAccel * s, -u, u);
    } else {
      w = toward(w, 0.0f, 2.0f * deceleration);
    }
  }

  if (flags & kHitLean) {
    leanTimer -= s;
    if (leanTimer <= 0.0f) {
      p.angles[0] = 0.0f;
      p.angles[2] = 0.0f;
      flags &= ~kHitLean;
    } else {
      // The lean goes one way while at least 2 remains on the timer and swings back afterwards;
      // the reset at the end removes any remainder.
      float const sign = leanTimer >= 2.0f ? -1.0f : 1.0f;
      p.angles[0] += sign * leanRates[0] * s;
      p.angles[2] += sign * leanRates[1] * s;
    }
  }

  double const h = static_cast<double>(lastHeading) * M_PI / 180.0;
  float const v = forwardSpeed;
  float const w = strafeSpeed;
  // At heading 0 a forward speed of -10 moves the player by -10 * s along z; at heading 90 it
  // moves by +10 * s along x.
  float const x = static_cast<float>((w * std::cos(h) - v * std::sin(h)) * s);
  float const z = static_cast<float>((w * std::sin(h) + v * std::cos(h)) * s);
  bool const moving = v != 0.0f || w != 0.0f;
  float bob = 0.0f;
  if (!(flags & kFreeMove) && p.animator) {
    if (!moving || (flags & kJumping)) {
      p.animator->frame = 1.0f;
      p.animator->previousFrame = 1.0f;
    } else if (cycleLength > 0.0f) {
      // Before setup the cycle length is 0: no bob then.
      auto wave = [&](float frame) {
        return 3.0 * std::cos(static_cast<double>(frame) * 720.0 / cycleLength * M_PI / 180.0);
      };
      // Only the change of the wave since the previous frame is passed on, so the bob does not
      // pile up. The wave runs twice per cycle: in a cycle of 40, frame 0 gives 3 and frame 10
      // gives -3.
      bob = static_cast<float>(wave(p.animator->frame) - wave(p.animator->previousFrame));
    }
  }
  float const rise = -jumpSpeed * s;
  // The bob goes to the host alone; the stored position stays free of it.
  p.position = {p.position[0] + x, p.position[1] + rise, p.position[2] + z};
  host.placeCharacter(p, {x, bob + rise, z});

  if (!(flags & kJumping)) {
    jumpTimer = std::max(0.0f, jumpTimer - s);
  } else if (!(flags & kJumpStarted) && p.fallState == 0) {
    flags &= ~kJumping;
  }

  if (moving && cycleLength > 0.0f && p.animator) {
    float const quarter = cycleLength / 4.0f;
    float const f = p.animator->frame;
    bool const first = f < quarter || (f >= 2.0f * quarter && f < 3.0f * quarter);
    bool const second = (f >= quarter && f < 2.0f * quarter) || (f >= 3.0f * quarter && f < 4.0f * quarter);
    uint32_t const phase = first ? uint32_t{kFootstepA} : second ? uint32_t{kFootstepB} : 0u;
    // The stored phase flag makes a sound play once per quarter. In a cycle of 40, frames 0 to 9
    // and 20 to 29 are one foot, the others the second.
    if (phase != 0 && !(flags & phase)) {
      flags = (flags & ~(kFootstepA | kFootstepB)) | phase;
      if (playSound) playSound(phase == kFootstepB ? footstepSounds[1] : footstepSounds[0]);
    }
  }

  flags &= kKeptFlags;
  lastFloorHeight = p.floorHeight;
}

}  // namespace zalvern::game
