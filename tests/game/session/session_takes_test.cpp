// Takes of the player inside other takes: what a dialogue's scripts start
// (an answer's or a condition's: a picture, a message's picture, a 2D
// screen, a hand-over to a scene object, a duel), a duel started under a
// picture, and a speech of the player. The inner take shows and ends by its
// own key; when it led on, the dialogue goes on from where it was; and once
// all is over the player is in the mode it had before, held by nothing, and
// walks as far as a fresh player.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_opcodes.h"

// The test programs are built several files to a unit: this file's names
// live in a namespace of their own.
namespace zalvern::game::takes_test {
namespace {

using testing::SyntheticGame;
using testing::SyntheticGameVariant;
using testing::TagAssembler;
using vm::TagOpcode;

// The dialogue menu's keys, as the listening graph turns inputs into them.
constexpr uint32_t kValidate = 0x10;
constexpr uint32_t kDown = 0x8;
// A key that no picture came with: a command's picture ends on it.
constexpr uint32_t kNewKey = 0x1;
constexpr uint8_t kShowPicture = 94;
constexpr uint8_t kShowMessage = 92;
// The door of area 0's scene script: it runs its path and its camera
// editing, then ends.
constexpr int16_t kDoor = 1;
constexpr int kWalkSteps = 30;
constexpr uint64_t kImage = uint64_t{1} << 32;

std::vector<uint8_t> onePicture() {
  testing::BmpFixture fixture;
  fixture.width = 32;
  fixture.height = -24;
  fixture.storedPixels.assign(32 * 24, SyntheticGame::kCutsceneColour);
  return testing::writeBmp(fixture).take();
}

struct Takes : testing::SessionWorld {
  explicit Takes(SyntheticGameVariant const& variant) : SessionWorld(variant) {
    folder.write("IMAGES/001a2b.BMP", onePicture());
  }

  GameSession& s() { return *session; }
  Perso& player() { return *s().persos.controlled(); }
  int32_t menuState() { return s().characters.globals.textMenuState; }
  bool inDialogue() { return ControlTakes::holdingMode(TakeKind::dialogue, player().controlMode); }

  // Steps until the dialogue shows a line and waits for the player.
  bool untilALine() {
    return stepUntil([this] { return inDialogue() && menuState() == 2; }, 60);
  }
  // Validates the shown line and steps until the answers are offered.
  bool untilTheAnswers() {
    step(kValidate);
    return stepUntil([this] { return menuState() == 4; }, 20);
  }
  // Chooses the answer `index` (0 the first) of the offered ones.
  void choose(int index) {
    for (int i = 0; i < index; ++i) {
      step(kDown);
      step();
    }
    step(kValidate);
  }
  // Steps until the dialogue is over; whether it ended.
  bool untilTheDialogueEnds() {
    return stepUntil([this] { return !inDialogue() && s().dialogues.dialogueCharacter == -1; }, 20);
  }

  // Whether this step's overlay draws the cutscene picture.
  bool pictureDrawn() {
    auto const& cutscene = s().tagMessageState.cutscene;
    if (cutscene.index < 0) return false;
    uint64_t const id = kImage | static_cast<uint64_t>(cutscene.index + 0x8000);
    for (auto const& command : s().overlayDrawList.commands()) {
      auto const* bitmap = std::get_if<render::Ui2dBitmap>(&command.payload);
      if (bitmap != nullptr && bitmap->bitmapId == id) return true;
    }
    return false;
  }
  formats::ScxObject const* door() { return s().sceneGraph.findSceneObject(kDoor, SyntheticGame::kArea); }

