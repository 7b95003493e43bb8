#pragma once
// ScreenFade: the full-screen fade to or from a colour and the "curtain", two
// dark bars that close in from the top and bottom of the screen and open
// again. The session starts fades and moves the curtain; once per game step
// `update` advances both by the step's time (game ticks of 1/30 s) and hands
// out the quads to draw over the 2D screen, always on layer 9.

#include <cstdint>
#include <vector>

#include "render/ui2d_list.h"

namespace zalvern::render {

class ScreenFade {
 public:
  static constexpr int kLayer = 9;
  static constexpr float kCurtainTicks = 60.0f;

  // Fade types.
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kToColour = 1;    // coverage rises to full and stays
  static constexpr int32_t kFromColour = 2;  // coverage falls to nothing, then the fade ends

  // Curtain states.
  static constexpr int32_t kCurtainClosing = 3;  // closing, or closed
  static constexpr int32_t kCurtainOpening = 4;

  struct Quad {
    Ui2dQuad quad;
    int layer = kLayer;
  };

  void reset();
  // Refused (false, nothing changes) while a fade runs, unless a fade to the
  // colour is followed by a fade from it.
  bool start(int32_t type, uint32_t colour, int32_t duration, int32_t delay);
  // Closes the curtain (a curtain closing or closed stays as it is), or
  // opens it when it is closing or closed.
  void setCurtain(bool closed);
  // Advances by `dt` ticks; the fade quad first, then the bottom and the top bar.
  std::vector<Quad> update(float dt, int32_t width, int32_t height);
  // The same into `quads`, emptied first; its memory is kept.
  void update(float dt, int32_t width, int32_t height, std::vector<Quad>& quads);

  int32_t type = kNone;
  uint32_t colour = 0;  // 0xRRGGBB
  float duration = 0.0f;
  float elapsed = 0.0f;
  float delay = 0.0f;
  int32_t curtain = 0;
  float curtainElapsed = 0.0f;
  float curtainDuration = 0.0f;

 private:
  void addFade(std::vector<Quad>& quads, float dt, int32_t width, int32_t height);
  void addCurtain(std::vector<Quad>& quads, float dt, int32_t width, int32_t height);
};

}  // namespace zalvern::render
