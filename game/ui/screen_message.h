#pragma once
// The two small texts over the running game: the message line at the bottom
// of the screen, shown for a time that grows with its length (the scenario's
// text messages and object descriptions; an empty text clears it), and the
// centred text of a timed sequence near the top. Both are laid out through
// the session's text context in frame pixels.

#include <cstdint>
#include <string>

#include "game/ui/text_layout.h"

namespace zalvern::game {

// The message line of one game. Put back whole by
// ScreenMessage::resetForNewGame.
struct ScreenMessagePlay {
  std::string text;
  uint8_t visible = 0;
  int32_t expiry = 0;  // game time in ms until which it is shown
  int32_t top = 0;     // pixel y of the text box
};

class ScreenMessage : public ScreenMessagePlay {
 public:
  static constexpr int kFont = kFontVoiceOff;
  static constexpr int kMargin = 16;

  // Replaces the message; the height of its laid-out text in pixels.
  int show(std::string const& text, int nowMs, TextContext const& ctx);
  // Draws the message unless it is hidden or the step is suppressed; it
  // expires once nowMs reaches its expiry (still drawn in that step). True
  // when it drew.
  bool draw(int nowMs, bool suppressed, TextContext const& ctx, bool drawEnabled);
  // A new game shows no message of the last one.
  void resetForNewGame() { static_cast<ScreenMessagePlay&>(*this) = {}; }
};

// The game timer's text, centred in a band below the top of the frame.
void drawGameTimerText(std::string const& text, TextContext const& ctx);

}  // namespace zalvern::game
