#pragma once
// What the HUD draws with: the gauge images and the stat and rank names read
// from the game folder, the centre cross and the number texts of the
// shoot-mode screen. The drawings themselves are HudViewport's and
// HudParticle's (hud.h). The gauge images are bitmaps 256 (left gauge),
// 257 (right gauge) and 258 (level bar) of the draw list; the session hands
// those bitmaps to the renderer.

#include <array>
#include <cstdint>
#include <string>

#include "formats/game_files.h"
#include "game/ui/hud.h"

namespace zalvern::render {
class Ui2dList;
}  // namespace zalvern::render

namespace zalvern::game {

inline constexpr uint64_t kLeftGaugeBitmap = 256;
inline constexpr uint64_t kRightGaugeBitmap = 257;
inline constexpr uint64_t kLevelBarBitmap = 258;

struct HudResources {
  int32_t width = 0;  // of "Images/jauge1.bmp"
  int32_t height = 0;
  uint8_t leftGaugeLoaded = 0;   // "Images/jauge1.bmp"
  uint8_t rightGaugeLoaded = 0;  // "Images/jauge2.bmp"
  uint8_t levelBarLoaded = 0;    // "Images/jaugeg.bmp"
  std::array<std::string, 6> statNames;
  std::array<std::string, 5> rankNames;
};

// A file that cannot be read or decoded leaves its flag clear (the names
// empty for "IAM/SNEAK").
HudResources loadHudResources(GameFiles const& files);

// Four white bars around the centre of a width x height screen.
void drawCenterCross(int width, int height, int layer, render::Ui2dList& list);

// "{C}{M}{I255255255}" and a b (multiply) or a + 100 b, modulo 100000.
std::string gaugeNumberText(bool multiply, float a, float b);
// Empty for -1, else the number.
std::string numberTextOrEmpty(int n);
// "{C}" and the number.
std::string centeredNumberText(int n);

}  // namespace zalvern::game
