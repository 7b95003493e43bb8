/*
 * Animates a swarm of points around a rectangle and turns it into coloured quads. advance compares
 * the description with the stored rectangle, calls layout when they differ, eases centres and
 * sizes towards it, then turns the orbits and hands over to current. current packs the colour and
 * builds the quads, and it goes back to advance first if the rectangle is new. advance stores the
 * rectangle before that hand-over, which is what ends the mutual call.
 */
#include "render/effect_quads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zalvern::render {

namespace {

// A float truncated toward zero into the int32 range; not-a-number gives 0.
int32_t toInt(double value) {
  // std::clamp would pass not-a-number through, and casting that to an integer is undefined.
  if (std::isnan(value)) return 0;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // Both bounds are exact in a double, so the cast stays in range; 3e9 becomes 2147483647.
  return static_cast<int32_t>(std::clamp(std::trunc(value), kLow, kHigh));
}

// Falls by 0.0125 per index, from 0.5 at point 0 to 0.3125 at point 15, so later points lag and
// the swarm spreads out while gliding.
float easeOf(int index) { return 0.5f - static_cast<float>(index) * 0.2f * 0.0625f; }

// Without a random source each draw is 0, which makes both orbit radii 0.
int draw(EffectQuads::Description const& description) { return description.random ? description.random() : 0; }

}  // namespace

EffectQuads::EffectQuads() {
  // A first description with an all-zero rectangle equals the initial state and skips layout, so
  // the eases must already differ here.
  for (int i = 0; i < kPoints; ++i) points_[static_cast<std::size_t>(i)].ease = easeOf(i);
}

int32_t EffectQuads::easeStep(float share) {
  // Zero counts as positive: at rate 1 a value on its target steps one past it and returns on the
  // next step. A distance of 100 at ease 0.5 gives 50, a distance of 1 gives 0.5 and so 1.
  if (share >= 0.0f && share < 1.0f) return 1;
  if (share > -1.0f && share < 0.0f) return -1;
  return toInt(share);
}

// Leaves the eased centres and sizes alone, so the swarm glides from where it was instead of
// jumping to the new rectangle.
void EffectQuads::layout(Description const& description) {
  x_ = description.centreX;
  y_ = description.centreY;
  width_ = description.width;
  height_ = description.height;
  // Doubling in 64 bits cannot overflow. 100 x 60 counts as square and gets d = 30; 100 x 50 does
  // not, as 100 is not below 100, and keeps d = 50.
  bool const square = static_cast<int64_t>(width_) < 2 * static_cast<int64_t>(height_) &&
                      static_cast<int64_t>(height_) < 2 * static_cast<int64_t>(width_);
  flags_ = square ? kSquareFlags : kFlags;
  int32_t d = std::min(width_, height_);
  if (square) d /= 2;
  for (int i = 0; i < kPoints; ++i) {
    Point& point = points_[static_cast<std::size_t>(i)];
    point.sizeScale = 1.0f;
    point.ease = easeOf(i);
    point.angle = static_cast<float>(draw(description) % 360);
    point.speed = static_cast<float>(draw(description) % 300 + 10) * 0.001f;
    // Guards the modulo against zero, which a 1 x 1 element reaches through the halving. Such a
    // point takes two draws instead of four.
    if (d >= 1) {
      point.offsetX = draw(description) % d;
      point.offsetY = draw(description) % d;
    } else {
      point.offsetX = 0;
      point.offsetY = 0;
    }
  }
}

