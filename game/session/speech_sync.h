#pragma once
// Whether a speech morph is playing and how far it has got, in ticks of 1/30 s.
// The frame clock uses it to keep the game in step with a voice.

namespace zalvern::game {

struct SpeechSync {
  bool active = false;
  float position = 0.0f;
};

}  // namespace zalvern::game
