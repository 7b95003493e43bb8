/*
 * Checks how a speech's morph is turned into a followed position and an active flag, by filling in
 * a SpeechMorph by hand and asking speechSyncOf at chosen times.
 */
#include "game/session/speech_sync.h"

#include <gtest/gtest.h>

#include "game/characters/perso_system.h"
#include "game/characters/speech_morph.h"

namespace zalvern::game {
namespace {

TEST(SpeechSyncTest, FollowsAPlayingMorphInTicks) {
  PersoSystem persos;
  GameFiles files{"."};
  SpeechMorph speech{files, persos};
  EXPECT_FALSE(speechSyncOf(speech, 0).active);

  // The position runs at 0.03 frames per millisecond from startTime: at 21500, 1500 ms have
  // passed, giving frame 45. The 90 frames fill 3000 ms, yet the speech is still active at 3032 ms
  // and has ended at 3033 ms.
  speech.slot = 4;
  speech.startTime = 20000;
  speech.loaded = true;
  speech.morph.frameCount = 90;
  struct Case {
    uint32_t now;
    bool active;
    float position;
  } const cases[] = {{20000, true, 0.0f}, {21500, true, 45.0f}, {23032, true, 90.96f}, {23033, false, 90.99f}};
  for (auto const& c : cases) {
    SpeechSync const sync = speechSyncOf(speech, c.now);
    EXPECT_EQ(sync.active, c.active) << c.now;
    EXPECT_NEAR(sync.position, c.position, 1e-4f) << c.now;
  }

  // A speech whose file did not play is not followed, though it counts as
  // speaking.
  speech.loaded = false;
  speech.failed = true;
  EXPECT_FALSE(speech.isFinished(21000));
  EXPECT_FALSE(speechSyncOf(speech, 21000).active);
}

}  // namespace
}  // namespace zalvern::game
