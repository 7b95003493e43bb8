#pragma once
// The HUD gauges as the character side reaches them.

namespace zalvern::game {
struct Perso;
}  // namespace zalvern::game

namespace zalvern::game::ui {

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

}  // namespace zalvern::game::ui