  // How far the player walks with the forward action held.
  float walk() {
    Perso const& p = player();
    std::array<float, 3> const from = p.position;
    for (int i = 0; i < kWalkSteps; ++i) step(SyntheticGame::kForwardInput);
    return std::hypot(p.position[0] - from[0], p.position[2] - from[2]);
  }
};

// An inner take: the mode it holds the player in, whether it shows, and
// its own end (false when it never comes).
struct Inner {
  int32_t mode;
  std::function<bool(Takes&)> shows;
  std::function<bool(Takes&)> end;
};

Inner picture() {
  return {Perso::kModeCutscene,
          [](Takes& w) {
            w.step();
            return w.pictureDrawn();
          },
          [](Takes& w) {
            w.step(kNewKey);
            w.step();
            return w.player().controlMode != Perso::kModeCutscene;
          }};
}

Inner messagePicture() {
  return {Perso::kModeCutscene,
          [](Takes& w) {
            w.step();
            return w.pictureDrawn();
          },
          [](Takes& w) {
            // Keys do not end it: the next message does.
            w.step(kNewKey);
            EXPECT_EQ(w.player().controlMode, Perso::kModeCutscene) << "keys do not end it";
            w.runScript(TagAssembler().op(kShowMessage).w(SyntheticGame::kNoteObject));
            w.step();
            w.step();
            return w.player().controlMode != Perso::kModeCutscene;
          }};
}

Inner terminal() {
  return {Perso::kModeScriptMachine,
          [](Takes& w) {
            w.step();
            return w.s().screens.isOpen(SyntheticGame::kTerminalScreen) &&
                   w.s().characters.globals.scriptedScreenState == CharacterGlobals::kScreenOpen;
          },
          [](Takes& w) {
            // The close key, held once the terminal's opening pause is over.
            for (int i = 0; i < 400 && w.s().screens.isOpen(SyntheticGame::kTerminalScreen); ++i) {
              w.step(i % 2 == 0 ? ui::kInputClose : 0);
            }
            for (int i = 0; i < 3; ++i) w.step();
            return !w.s().screens.isOpen(SyntheticGame::kTerminalScreen);
          }};
}

Inner theDoor() {
  return {Perso::kModeScripted, [](Takes& w) { return w.door() != nullptr && w.door()->active != 0; },
          [](Takes& w) {
            bool const ran = w.stepUntil([&w] { return w.door()->active == 0; }, 120);
            w.step();
            return ran;
          }};
}

TagAssembler showPicture() { return std::move(TagAssembler().op(kShowPicture).w(SyntheticGame::kCutsceneImage)); }
TagAssembler showPictureMessage() {
  return std::move(TagAssembler().op(kShowMessage).w(SyntheticGame::kPictureObject));
}
TagAssembler openTerminal() {
  return std::move(TagAssembler().op(TagOpcode::ShowTagI2DBitmap).v(SyntheticGame::kTerminalScreen).v(-1).v(-1));
}
TagAssembler handToTheDoor() { return std::move(TagAssembler().op(TagOpcode::ReplaceTagSceneObject).w(kDoor).v(0)); }
TagAssembler startTheDialogue() {
  return std::move(TagAssembler().op(TagOpcode::LoadTagDialog).v(SyntheticGame::kDialogue));
}

std::vector<uint8_t> code(TagAssembler script) { return script.end().build(); }

struct Case {
  char const* name;
  // The script of the dialogue's first answer: its line script, run as it
  // is chosen, or (`condition`) its condition, run as the answers are
  // offered once the line is over.
  TagAssembler script;
  bool condition;
  // The answer leads on to the dialogue's second line.
  bool leadsOn;
  Inner inner;
};

// One case: the dialogue, its inner take, and what follows.
void takeInsideTheDialogue(Case const& c) {
  SyntheticGameVariant variant{.dialogue = true};
  if (c.condition) variant.firstAnswerCondition = code(TagAssembler(c.script).pushInt(1));
  else variant.firstAnswerScript = code(c.script);
  variant.firstAnswerLeadsOn = c.leadsOn;
  Takes world(variant);
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = world.s();
  int32_t const before = world.player().controlMode;
  ASSERT_EQ(before, Perso::kModeControlFile);
  ASSERT_TRUE(world.untilALine()) << "the dialogue shows its line";

  if (c.condition) {
    world.step(kValidate);
    world.stepUntil([&] { return world.player().controlMode == c.inner.mode; }, 10);
  } else {
    ASSERT_TRUE(world.untilTheAnswers());
    world.choose(0);
  }
  ASSERT_EQ(world.player().controlMode, c.inner.mode) << "the inner take holds the player";
  EXPECT_TRUE(c.inner.shows(world)) << "the inner take shows";
  ASSERT_TRUE(c.inner.end(world)) << "the inner take ends by its own key";
  if (c.leadsOn || c.condition) {
    // Back in the dialogue, which goes on from where it was: the next
    // line, or the answers offered.
    ASSERT_TRUE(world.inDialogue()) << "mode " << world.player().controlMode;
    if (c.leadsOn) {
      ASSERT_TRUE(world.untilALine());
      ASSERT_TRUE(world.untilTheAnswers());
    } else {
      ASSERT_TRUE(world.stepUntil([&] { return world.menuState() == 4; }, 10));
    }
    world.choose(0);
  }
  ASSERT_TRUE(world.untilTheDialogueEnds()) << "mode " << world.player().controlMode;
  EXPECT_EQ(world.player().controlMode, before);
  EXPECT_TRUE(world.player().takes.empty()) << world.player().takes.entries().size() << " takes left";
  EXPECT_NEAR(world.walk(), SyntheticGame::kWalkStride * kWalkSteps, 1e-3) << "the player walks as a fresh player";
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

TEST(SessionTakesTest, ATakeInsideTheDialogueShowsEndsByItsKeyAndGivesThePlayerBack) {
  Case const cases[] = {
      {"an answer's picture that ends the dialogue", showPicture(), false, false, picture()},
      {"an answer's picture that leads on", showPicture(), false, true, picture()},
      {"an answer's message picture that ends the dialogue", showPictureMessage(), false, false, messagePicture()},
      {"an answer's screen that ends the dialogue", openTerminal(), false, false, terminal()},
      {"an answer's screen that leads on", openTerminal(), false, true, terminal()},
      {"an answer's hand-over that ends the dialogue", handToTheDoor(), false, false, theDoor()},
      {"an answer's hand-over that leads on", handToTheDoor(), false, true, theDoor()},
      {"a condition's picture as the answers come", showPicture(), true, false, picture()},
      {"a condition's screen as the answers come", openTerminal(), true, false, terminal()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    takeInsideTheDialogue(c);
  }
}

// The most steps a fought duel lasts, its camera travel and its replay
// included.
constexpr int kDuelLimit = 900;

// The saved game, loaded from the start menu: the dialogue's speaker stands
// a punch's reach before the player.
bool loadTheSavedGame(Takes& world) {
  if (!world.make()) return false;
  GameSession& s = world.s();
  s.setWritesAllowed(false, true);
  s.start();
  for (int i = 0; i < 3; ++i) world.step();
  if (!s.closeStartMenu()) return false;
  s.requestLoad(SyntheticGame::kSavedSlot);
  for (int i = 0; i < 10; ++i) world.step();
  return s.sceneSlots.areaOf(s.sceneSlots.currentSlot()) == SyntheticGame::kArea && s.persos.controlled() != nullptr;
}

// Taps the punch key until the duel is over; whether it ended.
bool fightItOut(Takes& world) {
  GameSession& s = world.s();
  for (int i = 0; i < kDuelLimit && s.duel->opponentSlot != -1; ++i) {
    world.step(i % 15 < 3 ? SyntheticGame::kPunchInput : 0);
  }
  return s.duel->opponentSlot == -1;
}

TagAssembler startTheDuel() {
  return std::move(
      TagAssembler().op(TagOpcode::StartTagDuel).v(SyntheticGame::kOpponentId).v(SyntheticGame::kDuelCameraTravel).v(0));
}

// A duel that an answer starts as it ends the dialogue holds the player
// until the fight is over, and one that a script starts while a picture is
// up gives the player back to the picture, which still shows and ends by
// its key; then the player walks, the world shown again.
enum class Outer { answerEnding, answerLeadingOn, picture };

void duelInside(Outer outer) {
  SyntheticGameVariant variant{.startMenu = true, .savedGame = true, .dialogue = true, .duelFight = true,
                               .scriptedStages = true};
  variant.firstAnswerScript = code(startTheDuel());
  variant.firstAnswerLeadsOn = outer == Outer::answerLeadingOn;
  Takes world(variant);
  ASSERT_TRUE(loadTheSavedGame(world));
  GameSession& s = world.s();
  ASSERT_EQ(world.player().controlMode, Perso::kModeControlFile);
  float const fresh = [&] {
    Takes other(variant);
    EXPECT_TRUE(loadTheSavedGame(other));
    return other.walk();
  }();
  if (outer != Outer::picture) {
    world.runScript(startTheDialogue());
    ASSERT_TRUE(world.untilALine());
    ASSERT_TRUE(world.untilTheAnswers());
    world.choose(0);
  } else {
    world.runScript(showPicture());
    world.step();
    ASSERT_EQ(world.player().controlMode, Perso::kModeCutscene);
    world.runScript(startTheDuel());
    world.step();
  }
  ASSERT_NE(s.duel->opponentSlot, -1) << "the duel started";
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_EQ(world.player().controlMode, Perso::kModeDuelCamera) << "the fight holds the player";
  ASSERT_TRUE(fightItOut(world)) << "the fight never ended";
  world.step();
  if (outer == Outer::picture) {
    ASSERT_EQ(world.player().controlMode, Perso::kModeCutscene) << "back to the picture";
    world.step();
    EXPECT_TRUE(world.pictureDrawn());
    ASSERT_TRUE(picture().end(world));
  }
  if (outer == Outer::answerLeadingOn) {
    // Back in the dialogue, listening again with the graph the fight's end
    // put back: its next line, its answer.
    ASSERT_TRUE(world.inDialogue()) << "mode " << world.player().controlMode;
    ASSERT_TRUE(world.untilALine());
    ASSERT_TRUE(world.untilTheAnswers());
    world.choose(0);
    ASSERT_TRUE(world.untilTheDialogueEnds());
  }
  EXPECT_EQ(world.player().controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(world.player().takes.empty()) << world.player().takes.entries().size() << " takes left";
  EXPECT_EQ(s.characters.globals.worldShown, 1);
  EXPECT_NEAR(world.walk(), fresh, 1e-3) << "the player walks as a fresh player";
}

TEST(SessionTakesTest, ADuelInsideADialogueOrAPictureHoldsThePlayerUntilTheFightIsOver) {
  for (Outer const outer : {Outer::answerEnding, Outer::answerLeadingOn, Outer::picture}) {
    SCOPED_TRACE(outer == Outer::answerEnding      ? "an answer's duel that ends the dialogue"
                 : outer == Outer::answerLeadingOn ? "an answer's duel that leads on"
                                                   : "a script's duel during a picture");
    duelInside(outer);
  }
}

// A shooting sequence that a script starts while a picture holds the
// player, and ends by the scenario's end of the fight: the player goes back
// to the picture, which still shows and ends by its key, and then walks with
// the world shown again.
TEST(SessionTakesTest, AShootingSequenceUnderAPictureGivesThePlayerBackToIt) {
  SyntheticGameVariant const variant{.shooting = true, .scriptedStages = true};
  float const fresh = [&] {
    Takes other(variant);
    EXPECT_TRUE(other.makeAndStart());
    other.step();
    return other.walk();
  }();
  Takes world(variant);
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = world.s();
  world.step();
  world.runScript(showPicture());
  world.step();
  ASSERT_EQ(world.player().controlMode, Perso::kModeCutscene);
  world.runScript(TagAssembler().op(TagOpcode::StartTagSpawnSearch).v(SyntheticGame::kWeaponObject));
  world.step();
  ASSERT_TRUE(s.shooter.active);
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_EQ(world.player().controlMode, Perso::kModeNoHudStats) << "the sequence holds the player";
  world.runScript(TagAssembler().op(TagOpcode::EndTagFight).v(0));
  world.step();
  ASSERT_FALSE(s.shooter.active);
  ASSERT_EQ(world.player().controlMode, Perso::kModeCutscene) << "back to the picture";
  world.step();
  EXPECT_TRUE(world.pictureDrawn());
  ASSERT_TRUE(picture().end(world));
  EXPECT_EQ(world.player().controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(world.player().takes.empty());
  EXPECT_EQ(s.characters.globals.worldShown, 1);
  EXPECT_NEAR(world.walk(), fresh, 1e-3) << "the player walks as a fresh player";
}

// A new game chosen on the pause menu while an answer's screen holds the
// player inside the dialogue: the next game's player is held by nothing of
// the last game, only by its own dialogue, and walks once that is over.
TEST(SessionTakesTest, ANewGameDuringATakeLeavesTheNextPlayerHeldByNothingOfTheLast) {
  SyntheticGameVariant variant{.dialogue = true};
  variant.firstAnswerScript = code(openTerminal());
  variant.firstAnswerLeadsOn = true;
  Takes world(variant);
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = world.s();
  ASSERT_TRUE(world.untilALine());
  ASSERT_TRUE(world.untilTheAnswers());
  world.choose(0);
  ASSERT_EQ(world.player().controlMode, Perso::kModeScriptMachine);
  ASSERT_EQ(world.player().takes.entries().size(), 2u) << "the dialogue and its answer's screen";

  // The menu key, then the pause menu's "yes".
  s.setStepFlags(true, false);
  world.step();
  s.setStepFlags(false, false);
  ASSERT_TRUE(s.paused());
  for (uint32_t const key : {ui::kInputDown, ui::kInputValidate, ui::kInputUp}) {
    world.step(key);
    for (int i = 0; i < 4; ++i) world.step();
  }
  world.step(ui::kInputValidate);
  ASSERT_TRUE(world.stepUntil([&] { return !s.paused(); }, 60)) << "the pause menu closes";
  // The next game's area starts its dialogue again.
  ASSERT_TRUE(world.untilALine());
  ASSERT_EQ(world.player().takes.entries().size(), 1u) << "only the next game's dialogue";
  EXPECT_EQ(world.player().takes.entries()[0].taken.mode, Perso::kModeControlFile);
  ASSERT_TRUE(world.untilTheAnswers());
  world.choose(1);
  ASSERT_TRUE(world.untilTheDialogueEnds());
  EXPECT_EQ(world.player().controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(world.player().takes.empty());
  EXPECT_FALSE(s.screens.isOpen(SyntheticGame::kTerminalScreen));
  EXPECT_NEAR(world.walk(), SyntheticGame::kWalkStride * kWalkSteps, 1e-3) << "the player walks as a fresh player";
}

// The player made to speak a line (the automation's --speak, which names
// the player when it names no character): the voice holds the player while
// it lasts, then the player walks again.
TEST(SessionTakesTest, APlayerMadeToSpeakWalksAgainOnceItsVoiceEnds) {
  Takes world({});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = world.s();
  world.step();
  s.startSpeech(s.playerCharacter(), "001234.3dm");  // MORPH\001234.3dm, not there: 5 s
  ASSERT_EQ(world.player().controlMode, Perso::kModeSpeaking);
  ASSERT_TRUE(world.stepUntil([&] { return s.speech.slot == -1; }, 200)) << "the voice ends";
  world.step();
  EXPECT_EQ(world.player().controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(world.player().takes.empty());
  EXPECT_NEAR(world.walk(), SyntheticGame::kWalkStride * kWalkSteps, 1e-3) << "the player walks as a fresh player";
}

}  // namespace
}  // namespace zalvern::game::takes_test
