#pragma once
// Hud: the heads-up display of the running game: one or two vertical side
// gauges (the player's health, or both fighters' in a duel) with a column of
// rising particles over each, a level bar along the top, and for a few
// seconds after a stat changed a panel of six stat bars. The Hud keeps the
// gauge state and animates it; it draws nothing itself but hands small
// records to its Host, which draws them with the HudViewport operations
// (hud_drawing.h). The character side reaches it through HudGauges.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "game/characters/hud.h"

namespace zalvern::render {
class Ui2dList;
}  // namespace zalvern::render

namespace zalvern::game {

class RandomStream;
struct HudResources;
struct TextContext;
struct HudGaugeDraw;
struct HudLevelBarDraw;
struct HudStatsPanelDraw;

// The HUD's area: values on the 640 x 480 scale become pixels with sx and sy.
struct HudViewport {
  uint16_t width = 640;
  uint16_t height = 480;
  int32_t left = 0;
  int32_t right = 640;
  int32_t bottom = 480;
  int32_t top = 0;
  uint8_t useRect = 0;  // scale further into the rectangle

  int sx(int v) const;
  int sy(int v) const;

  // The host's drawings (hud_drawing.cpp): a side gauge, the level bar and
  // the stats panel into the HUD's draw list.
  void drawGaugeFrame(HudGaugeDraw const& gauge, HudResources const& resources, render::Ui2dList& list) const;
  void drawLevelBar(HudLevelBarDraw const& bar, HudResources const& resources, render::Ui2dList& list) const;
  void drawStatsPanel(HudStatsPanelDraw const& panel, HudResources const& resources, render::Ui2dList& list,
                      TextContext const& ctx) const;
};

struct HudParticle {
  int32_t side = 0;
  int32_t x = 0;  // pixels of the viewport
  int32_t y = 0;
  uint32_t colour = 0;  // the top byte grows as an age

  // A diamond of 2 pixels around the particle.
  void draw(render::Ui2dList& list) const;
};

struct HudGaugeDraw {
  int32_t side = 0;
  int32_t percent = 0;
  int32_t levelY = 0;
  int32_t frame = 0;
};

struct HudLevelBarDraw {
  int32_t percent = 0;
  int32_t frame = 0;
};

struct HudStatsPanelDraw {
  std::array<int32_t, 6> stats{};
  int32_t rank = 0;
  int32_t frame = 0;
};

// The gauges of one game: their particles, the animation of a change, the
// panel and the values shown. Put back whole by Hud::resetForNewGame.
struct HudPlay {
  static constexpr int kParticles = 35;
  std::array<std::array<HudParticle, kParticles>, 2> particles{};
  uint8_t animMode = 0;
  int32_t animTarget = 0;
  int32_t animStart = 0;
  int32_t changeTime = 0;  // 0: no animation
  int32_t panelTime = 0;
  int32_t setCount = 0;
  int32_t frame = 0;
  std::array<int32_t, 6> stats{};
  int32_t shownValue = 0;
  int32_t shownCount = 0;
};

class Hud : public HudGauges, public HudPlay {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual HudViewport viewport() { return {}; }
    virtual int timeMs() { return 0; }
    // character -1: the controlled character.
    virtual int characterStat(int /*character*/, int /*stat*/) { return 0; }
    virtual bool hasPlayer() { return false; }
    virtual void drawGauge(HudGaugeDraw const& /*gauge*/) {}
    virtual void drawLevelBar(HudLevelBarDraw const& /*bar*/) {}
    virtual void drawStatsPanel(HudStatsPanelDraw const& /*panel*/) {}
    virtual void drawParticle(HudParticle const& /*particle*/) {}
  };

  static constexpr int kTopLevel = 22;      // 480 scale
  static constexpr int kBottomLevel = 458;  // 480 scale
  static constexpr int kPanelMs = 4000;
  static constexpr int kAnimationMs = 2500;
  static constexpr int kAnimationEndMs = 3000;
  static constexpr uint32_t kNewParticle = 0x20000000;
  // Caller keys of the random draws.
  static constexpr uint32_t kLeftPlacementKey = 0x446CB9;
  static constexpr uint32_t kRightPlacementKey = 0x446D9E;
  static constexpr uint32_t kDriftKey = 0x446E5F;
  static constexpr uint32_t kRiseKey = 0x446E75;
  static constexpr uint32_t kRespawnKey = 0x446F7D;

  static std::unique_ptr<Hud> create(Host* host);

  void initializeGauges() override;
  // Nothing for a maximum of 0 or below.
  void setGauge(int value, int max, int side, int mode) override;
  void onStatChange(int stat, int newValue, int oldValue) override;
  void animateGauge() override;
  void showDuelGauges(int characterA, int characterB) override;
  // The shoot-mode health gauge: the health of a full gauge, and the energy
  // bar of the Meca screen, which grows upward to y kEnergyBarBottom (480
  // scale) and is kEnergyBarLength long when full.
  static constexpr int kShootGaugeMax = 200;
  static constexpr int kEnergyBarBottom = 454;
  static constexpr int kEnergyBarLength = 434;
  // Redraws the shoot-mode health gauge; the flag inverted.
  bool redrawGauge(bool flag);
  // The filled and remaining lengths of the energy bar for the shoot-mode
  // health gauge's value.
  std::pair<int16_t, int16_t> gaugeFill();

  // A new game's gauges are a fresh session's: no gauge slides on, no
  // particle flies, no panel shows.
  void resetForNewGame() { static_cast<HudPlay&>(*this) = {}; }

  // Kept from game to game: the random source, the host and the width of
  // the gauge picture, loaded once.
  RandomStream* randomStream = nullptr;
  std::function<int(unsigned key)> randomOverride;  // answers draws first when set
  Host* host = nullptr;
  int32_t gaugeTextureWidth = 0;

 private:
  explicit Hud(Host* h) : host(h) {}

  int draw(uint32_t key);
  HudViewport viewport() const;
  int timeMs() const;
  void placeColumn(int side, int y);
  void moveColumn(int levelY, int side);
  void cacheStats();
};

}  // namespace zalvern::game
