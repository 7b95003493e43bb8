/*
 * Keeps the gauges' state and turns it into draw records for the host. A stat change stores the
 * values and start time; animateGauge then works out the value for the current time and passes it
 * to setGauge, which draws the gauge and moves its particles. Particles need placeColumn first,
 * and the panel shows what cacheStats last read, not live stats.
 */
#include "game/ui/hud.h"

#include <algorithm>

#include "game/scenario/random_stream.h"

namespace zalvern::game {
namespace {

constexpr int kColumnOffset = 24;
// Added to a particle's top byte at each move: from 0x20 up to 0xF0 it is drawn 52 times, and the
// next move respawns it.
constexpr uint32_t kParticleAge = 0x04000000;
constexpr uint32_t kOldestParticle = 0xF0000000;
constexpr std::array<uint32_t, 2> kSideColours = {0x18AD8C, 0x8C1008};
constexpr std::array<int, 6> kCachedStats = {16, 19, 17, 3, 18, 2};
// Turns a stat of 0 to 200 into a rank of 0 to 4, as 200 / 41 is 4.
constexpr int kRankDivisor = 41;

}  // namespace

// Scales a length and does not add the rectangle's left edge: at width 1280, 24 becomes 48, and a
// rectangle 640 wide brings it back to 24.
int HudViewport::sx(int v) const {
  int64_t r = width == 640 ? v : int64_t(v) * width / 640;
  if (useRect != 0 && width != 0) r = r * (int64_t(right) - left) / width;
  return static_cast<int>(r);
}

int HudViewport::sy(int v) const {
  int64_t r = height == 480 ? v : int64_t(v) * height / 480;
  if (useRect != 0 && height != 0) r = r * (int64_t(bottom) - top) / height;
  return static_cast<int>(r);
}

std::unique_ptr<Hud> Hud::create(Host* host) { return std::unique_ptr<Hud>(new Hud(host)); }

int Hud::draw(uint32_t key) {
  if (randomOverride) return randomOverride(key);
  if (randomStream != nullptr) return randomStream->next(key);
  return 0;
}

HudViewport Hud::viewport() const { return host != nullptr ? host->viewport() : HudViewport{}; }

int Hud::timeMs() const { return host != nullptr ? host->timeMs() : 0; }

void Hud::placeColumn(int side, int y) {
  HudViewport view = viewport();
  int d = view.sx(kColumnOffset);
  uint32_t key = side == 1 ? kRightPlacementKey : kLeftPlacementKey;
  for (auto& particle : particles[std::size_t(side)]) {
    int jitter = view.sx(draw(key) % 3 - 1);
    particle.side = side;
    particle.x = jitter + (side == 0 ? d : view.width - d);
    particle.y = y;
    particle.colour = kNewParticle;
  }
}

void Hud::moveColumn(int levelY, int side) {
  if (levelY == kBottomLevel) return;
  HudViewport view = viewport();
  for (auto& particle : particles[std::size_t(side)]) {
    int dx = draw(kDriftKey) % 3;
    particle.x += side == 0 ? -dx : dx;
    particle.y -= draw(kRiseKey) & 3;
    particle.colour += kParticleAge;
    // The margins keep the particle's diamond, which reaches 2 pixels each way, inside the
    // viewport.
    if (particle.x >= 3 && particle.x < view.width - 2 && particle.y >= 3 && particle.colour <= kOldestParticle) {
      if (host != nullptr) {
        // The side's colour goes only into the drawn copy; the stored colour must stay a bare age
        // for the comparison above.
        host->drawParticle({side, particle.x, particle.y, particle.colour | kSideColours[std::size_t(side)]});
      }
    } else {
      particle.y = levelY;
      int base = side == 0 ? view.sx(kColumnOffset) : view.width - view.sx(kColumnOffset);
      particle.x = base + view.sx(draw(kRespawnKey) % 3 - 1);
      particle.colour = kNewParticle;
    }
  }
}

void Hud::cacheStats() {
  // Without a player the last values stay.
  if (host == nullptr || !host->hasPlayer()) return;
  for (std::size_t i = 0; i < stats.size(); ++i) stats[i] = host->characterStat(-1, kCachedStats[i]);
  stats[1] /= kRankDivisor;
}

void Hud::initializeGauges() {
  placeColumn(0, kTopLevel);
  placeColumn(1, kTopLevel);
  panelTime = timeMs();
  cacheStats();
}

void Hud::setGauge(int value, int max, int side, int mode) {
  if (max <= 0) return;
  ++setCount;
  int percent = static_cast<int>(int64_t(std::clamp(value, 0, max)) * 100 / max);
  // Slides a strip 3 pixels wide along the gauge picture, one step per call; a picture just 3 wide
  // would make the divisor zero.
  frame = gaugeTextureWidth == 3 ? 0 : setCount % (gaugeTextureWidth - 3);
  if (mode == 1) {
    if (host != nullptr) host->drawLevelBar({percent, frame});
    return;
  }
  if (mode == 2 && int64_t(timeMs()) < int64_t(panelTime) + kPanelMs && host != nullptr) {
    host->drawStatsPanel({stats, stats[1], frame});
  }
  HudViewport view = viewport();
  int top = view.sy(kTopLevel);
  int bottom = view.sy(kBottomLevel);
  // At 480 high, 75 percent gives 22 + 436 * 25 / 100 = 131; a fuller gauge has a smaller y.
  int levelY = top + (bottom - top) * (100 - percent) / 100;
  if (host != nullptr) host->drawGauge({side, percent, levelY, frame});
  if (side == 0 || side == 1) moveColumn(levelY, side);
}

void Hud::onStatChange(int stat, int newValue, int oldValue) {
  if (stat == 1) {
    animTarget = newValue;
    animStart = oldValue;
    animMode = 0;
  } else {
    animMode = 2;
  }
  changeTime = timeMs();
  placeColumn(0, kTopLevel);
  placeColumn(1, kTopLevel);
  panelTime = timeMs();
  cacheStats();
}

void Hud::animateGauge() {
  if (changeTime == 0) return;
  int64_t t = timeMs();
  int64_t c = changeTime;
  if (t >= c + kAnimationEndMs) {
    changeTime = 0;
  } else if (t < c) {
    setGauge(animStart, 200, 0, animMode);
  } else if (t < c + kAnimationMs) {
    int64_t elapsed = t - c;
    // Each step starts from the value last shown, since animStart is moved along below. From 100
    // to 50 at 500 ms the share is 500 / 2000, which gives 88. The branch keeps elapsed under
    // kAnimationMs, so the divisor stays above zero.
    int v = static_cast<int>(animStart + (int64_t(animTarget) - animStart) * elapsed / (kAnimationMs - elapsed));
    setGauge(v, 200, 0, animMode);
    animStart = v;
  } else {
    setGauge(animTarget, 200, 0, animMode);
  }
}

void Hud::showDuelGauges(int characterA, int characterB) {
  int a = host != nullptr ? host->characterStat(characterA, 1) : 0;
  // Only this call has mode 2, so the stats panel is drawn at most once for the pair.
  setGauge(a, 200, 0, 2);
  int b = host != nullptr ? host->characterStat(characterB, 1) : 0;
  setGauge(b, 200, 1, 0);
}

bool Hud::redrawGauge(bool flag) {
  setGauge(shownValue, kShootGaugeMax, 0, 0);
  return !flag;
}

std::pair<int16_t, int16_t> Hud::gaugeFill() {
  // The energy bar reads the value on the side gauge's scale and stays
  // within its frame: a full bar is a health of kShootGaugeMax or more.
  shownValue = std::max(shownValue, 0);
  int const value = std::min(shownValue, kShootGaugeMax);
  // A value of 150 fills 150 * 434 / 200 = 325, so the bar's upper end is at y 454 - 325 = 129.
  int const filled = value * kEnergyBarLength / kShootGaugeMax;
  return {static_cast<int16_t>(filled), static_cast<int16_t>(kEnergyBarBottom - filled)};
}

}  // namespace zalvern::game