std::vector<Ui2dQuad> EffectQuads::advance(Description const& description) {
  if (description.centreX != x_ || description.centreY != y_ || description.width != width_ ||
      description.height != height_) {
    layout(description);
  }
  float const rate = description.rate;
  auto const moveTowards = [rate](int32_t& current, int32_t target, float ease) {
    // The distance is taken in 64 bits because two int32 positions can lie further apart than an
    // int32 holds.
    float const share = static_cast<float>(static_cast<int64_t>(target) - current) * ease * rate;
    current = toInt(static_cast<double>(current) + easeStep(share));
  };

  x_ = description.centreX;
  y_ = description.centreY;
  for (Point& point : points_) {
    moveTowards(point.cx, x_, point.ease);
    moveTowards(point.cy, y_, point.ease);
    // The drawn centre is saved before the orbit is added below, so this step's orbit shift shows
    // up in the next step, after easing.
    point.x = point.cx;
    point.y = point.cy;
  }
  width_ = description.width;
  height_ = description.height;
  for (Point& point : points_) {
    moveTowards(point.w, toInt(static_cast<double>(width_) * point.sizeScale), point.ease);
    moveTowards(point.h, toInt(static_cast<double>(height_) * point.sizeScale), point.ease);
  }
  for (Point& point : points_) {
    point.angle += point.speed * rate;
    // One correction is enough while a step turns less than a full circle.
    if (point.angle >= 360.0f) point.angle -= 360.0f;
    else if (point.angle < 0.0f) point.angle += 360.0f;
    // The orbit takes the wrapped degree value as radians.
    point.cx = toInt(static_cast<double>(point.cx) + toInt(std::cos(point.angle) * static_cast<float>(point.offsetX)));
    point.cy = toInt(static_cast<double>(point.cy) + toInt(std::sin(point.angle) * static_cast<float>(point.offsetY)));
  }

  return current(description);
}

std::vector<Ui2dQuad> EffectQuads::current(Description const& description) {
  if (description.centreX != x_ || description.centreY != y_ || description.width != width_ ||
      description.height != height_) {
    return advance(description);
  }
  // The colour is packed as alpha, red, green, blue from the top byte down. The alpha also applies
  // to the fixed red: alpha 0x80 gives 0x80FF3232.
  uint32_t const rgb = description.red ? 0xFF3232u
                                       : static_cast<uint32_t>(description.colourRed) << 16 |
                                             static_cast<uint32_t>(description.colourGreen) << 8 |
                                             description.colourBlue;
  colour_ = static_cast<uint32_t>(description.alpha) << 24 | rgb;
  for (Point& point : points_) point.colour = colour_;

  std::vector<Ui2dQuad> quads;
  // Mode 2 overrides perPoint. The single quad uses the element's own rectangle, not the eased
  // points.
  if (description.mode != 2 && description.perPoint) {
    quads.reserve(kPoints);
    for (Point const& point : points_) addRectQuad(quads, point.x, point.y, point.w, point.h, point.colour);
  } else {
    addRectQuad(quads, x_, y_, width_, height_, colour_);
  }
  return quads;
}

void EffectQuads::addRectQuad(std::vector<Ui2dQuad>& quads, int32_t centreX, int32_t centreY, int32_t width,
                              int32_t height, uint32_t colour) {
  // Integer halving drops the odd pixel: width 5 at centre 10 spans 8 to 12. The 64-bit halves
  // keep the sums below from overflowing before they saturate.
  int64_t const halfW = width / 2;
  int64_t const halfH = height / 2;
  // Corners saturate rather than wrap for points driven far off by the rate.
  int32_t const left = toInt(static_cast<double>(centreX - halfW));
  int32_t const right = toInt(static_cast<double>(centreX + halfW));
  int32_t const top = toInt(static_cast<double>(centreY - halfH));
  int32_t const bottom = toInt(static_cast<double>(centreY + halfH));
  Ui2dQuad quad;
  quad.points = {Ui2dPoint{left, top, colour}, Ui2dPoint{right, top, colour}, Ui2dPoint{right, bottom, colour},
                 Ui2dPoint{left, bottom, colour}};
  // Blended by the colour's alpha (inverse-alpha: an alpha near 255 leaves
  // mostly what lies under), so the swarm glows over its element instead of
  // hiding the element's text in a block of the same colour.
  quad.flags = kUi2dInverseAlpha;
  quads.push_back(quad);
}

}  // namespace zalvern::render
