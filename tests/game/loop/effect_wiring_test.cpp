// The effect system in the game step: the loop's effects step and the
// character host's voice step.

#include "game/loop/effect_wiring.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "game/characters/perso_system.h"
#include "game/loop/game_character_host.h"
#include "game/loop/game_loop.h"
#include "tests/game/characters/control_fixture.h"

namespace zalvern::game {
namespace {

TEST(EffectWiring, MoveEventsRunThroughTheVoiceAndEffectsSteps) {
  GameLoop loop{GameParts{}};
  PersoSystem persos;
  GameCharacterHost characters;
  characters.persos = &persos;
  EffectSystem effects;
  std::vector<std::string> sounds;
  effects.playSound = [&sounds](unsigned area, short id, bool, EffectSystem::Vec3 const*, float, float, unsigned) {
    sounds.push_back(fmt::format("{} {}", static_cast<int>(area), id));
    return 1;
  };
  int listenerCalls = 0;
  connectLoopEffects(loop, characters, effects, [&listenerCalls] {
    ++listenerCalls;
    return EffectSystem::Vec3{1, 2, 3};
  });

  // A move whose one event plays sound 5 at once.
  auto ctl = entryGroups(1, [](formats::CtlFile::Move& move, zalvern::testing::RecordStore& store) {
    move.shorts[0] = 0x8;
    formats::CtlFile::Voice voice;
    voice.shorts = {0, 5};
    move.voices = store.keep(std::vector{voice});
  });
  Perso& perso = *persos.perso(3);
  CharacterControl& control = giveControl(perso, ctl);
  control.current = {0, 0};
  control.frame = 1.0f;

  characters.UpdateChildVoices(perso);
  ASSERT_EQ(effects.characterEvents()[0].character, 3);
  loop.step(2.0f);
  EXPECT_EQ(listenerCalls, 1);
  EXPECT_EQ(effects.lastDt(), 2.0f);
  EXPECT_EQ(sounds, std::vector<std::string>{"-2 5"});
  EXPECT_EQ(effects.characterEvents()[0].inUse, 0);

  // The same move standing still starts nothing.
  control.previous = control.current;
  control.prevFrame = control.frame;
  characters.UpdateChildVoices(perso);
  EXPECT_EQ(effects.characterEvents()[0].inUse, 0);
}

TEST(EffectWiring, CharacterMovesCopyTheControl) {
  auto ctl = entryGroups(2);
  Perso perso;
  CharacterControl& control = giveControl(perso, ctl);
  control.current = {1, 0};
  control.previous = {0, 0};
  control.frame = 4.0f;
  control.prevFrame = 3.0f;
  EffectSystem::CharacterMoves const moves = characterMovesOf(control);
  EXPECT_EQ(moves.current, (formats::CtlRef{1, 0}));
  EXPECT_EQ(moves.previous, (formats::CtlRef{0, 0}));
  EXPECT_EQ(moves.frame, 4.0f);
  EXPECT_EQ(moves.prevFrame, 3.0f);
}

}  // namespace
}  // namespace zalvern::game
