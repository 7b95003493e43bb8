#pragma once
// ControlHost: the operations through which a character's move-graph walker
// acts on its character: input, step length, motion, turning, mode commands,
// root motion and the combat hooks of the duel. The character updater
// installs one per controlled record. Every operation has a neutral body, so
// a host overrides only what its character uses.

#include <array>
#include <string>

namespace zalvern::game {

class ControlHost {
 public:
  using Vector = std::array<float, 3>;

  virtual ~ControlHost() = default;

  // The next raw input mask (the same again when no new one is buffered).
  virtual unsigned nextInputMask() { return 0; }
  // Frames per game step.
  virtual float stepLength() { return 1.0f; }
  // Moves the character by a vector in its own frame.
  virtual void moveLocal(Vector const& /*v*/) {}
  // Adds degrees to the character's three angles.
  virtual void rotate(Vector const& /*degrees*/) {}
  // Adds degrees times the step length.
  virtual void rotateByStep(Vector const& /*degrees*/) {}
  virtual bool registerModeCommand(std::string const& /*name*/) { return true; }
  virtual void applyRootMotion(Vector const& /*motion*/) {}
  // 0 outside the duel, 1 duel without a fighter, 2 fighting, 3 fighting
  // while frozen.
  virtual int duelState() { return 0; }
  // Whether the animation's root motion moves the character.
  virtual bool followsMoveGraph() { return false; }
  virtual void applyOpponentPose() {}
  virtual void detectHits() {}
  virtual void takeFireRequest() {}
  virtual void updateCombat() {}
  virtual void takeFireRequestAlways() {}
  virtual void updateCombatAlways() {}
  // Adds the x and z of a vector to the position.
  virtual void moveHorizontal(Vector const& /*v*/) {}
  virtual bool dropFireInMode15() { return false; }
  virtual void syncModelPosition() {}
  virtual void steerFromMouse() {}
};

}  // namespace zalvern::game
