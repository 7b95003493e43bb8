/*
 * Works out the quads that tint the whole screen during a fade and darken its top and bottom for
 * the curtain. The two effects are independent state machines in one object: start and setCurtain
 * arm them, and update lets each add its quads and move its own clock. Levels come from the time
 * before the step is added, so a movement shows its starting level first. A fade to a colour holds
 * its last level until a fade from a colour or a reset replaces it.
 */
#include "render/screen_fade.h"

#include <cmath>
#include <limits>

namespace zalvern::render {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// Truncated toward zero and wrapped to a byte; values outside the range of
// an int (and NaN) count as 0.
uint8_t levelByte(float value) {
  // The test is negated because NaN fails every comparison; it must return here, before a cast
  // that would be undefined for it.
  if (!(std::fabs(value) < static_cast<float>(std::numeric_limits<int32_t>::max()))) return 0;
  return static_cast<uint8_t>(static_cast<int32_t>(value));
}

uint32_t grey(uint32_t level) { return level << 16 | level << 8 | level; }

Ui2dQuad fullQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour0, uint32_t colour1,
                  uint32_t flags) {
  Ui2dQuad quad;
  // The y0 edge carries colour0 and the y1 edge colour1, so a shaded quad changes vertically.
  quad.points = {Ui2dPoint{x0, y0, colour0}, Ui2dPoint{x1, y0, colour0}, Ui2dPoint{x1, y1, colour1},
                 Ui2dPoint{x0, y1, colour1}};
  quad.flags = flags;
  return quad;
}

}  // namespace

void ScreenFade::reset() { *this = ScreenFade{}; }

bool ScreenFade::start(int32_t newType, uint32_t newColour, int32_t newDuration, int32_t newDelay) {
  if (type != kNone && !(type == kToColour && newType == kFromColour)) return false;
  type = newType;
  colour = newColour;
  duration = static_cast<float>(newDuration);
  delay = static_cast<float>(newDelay);
  elapsed = 0.0f;
  return true;
}

void ScreenFade::setCurtain(bool closed) {
  // A curtain closing or closed stays as it stands: closing it again does
  // not open it to close it anew.
  if (closed) {
    if (curtain == kCurtainClosing) return;
    curtain = kCurtainClosing;
  } else if (curtain == kCurtainClosing) {
    curtain = kCurtainOpening;
  } else {
    return;
  }
  // A curtain reversed midway starts its new movement from the beginning, not from the point it
  // had reached.
  curtainElapsed = 0.0f;
  curtainDuration = kCurtainTicks;
}

std::vector<ScreenFade::Quad> ScreenFade::update(float dt, int32_t width, int32_t height) {
  std::vector<Quad> quads;
  update(dt, width, height, quads);
  return quads;
}

void ScreenFade::update(float dt, int32_t width, int32_t height, std::vector<Quad>& quads) {
  quads.clear();
  addFade(quads, dt, width, height);
  addCurtain(quads, dt, width, height);
}

void ScreenFade::addFade(std::vector<Quad>& quads, float dt, int32_t width, int32_t height) {
  if (type != kToColour && type != kFromColour) return;
  if (delay > 0.0f) {
    // The step that uses up the delay draws nothing, and its excess is lost: with delay 1 and dt 2
    // the fade still begins at elapsed 0 in the next update.
    delay -= dt;
    return;
  }
  // For other colours the alpha byte falls as the level rises: 255 at level 0, 128 at level 255.
  uint32_t const flags = colour == kBlack ? kUi2dSubtractive : colour == kWhite ? kUi2dAdditive : kUi2dInverseAlpha;
  uint32_t level = 255;
  // With duration 0 the level stays 255, so a fade from a colour shows one full quad and ends
  // after any positive step.
  if (duration != 0.0f) {
    float const share = elapsed * 255.0f / duration;
    level = levelByte(type == kFromColour ? 255.0f - share : share);
  }
  // A coloured fade covers at most about half of the picture.
  uint32_t const quadColour =
      flags == kUi2dInverseAlpha ? (colour & 0xFFFFFFu) | (128u + (255u - level) / 2u) << 24 : grey(level);
  quads.push_back({fullQuad(0, 0, width, height, quadColour, quadColour, flags)});

  elapsed += dt;
  if (elapsed > duration) {
    if (type == kToColour) {
      // Holding elapsed here keeps the share at 255; a share of 256 would wrap to level 0.
      elapsed = duration;
    } else {
      type = kNone;
    }
  }
}

void ScreenFade::addCurtain(std::vector<Quad>& quads, float dt, int32_t width, int32_t height) {
  if (curtain == 0) return;
  uint32_t inner = 255;
  uint32_t outer = 255;
  if (curtainElapsed <= curtainDuration) {
    uint32_t const t = levelByte(curtainElapsed * 255.0f / curtainDuration);
    if (curtain == kCurtainOpening) {
      inner = 127 - t / 2;
      outer = 255 - t;
    } else {
      inner = t;
      // The outer edge darkens twice as fast and then holds: t = 64 gives inner 64 and outer 128,
      // t = 128 gives 128 and 255.
      outer = t >= 128 ? 255 : 2 * t;
    }
    curtainElapsed += dt;
  } else if (curtain == kCurtainOpening) {
    // Only an opening curtain ends by time; a closed one keeps its bars at 255.
    curtain = 0;
    return;
  }
  int32_t const bar = height * 2 / 15;
  uint32_t const flags = kUi2dGouraud | kUi2dSubtractive;
  quads.push_back({fullQuad(0, height - bar, width, height, grey(inner), grey(outer), flags)});
  // y0 and y1 are swapped against the bottom bar so that the inner grey again lies on the edge
  // facing the picture. At height 480 both bars are 64 high.
  quads.push_back({fullQuad(0, bar, width, 0, grey(inner), grey(outer), flags)});
}

}  // namespace zalvern::render
