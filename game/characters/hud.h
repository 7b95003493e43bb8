#pragma once
// The HUD gauges as the character side reaches them. The user interface
// implements it; without one the character host leaves the gauges alone.

namespace zalvern::game {

struct Perso;

class Hud {
 public:
  virtual ~Hud() = default;
  virtual void onStatChange(int /*stat*/, int /*newValue*/, int /*oldValue*/) {}
  virtual void initializeGauges() {}
  virtual void setGauge(int /*side*/, int /*value*/, int /*maximum*/, int /*mode*/) {}
  // The per-step gauge animation of a character. The meaning of the two ints
  // is unknown: the player-HUD step passes 0 and its own second int.
  virtual void animateGauge(Perso& /*perso*/, int /*a*/, int /*b*/) {}
  // The gauges of the two fighters of a duel, by character slot.
  virtual void showDuelGauges(int /*characterA*/, int /*characterB*/) {}
};

}  // namespace zalvern::game
