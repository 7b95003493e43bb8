// What a scenario leaves behind when the next one starts (a saved game loaded
// over it), the scenario's speech command through a placement that holds no
// character, and a speech for a slot that holds none.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// The character slot of a character placed in the current scene slot.
int placedSlotOf(GameSession& s, int characterId) {
  auto const& ids = s.sceneSlots.characterIds();
  auto const found = std::find(ids.begin(), ids.end(), static_cast<int16_t>(characterId));
  return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

// Host command 144 through a placement that holds no character: the line is
// spoken by the crowd's speaker, the character of kind 1 that the crowd's
// area load noted, whatever the character rows say when the line comes. An
// area without a crowd notes none, so no one speaks there, even with a
// character of kind 1 in it. A slot the characters never wrote (below -1)
// speaks through no one. Either way the speech that ran stops.
TEST(SessionSpeechCommandTest, APlacementWithoutACharacterSpeaksThroughTheCrowdsSpeaker) {
  struct Case {
    char const* what;
    bool crowd;          // area 0 has a crowd, loaded with the opponent of kind 1
    int32_t kindAtLine;  // the opponent's kind when the line comes
    int16_t placementSlot;
    bool speaks;
  };
  for (Case const c : {Case{"the crowd's speaker, no longer of kind 1", true, 0, -1, true},
                       Case{"a character of kind 1 without a crowd", false, 1, -1, false},
                       Case{"no crowd and no character of kind 1", false, 0, -1, false},
                       Case{"a slot no character wrote", true, 1, -2, false}}) {
    SCOPED_TRACE(c.what);
    testing::SessionWorld world({.outdoor = c.crowd, .dialogue = true, .crowdSpeaker = c.crowd});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    int const opponent = placedSlotOf(s, SyntheticGame::kOpponentId);
    ASSERT_GE(opponent, 0);
    ASSERT_EQ(s.passers.dialogueSlot, c.crowd ? opponent : -1);
    // The opponent's record's kind (the s32 at row offset 176).
    std::span<uint8_t> const row = s.persos.editableCharacterRow(SyntheticGame::kOpponentId);
    ASSERT_GE(row.size(), 180u);
    std::fill(row.begin() + 176, row.begin() + 180, uint8_t{0});
    row[176] = static_cast<uint8_t>(c.kindAtLine);
    ASSERT_EQ(s.sceneSlots.characterSlotForKey(1), c.kindAtLine == 1 ? opponent : -1);
    formats::CharacterPlacement const* placement =
        s.sceneSlots.findCharacterPlacement(s.sceneSlots.currentSlot(), SyntheticGame::kCharacterId);
    ASSERT_NE(placement, nullptr);
    // As when its character found no free slot (-1), or as the file holds it
    // before the characters write it.
    placement->slot = c.placementSlot;
    // The player speaks: a new line stops that speech in every case.
    s.startSpeech(s.persos.controlledSlot(), "hello");
    ASSERT_EQ(s.speech.slot, s.persos.controlledSlot());

    vm::TagContext caller;
    caller.ownerKind = s.sceneSlots.currentSlot();
    std::vector<int32_t> const args{SyntheticGame::kCharacterId, 0x3456, 0x12};
    EXPECT_TRUE(s.loopHost->hostCommand(144, args, caller));
    EXPECT_EQ(s.speech.slot, c.speaks ? opponent : -1);
    EXPECT_EQ(s.characters.globals.interrupted, c.speaks ? 0 : 1);
    EXPECT_EQ(s.persos.perso(opponent)->controlMode == Perso::kModeSpeaking, c.speaks);
  }
}

// A speech for a character slot that holds no character (a slot the
// characters left free, one past the table, or -1 with no speaker noted for
// the area) plays no voice and moves no face, and is over at once: the speech
// that ran stops and the speech-done flag stays set, so nothing waits for it.
// A character's speech plays its voice until it is done.
TEST(SessionSpeechCommandTest, ASpeechForAFreeSlotIsOverAtOnce) {
  testing::SessionWorld world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  int const player = s.persos.controlledSlot();
  ASSERT_GE(player, 0);
  int freeSlot = -1;
  for (int slot = PersoSystem::kSlotCount - 1; slot >= 0 && freeSlot < 0; --slot) {
    if (s.persos.perso(slot)->state == Perso::kFree) freeSlot = slot;
  }
  ASSERT_GE(freeSlot, 0);
  std::string const voice = "VOICEOFF\\" + SyntheticGame::kKeyVoiceOff;
  struct Case {
    char const* what;
    int slot;
    bool speaks;
  };
  ASSERT_EQ(s.passers.dialogueSlot, -1);
  for (Case const c : {Case{"the player", player, true}, Case{"a free slot", freeSlot, false},
                       Case{"a slot past the table", PersoSystem::kSlotCount, false},
                       Case{"no slot and no speaker", -1, false}}) {
    SCOPED_TRACE(c.what);
    // The player's speech is still under way when the case's comes.
    s.startSpeech(player, voice);
    ASSERT_EQ(s.speech.slot, player);
    s.audio.stopVoice();
    s.startSpeech(c.slot, voice);
    EXPECT_EQ(s.audio.voice() != audio::GameAudio::kNoSound, c.speaks);
    EXPECT_EQ(s.speech.slot, c.speaks ? c.slot : -1);
    if (Perso const* p = s.persos.perso(c.slot)) EXPECT_EQ(p->controlMode == Perso::kModeSpeaking, c.speaks);
    world.step();
    EXPECT_EQ(s.characters.globals.interrupted, c.speaks ? 0 : 1);
  }
}

// The collision body of the player's own slider.
constexpr int kPlayerSliderBody = 0x100F0;

bool hasBody(CollisionEntries const& bodies, int id) {
  auto const& entries = bodies.entries();
  return std::any_of(entries.begin(), entries.end(), [id](CollisionEntries::Entry const& e) { return e.id == id; });
}

// A saved game loaded over a game that has asked for a scene change (asked
// for, or half played with the world hidden) or whose script waits for a
// track of a group its player lacks (kept while the game stood frozen), that
// has called a slider (or kept it as the player's own) and turned the fall
// reaction off: the loaded game has nothing pending and shows its world from
// its first step, has no slider of the last game, neither called nor kept as
// the player's own nor its body, and its player falls.
TEST(SessionScenarioResetTest, WhatTheLastGameLeftPendingDoesNotReachTheLoadedOne) {
  struct Case {
    char const* what;
    int32_t pendingGroup;
    vm::TagContextRef waitingContext;
    uint8_t worldShown;
    bool keptAsOwn;  // the called slider became the player's own, as at an area change
  };
  for (Case const c : {Case{"a scene change asked for", -1, {}, 1, false},
                       Case{"a scene change half played", -1, {}, 0, false},
                       Case{"a track of a group the player lacks", 0, {3, 1}, 1, false},
                       Case{"the player's own slider kept", 0, {}, 1, true}}) {
    SCOPED_TRACE(c.what);
    testing::SessionWorld world({.outdoor = true, .savedGame = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    world.step();
    Perso const* player = s.persos.controlled();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(s.passers.callSlider(player->position));
    ASSERT_GE(s.passers.currentSlot, 0);
    ASSERT_LT(s.passers.currentSlot, PasserSystem::kSlotCount);
    if (c.keptAsOwn) {
      s.passers.keepCurrentAsPlayerSlider();
      ASSERT_EQ(s.passers.playerSlider.present, 1);
      ASSERT_TRUE(hasBody(*s.passers.bodies, kPlayerSliderBody));
    }
    s.characters.fallSuppressed = true;  // as a script's DisableTagCharacterFallReaction
    CharacterGlobals& globals = s.characters.globals;
    globals.pendingGroup = c.pendingGroup;
    globals.pendingVariable = c.waitingContext;
    globals.worldShown = c.worldShown;

    s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
    for (int i = 0; i < 10; ++i) {
      world.step();
      ASSERT_EQ(s.savedGames.currentSave.name, SyntheticGame::kSavedName) << "loaded at once";
      EXPECT_EQ(globals.worldShown, 1) << "step " << i;
      EXPECT_EQ(globals.pendingGroup, 0) << "step " << i;
      EXPECT_TRUE(globals.pendingVariable.empty()) << "step " << i;
    }
    EXPECT_EQ(s.passers.currentSlot, -1);
    EXPECT_EQ(s.passers.playerSlider.present, 0);
    EXPECT_FALSE(hasBody(*s.passers.bodies, kPlayerSliderBody)) << "no unseen body of the last game's slider";
    EXPECT_FALSE(s.characters.fallSuppressed);
    EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
  }
}

// A saved game loaded while a scripted track of the last game still plays,
// its context waiting for the track's end: the loaded game's terminal, which
// its area script opens and waits for, keeps its waiting script, and its
// close lets the script go on.
TEST(SessionScenarioResetTest, ATrackOfTheLastGameDoesNotTakeTheLoadedGamesWaitingScript) {
  testing::SessionWorld world({.startMenu = true, .savedGame = true, .terminal = true});
  ASSERT_TRUE(world.make());
  GameSession& s = *world.session;
  s.start();
  for (int i = 0; i < 3; ++i) world.step();
  ASSERT_TRUE(s.closeStartMenu());
  CharacterGlobals& globals = s.characters.globals;
  // The title's script has its menu's answer and ends.
  for (int i = 0; i < 10 && s.tagVm.foreground() != nullptr; ++i) world.step();
  ASSERT_EQ(s.tagVm.foreground(), nullptr);
  ASSERT_TRUE(globals.pendingVariable.empty());
  // A track of group 6 plays; the context in slot 3 waits for its end.
  globals.pendingGroup = 7;
  vm::TagContextRef const lastGames{3, 1};
  globals.pendingVariable = lastGames;

  s.menuHost.requestLoad(SyntheticGame::kSavedSlot);
  for (int i = 0; i < 10 && !s.screens.isOpen(SyntheticGame::kTerminalScreen); ++i) world.step();
  ASSERT_TRUE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
  EXPECT_EQ(globals.pendingGroup, 0);
  EXPECT_FALSE(globals.pendingVariable.empty()) << "the terminal's script waits";
  EXPECT_NE(globals.pendingVariable, lastGames);
  for (int i = 0; i < 400 && s.screens.isOpen(SyntheticGame::kTerminalScreen); ++i) {
    world.step(i % 2 == 0 ? ui::kInputClose : 0);
  }
  ASSERT_FALSE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
  for (int i = 0; i < 3; ++i) world.step();
  EXPECT_TRUE(globals.pendingVariable.empty());
  EXPECT_EQ(s.world.state().variable(SyntheticGame::kTerminalVariable).value(), 0) << "the terminal's answer";
  EXPECT_EQ(s.tagVm.foreground(), nullptr) << "the script went on and ended";
}

}  // namespace
}  // namespace zalvern::game
