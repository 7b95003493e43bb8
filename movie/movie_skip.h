#pragma once
// The skip and focus rules of a playing movie or splash image, and where the
// picture goes in the window: pure functions over a small state, so that the
// window player only feeds them its events and keys.

#include <array>
#include <cstdint>

namespace zalvern::game {

struct SkipState {
  int skipMode = 0;  // 0: the intro sequence; otherwise a single movie or image
  bool notFullscreen = false;
  bool* stopFollowing = nullptr;
  bool running = true;
  bool paused = false;
  bool armed = false;
};

// 0 (nothing held), 1 (a key or a gamepad button) or 2 (left Alt decides)
// from the game's 256 key states (DirectInput-style codes). Adjusts the array:
// either Shift marks the other, left Ctrl marks right Ctrl, Tab is cleared
// while left Alt is held. The highest held code decides.
int classifySkipInput(std::array<uint8_t, 256>& keys, bool anyPadButton);
// Keys held when a movie starts must be released before they can skip it.
void applySkipInput(SkipState& state, int input);
// A focus loss pauses a window and ends the sequence in full screen.
void applyFocusChange(SkipState& state, bool gained);

struct LetterboxRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// With keepAspect and a screen wider than the picture: full height, centred
// with side bars. Otherwise the whole screen.
LetterboxRect letterboxRect(int frameW, int frameH, int screenW, int screenH, bool keepAspect);

}  // namespace zalvern::game
