#pragma once
// PlayerController moves the player in the shooting mode, where the character
// is steered directly instead of by the move graph: mouse steering and aim,
// forward, backward and sideways speeds with acceleration and deceleration,
// jumping, a hit lean, a walking bob and footstep sounds. Its keys arrive as
// mode commands; the shooter sets it up for the player's statistics and runs
// it each step, reaching the world through its Host.

#include <array>
#include <cstdint>
#include <functional>

#include "game/characters/perso.h"
#include "math/rotation.h"

namespace zalvern::game {

// The motion state the player controller keeps for one game's player.
struct PlayerControllerPlay {
  Perso* player = nullptr;
  uint32_t flags = 0;
  float strafeAccel = 0.0f;
  float forwardAccel = 0.0f;
  float jumpSpeed = 0.0f;
  float forwardSpeed = 0.0f;
  float jumpImpulse = 0.0f;
  float accel = 0.0f;
  float jumpTimer = 0.0f;
  float aim = 0.0f;
  float aimRadians = 0.0f;
  std::array<int16_t, 3> footstepSounds{};
  float strafeSpeed = 0.0f;
  float cycleLength = 0.0f;
  float maxSpeed = 0.0f;
  float floorReference = 0.0f;
  float lastFloorHeight = 0.0f;
  float deceleration = 0.0f;
  std::array<float, 2> aimBase{};
  float aimDistance = 0.0f;
  float leanTimer = 0.0f;
  float lastHeading = 0.0f;
  int32_t stepLimit = 0;
  float turnRate = 0.0f;
  std::array<float, 2> leanRates{};
};

class PlayerController : public PlayerControllerPlay {
 public:
  // Where the controller's results go; the shooter implements it.
  class Host {
   public:
    virtual ~Host() = default;
    // The aim target of the step.
    virtual void setCameraTarget(math::Vec3 const& /*target*/) {}
    // The player's motion of the step, with the walking bob.
    virtual void placeCharacter(Perso& /*player*/, math::Vec3 const& /*motion*/) {}
  };

  // The player's statistics that shape the motion.
  struct Stats {
    int speed = 0;
    int jump = 0;
    int stepLimit = 0;
    int kind = 0;
    std::array<float, 2> aimBase{};
    float aimDistance = 0.0f;
  };

  struct SpeedRow {
    int key;
    int speed;
    int accel;
  };

  enum Flag : uint32_t {
    kRun = 0x1,
    kStrafe = 0x2,
    kForwardOrBack = 0x4,
    kTurning = 0x8,
    kJumping = 0x10,
    kCrouched = 0x20,
    kFreeMove = 0x40,
    kFootstepA = 0x80,
    kFootstepB = 0x100,
    kAimLock = 0x200,
    kHitLean = 0x400,
    kJumpStarted = 0x800,
    kAimFixed = 0x1000,
  };

  // The row of the speed table for a speed statistic: the first whose key is
  // at least the statistic, the last when the statistic exceeds them all.
  static SpeedRow speedRow(int stat);

  void setup(Perso& player, float cycleLength, Stats const& stats);
  void steer(int dx, int dy, float step, bool frozen);
  // "MDAV" (forward) and "MDAR".
  void forwardKey(bool forward, float step);
  // "MDDD" (right) and "MDDG".
  void strafeKey(bool right);
  // "MDJP".
  void jumpKey();
  void aimLock(bool on);
  void update(Perso& player, float step, Host& host);

  // Puts back the motion state of the last game's player: the next game's
  // controller drives no one until a sequence sets it up.
  void resetForNewGame() { static_cast<PlayerControllerPlay&>(*this) = {}; }

  // Kept from game to game: the mouse sensitivities and the inverted look,
  // which the settings set, and the sound hook, wired once.
  int16_t sensitivityX = 20;
  int16_t sensitivityY = 15;
  int16_t invertY = 0;
  std::function<void(short soundId)> playSound;

 private:
  bool keysIgnored() const;
  void lockAim();
};

}  // namespace zalvern::game
