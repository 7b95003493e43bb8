#pragma once
// EffectQuads: the animated highlight of a UI element, sixteen coloured
// quads that glide towards the element's rectangle and orbit around it. The
// state lives with its element between frames; each frame the element code
// describes the element, calls advance and adds the returned quads to the 2D
// draw list. A new rectangle seeds the points again from the element's
// random source.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "render/ui2d_list.h"

namespace zalvern::render {

class EffectQuads {
 public:
  static constexpr int kPoints = 16;
  static constexpr uint32_t kFlags = 0x398400;
  static constexpr uint32_t kSquareFlags = 0x3D8400;  // width and height within a factor of two

  // The element as its drawing code sees it this frame.
  struct Description {
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t alpha = 0;
    bool red = false;  // the colour 0xFF3232 instead of the bytes below
    uint8_t colourRed = 0;
    uint8_t colourGreen = 0;
    uint8_t colourBlue = 0;
    bool perPoint = false;  // one quad per point
    int32_t mode = 0;       // 2: one quad for the whole element
    float rate = 1.0f;      // scales every step
    float spare = 0.0f;
    std::function<int()> random;
  };

  struct Point {
    int32_t cx = 0;  // eased centre
    int32_t cy = 0;
    int32_t x = 0;  // drawn centre
    int32_t y = 0;
    float sizeScale = 1.0f;
    int32_t w = 0;
    int32_t h = 0;
    float ease = 0.5f;  // share of the remaining distance covered per step
    int32_t offsetX = 0;  // orbit radii
    int32_t offsetY = 0;
    float angle = 0.0f;
    float speed = 0.0f;
    uint32_t colour = 0;
  };

  EffectQuads();

  // One animation step; the quads to draw.
  std::vector<Ui2dQuad> advance(Description const& description);
  // The quads of the swarm where it stands, in the description's colour,
  // without a step: a frame drawn again between two steps. A new rectangle
  // still lays the swarm out and steps it, as `advance` does.
  std::vector<Ui2dQuad> current(Description const& description);
  // Seeds the sixteen points for the description's rectangle.
  void layout(Description const& description);
  // Appends the axis-aligned quad of that centre and size in one colour,
  // drawn with the inverse-alpha blend.
  static void addRectQuad(std::vector<Ui2dQuad>& quads, int32_t centreX, int32_t centreY, int32_t width,
                          int32_t height, uint32_t colour);

  // The step of one eased move: at least one pixel towards the target, else
  // the share truncated; 0 for a share that is not a number.
  static int32_t easeStep(float share);

  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t colour() const { return colour_; }
  uint32_t flags() const { return flags_; }
  std::array<Point, kPoints> const& points() const { return points_; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t colour_ = 0;
  uint32_t flags_ = 0;
  std::array<Point, kPoints> points_{};
};

}  // namespace zalvern::render
