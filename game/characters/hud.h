#pragma once
// The HUD gauges as the character side reaches them. The user interface
// implements it; without one the character host leaves the gauges alone.

namespace zalvern::game {

struct Perso;

class Hud {
 public:
  virtual ~Hud() = default;
  virtual void onStatChange(int /*a*/, int /*b*/, int /*c*/) {}
  virtual void initializeGauges() {}
  virtual void setGauge(int /*side*/, int /*value*/, int /*maximum*/, int /*mode*/) {}
  // The per-step gauge animation of a character.
  virtual void animateGauge(Perso& /*perso*/, int /*a*/, int /*b*/) {}
  virtual void showDuelGauges(int /*a*/, int /*b*/) {}
};

}  // namespace zalvern::game
