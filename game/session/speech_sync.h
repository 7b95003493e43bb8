#pragma once
// Whether a speech morph is playing and how far it has got, in ticks of 1/30 s.
// The frame clock uses it to keep the game in step with a voice.

#include <cstdint>

namespace zalvern::game {

class SpeechMorph;

struct SpeechSync {
  bool active = false;
  float position = 0.0f;
};

// The state of a speech at the world time `nowMs`: active while a character
// speaks a loaded morph that has not finished; the position is the time
// since its start in ticks.
SpeechSync speechSyncOf(SpeechMorph const& speech, uint32_t nowMs);

}  // namespace zalvern::game
