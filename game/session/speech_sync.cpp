/*
 * Samples a speech at one moment, filling in the position even when it is inactive.
 */
#include "game/session/speech_sync.h"

#include "game/characters/speech_morph.h"

namespace zalvern::game {

SpeechSync speechSyncOf(SpeechMorph const& speech, uint32_t nowMs) {
  SpeechSync sync;
  sync.active = speech.slot >= 0 && speech.loaded && !speech.isFinished(nowMs);
  // 1500 ms after the start give 45 ticks.
  sync.position = static_cast<float>(static_cast<double>(nowMs - speech.startTime) * 0.03);
  return sync;
}

}  // namespace zalvern::game
