#pragma once
// HudGauges: the HUD as the character side reaches it: the gauge operations
// that the scenario's character host calls and the per-step gauge updates of
// the player. The user interface's Hud implements it; without one the
// character host leaves the gauges alone.

namespace zalvern::game {

class HudGauges {
 public:
  virtual ~HudGauges() = default;
  virtual void onStatChange(int /*stat*/, int /*newValue*/, int /*oldValue*/) {}
  virtual void initializeGauges() {}
  // A gauge of `value` out of `max` on side 0 (left) or 1 (right); mode 1 is
  // the level bar, 2 also shows the stats panel.
  virtual void setGauge(int /*value*/, int /*max*/, int /*side*/, int /*mode*/) {}
  // One step of the gauge animation after a stat change.
  virtual void animateGauge() {}
  // The gauges of the two fighters of a duel, by character slot.
  virtual void showDuelGauges(int /*characterA*/, int /*characterB*/) {}
};

}  // namespace zalvern::game
