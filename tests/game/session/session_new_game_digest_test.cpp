// A new game plays as a fresh session's: a session that played a busy game
// and left it by one of the ways to another game (the pause menu's "yes", a
// script's restart, a load from the start menu) is held, step by step, against
// a fresh session that starts the same game (its first game, or the same
// saved game loaded), both driven by the same keys with the same random
// draws, on the digest of what a player meets (session_digest.h). A mismatch
// names the way, the step of the new game, and each entry that differs with
// both values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/sneak.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_digest.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_whole.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::game {
namespace {

using testing::SessionDigest;
using testing::SessionWorld;
using testing::SyntheticGame;
using testing::TagAssembler;
using vm::TagOpcode;

// The game both sessions play: its first game opens the start menu in the
// title area, as a game's start does; the saved game stands before the door
// into the hall, the key lies on the way, and the stages (the shooting
// sequence, the radar, the dialogue) start when the test's scripts start them.
testing::SyntheticGameVariant const kGame{.duel = true,
                                          .startMenu = true,
                                          .savedGame = true,
                                          .dialogue = true,
                                          .door = true,
                                          .sneak = true,
                                          .duelFight = true,
                                          .shooting = true,
                                          .street = true,
                                          .walkSprite = true,
                                          .streetSpeaker = true,
                                          .scriptedStages = true,
                                          .keyWithinReach = true};

constexpr uint32_t kStepMs = 33;  // SessionWorld::step's clock
// The random stream of both sessions from the new game's first step on.
constexpr uint32_t kSeed = 0x5EED;
// The walk's length, and the steps at which its scripts show a message
// (over the first game's start menu) and restore the objects.
constexpr int kWalkSteps = 480;
constexpr int kMessageStep = 2;
constexpr int kRestoreStep = 280;
// The steps at which a script opens the terminal that opens on the last key
// chosen, and at which its close key closes it.
constexpr int kTerminalStep = 282;
constexpr int kTerminalCloseStep = 286;
// The steps at which scripts open the buying shop on object list kShopList
// and the lift, at which the key of each moves its choice (the shop's
// chosen row glows, the lift's panel shows its noise), from which the shop
// is left and at which a key of the lift is chosen, which closes it.
constexpr int kShopList = 1;
constexpr int kShopStep = 420;
constexpr int kShopRightStep = 426;
constexpr int kShopLeaveStep = 436;
constexpr int kLiftStep = 456;
constexpr int kLiftRightStep = 464;
constexpr int kLiftCloseStep = 472;
// The terminal that opens on the key last chosen on it, and the key the
// last game chose there.
constexpr int kLastKeyTerminal = 19;
constexpr int kLastKey = 2;
// A scenario value (the terminal's variable, which this game leaves alone)
// that only the last game wrote: the new game reads its own.
constexpr int32_t kLastGamesValue = 12345;
// The player's health statistic.
constexpr int kHealthStat = 1;

// A session of the game.
struct Played {
  Played() : world(kGame) {}

  GameSession& s() { return *world.session; }
  void step(uint32_t mask = 0) { world.step(mask); }
  void steps(int count, uint32_t mask = 0) {
    for (int i = 0; i < count; ++i) world.step(mask);
  }
  bool stepUntil(std::function<bool()> const& done, int limit, uint32_t mask = 0) {
    return world.stepUntil(done, limit, mask);
  }
  void runScript(TagAssembler script) { world.runScript(std::move(script)); }
  // One step with the menu key pressed on it, then let go.
  void pressMenuKey() {
    s().setStepFlags(true, false);
    step();
    s().setStepFlags(false, false);
  }
  // A key on one step, let go for a few.
  void pressKey(uint32_t mask) {
    step(mask);
    steps(4);
  }
  int health() { return s().menuHost.playerStat(kHealthStat); }

  SessionWorld world;
};

// Where the busy game ends: in the hall, its second scene slot current, or
// on in the street, its first scene slot current again.
enum class Place { hall, street };

// What the busy game does, in order, each reached as the game reaches it: by
// keys, host calls, the Tag machine running scripts, the menus' calls. Its
// last moves (a camera travel waited for, the Sneak's main screen, a
// message's picture, the player hurt, a dialogue where the way leaves one, a
// message on the screens' line, the fade noise, the pause menu over a
// wake-up) are the ways' own, below, as their order with the way matters.
// Every state is left as it is: nothing of it ends before the game does, but
// for the approach's scale, which the dialogue's pose ends, and a slider's
// moves.
struct Busy {
  char const* what;
  bool street;    // the game goes on into the street
  bool endsScale; // its moves end the approach's scale
  std::function<void(Played&)> bring;
};

// A slider called to the player, boarded, driven along the lane, parked and
// left.
void rideASlider(Played& p) {
  Perso& player = *p.s().persos.controlled();
  ASSERT_TRUE(p.world.callAndBoardASlider()) << "called to the player, its doors open, boarded";
  p.steps(20, SliderDrive::kForward);
  ASSERT_TRUE(
      p.stepUntil([&p] { return p.s().slider->driving == 0; }, 100, SliderDrive::kBackward | SliderDrive::kPark));
  p.steps(5);
  p.s().characterHost.ExitSliderInterfaceMode(player);
  p.steps(5);
}

// What a frame shows of the open screens: their noise rectangles with a
// pattern, and the highlight's quads (layer 8).
struct ScreenEffects {
  int noise = 0;
  int glow = 0;
};
ScreenEffects effectsOf(render::Ui2dList const& frame) {
  ScreenEffects shown;
  for (render::Ui2dCommand const& command : frame.commands()) {
    auto const* noise = std::get_if<render::Ui2dNoise>(&command.payload);
    shown.noise += noise != nullptr && noise->image != nullptr ? 1 : 0;
    shown.glow += command.layer == 8 && std::holds_alternative<render::Ui2dQuad>(command.payload) ? 1 : 0;
  }
  return shown;
}

// A script opens a screen (on object list `list` unless -1).
void openByScript(Played& p, int screen, int list) {
  TagAssembler script;
  script.op(TagOpcode::ShowTagI2DBitmap).v(static_cast<int16_t>(screen)).v(static_cast<int16_t>(list)).v(-1);
  p.runScript(script);
}

// The keys that leave a screen that offers no choice to close it with: back
// out of its page, or close it.
uint32_t leavingKey(int step) { return step % 2 == 0 ? ui::kInputBack : ui::kInputClose; }

// Steps with the given keys while the screen is open, a frame drawn after
// each step as the window draws it; what the frames showed of the screens.
ScreenEffects runScreen(Played& p, std::vector<uint32_t> const& keys) {
  ScreenEffects seen;
  for (uint32_t key : keys) {
    p.step(key);
    ScreenEffects const shown = effectsOf(*p.s().compose2dFrame());
    seen.noise += shown.noise;
    seen.glow += shown.glow;
  }
  return seen;
}

// The lift, whose panel shows the television noise, opened by a script; the
// keys move its choice; validation chooses a key, which closes it. Then the
// buying shop on a list of one object, opened by a script: its chosen row
// glows; the keys leave it.
void screensWithNoiseAndGlow(Played& p) {
  openByScript(p, I2dScreens::kLift, -1);
  ASSERT_TRUE(p.stepUntil([&p] { return p.s().screens.isOpen(I2dScreens::kLift); }, 10));
  // Sixteen frames: the band group, which starts again every third frame of
  // the lift's panel, is left part of its way down.
  ScreenEffects const lift =
      runScreen(p, {0, 0, 0, 0, ui::kInputRight, 0, 0, 0, 0, 0, 0, ui::kInputRight, 0, 0, 0, 0});
  ASSERT_GT(lift.noise, 0) << "the lift's noise";
  ASSERT_NE(p.s().noiseState.scanline, 0) << "the bands part of their way";
  p.step(ui::kInputValidate);
  ASSERT_TRUE(p.stepUntil([&p] { return !p.s().screens.isOpen(I2dScreens::kLift); }, 60));

  TagAssembler stock;
  stock.op(TagOpcode::AddTaggedObject).v(kShopList).v(SyntheticGame::kObjectId);
  p.runScript(stock);
  openByScript(p, SyntheticGame::kBuyShopScreen, kShopList);
  ASSERT_TRUE(p.stepUntil([&p] { return p.s().screens.isOpen(SyntheticGame::kBuyShopScreen); }, 10));
  ScreenEffects const shop = runScreen(p, {0, 0, 0, ui::kInputRight, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_GT(shop.glow, 0) << "the chosen row's glow";
  for (int i = 0; i < 20 && p.s().screens.isOpen(SyntheticGame::kBuyShopScreen); ++i) p.step(leavingKey(i));
  ASSERT_FALSE(p.s().screens.isOpen(SyntheticGame::kBuyShopScreen));
  p.steps(5);
}

std::vector<Busy> const kBusyGame = {
    // The start menu's load of the slot, as an automated run's.
    {"the saved game loaded", false, false,
     [](Played& p) {
       ASSERT_TRUE(p.stepUntil([&p] { return p.s().startMenuOpen(); }, 10));
       ASSERT_TRUE(p.s().closeStartMenu());
       p.s().requestLoad(SyntheticGame::kSavedSlot);
       ASSERT_TRUE(p.stepUntil([&p] { return p.s().savedGames.currentSave.name == SyntheticGame::kSavedName; }, 30));
       p.steps(10);
     }},
    // Within reach of the key the action key steps up to it; the approach's
    // scale of the root motion stays on, as nothing of the step ends it, nor
    // anything the busy game does after it but a dialogue.
    {"an approach to the key cut short", false, false,
     [](Played& p) {
       p.steps(20, SyntheticGame::kForwardInput);
       p.step(SyntheticGame::kActionInput);
       p.step();
       ASSERT_TRUE(p.s().characters.rootMotionScaling);
     }},
    {"the radar on, the objects saved and the music fading out", false, false,
     [](Played& p) {
       TagAssembler script;
       script.op(TagOpcode::EnableTagRadar).op(TagOpcode::SaveTagObjectSnapshot);
       script.op(TagOpcode::StartTagMusicVolumeFade).v(100).v(600);
       p.runScript(script);
       p.steps(10);
       ASSERT_TRUE(p.s().world.radarEnabled());
       ASSERT_LT(p.s().audio.musicVolume(), 0);
     }},
    // The mouse raises the aim while the player fires; the enemy's shots
    // leave their code for the Meca screen.
    {"a shooting sequence, the aim raised", false, false,
     [](Played& p) {
       TagAssembler script;
       testing::startShootingSequence(script);
       p.runScript(script);
       p.steps(5);
       ASSERT_TRUE(p.s().shooter.active);
       for (int i = 0; i < 10; ++i) {
         p.s().inputQueues().mouse.push_back({0, -20});
         p.step();
       }
       for (int i = 0; i < 10; ++i) p.step(i % 2 == 0 ? SyntheticGame::kFireInput : 0);
       ASSERT_NE(p.s().shooter.aimPitch, 0.0f);
       ASSERT_NE(p.s().shooter.hudEvent, 0);
     }},
    {"the door passed", false, false,
     [](Played& p) {
       ASSERT_TRUE(p.stepUntil([&p] { return p.s().sceneSlots.currentSlot() == 1; }, 600,
                               SyntheticGame::kForwardInput));
       ASSERT_EQ(p.s().sceneSlots.areaOf(1), SyntheticGame::kNeighbourArea);
     }},
    // As the script of an enemy down leaves it, and a script's truce.
    {"the enemies' AI suspended, a truce", false, false,
     [](Played& p) {
       TagAssembler script;
       script.op(TagOpcode::SetTagCombatFlag).op(TagOpcode::ResetTagInventory);
       p.runScript(script);
       p.step();
       ASSERT_TRUE(p.s().shooter.controlSuspended);
       ASSERT_TRUE(p.s().shooter.active);
     }},
    // A script opens the terminal; its third key is chosen, and the terminal
    // closes by itself.
    {"the terminal's third key chosen", false, false,
     [](Played& p) {
       TagAssembler script;
       script.op(TagOpcode::ShowTagI2DBitmap).v(kLastKeyTerminal).v(-1).v(-1);
       p.runScript(script);
       ASSERT_TRUE(p.stepUntil([&p] { return p.s().screens.isOpen(kLastKeyTerminal); }, 10));
       for (int i = 0; i < kLastKey; ++i) p.pressKey(ui::kInputRight);
       ASSERT_EQ(p.s().screens.terminal.cursor(), kLastKey);
       p.step(ui::kInputValidate);
       ASSERT_TRUE(p.stepUntil([&p] { return !p.s().screens.isOpen(kLastKeyTerminal); }, 120));
     }},
    // Scripts open the lift, whose panel shows the television noise, and a
    // shop, whose chosen row glows, while the window draws its frames; the
    // keys close them. The noise's bands and bursts and the glow's swarm are
    // left where they stood.
    {"the lift's noise and the shop's glow", false, false, screensWithNoiseAndGlow},
    // On to the hall's far wall, turned round there by the action key, and
    // back out by the hall's other door into the street, among its passers
    // and traffic.
    {"the street reached", true, false,
     [](Played& p) {
       // The approach's scale still slows the walk.
       ASSERT_TRUE(p.stepUntil([&p] { return p.s().player()->position[2] < SyntheticGame::kHallTurnNear - 10.0f; },
                               1000, SyntheticGame::kForwardInput));
       float const heading = p.s().player()->yaw;
       p.step(SyntheticGame::kActionInput);
       p.steps(10);
       ASSERT_NE(p.s().player()->yaw, heading) << "turned round";
       ASSERT_TRUE(p.stepUntil(
           [&p] { return p.s().sceneSlots.areaOf(p.s().sceneSlots.currentSlot()) == SyntheticGame::kOutdoorArea; },
           1000, SyntheticGame::kForwardInput));
       p.steps(20, SyntheticGame::kForwardInput);
       p.steps(10);
       ASSERT_GT(std::count_if(p.s().passers.objects.begin(), p.s().passers.objects.end(),
                               [](PasserSystem::TrafficObject const& o) { return (o.flags & PasserSystem::kInUse) != 0; }),
                 0);
     }},
    // Long in the street: the rain's wait runs out, then its ramp, and it
    // falls full.
    {"the rain at its full", true, false,
     [](Played& p) {
       render::WeatherEffect const& weather = p.s().weather;
       ASSERT_EQ(weather.state, render::WeatherEffect::kIdle);
       p.world.clockMs += weather.duration + kStepMs;
       p.step();
       ASSERT_EQ(weather.state, render::WeatherEffect::kStarting);
       p.world.clockMs += weather.duration + kStepMs;
       p.steps(2);
       ASSERT_EQ(weather.state, render::WeatherEffect::kFull);
       ASSERT_EQ(weather.count, render::WeatherEffect::kParticles);
     }},
    {"a slider ridden", true, true, rideASlider},
    {"a jump in the air", false, false,
     [](Played& p) {
       Perso* player = p.s().persos.controlled();
       ASSERT_NE(player, nullptr);
       ASSERT_TRUE(p.s().characters.registry.registerCommand(player, player, "MDJUMP0A"));
       p.step();
       ASSERT_EQ(p.s().characters.modeState.jumping, 1);
     }},
};

// The busy game's last moves, and the ways out of it into a new one.


// A script asks for a camera travel and waits for its end.
constexpr int16_t kTravelTicks = 40;
void startCameraTravel(Played& p) {
  TagAssembler script;
  script.op(TagOpcode::WaitTagCameraEntity).v(SyntheticGame::kCameraId).v(kTravelTicks).v(0);
  p.runScript(script);
  p.step();
  ASSERT_TRUE(p.s().sceneCamera->travel().active);
}

TagAssembler sneakMainScript() {
  TagAssembler script;
  script.op(TagOpcode::ShowTagI2DBitmap).v(I2dScreens::kSneakMain).v(-1).v(-1);
  return script;
}

// A message about the picture object holds the player with its picture;
// the player's health set lower, which the HUD's gauge slides to.
TagAssembler pictureAndHealthScript() {
  constexpr int kVariable = 0;
  constexpr int16_t kControlled = -1;
  TagAssembler script;
  script.op(TagOpcode::DisplayTagMessage).v(SyntheticGame::kPictureObject);
  script.op(TagOpcode::SetTagVariableShort).v(kVariable).v(SyntheticGame::kPlayerHealth / 2);
  script.op(TagOpcode::AssignTagCharacterStatFromVar).v(kControlled).v(kHealthStat).v(kVariable);
  return script;
}

TagAssembler dialogueScript() {
  TagAssembler script;
  script.op(TagOpcode::LoadTagDialog).v(SyntheticGame::kDialogue);
  return script;
}

// Scripts started in one step, in this order: a dialogue under way runs no
// script, so whatever else is to start starts with it.
void runTogether(Played& p, std::vector<TagAssembler> const& scripts) {
  for (TagAssembler const& script : scripts) p.runScript(script);
  p.step();
}

// Whether the way leaves a dialogue under way. The speaker's pose is a move
// of the player's own, which ends the approach's scale: a way without the
// dialogue leaves the game with the scale still on.
enum class Dialogue { underWay, none };

// The Sneak's main screen opened and, unless the way leaves none, the
// dialogue started (with the way's own script first) in the step before the
// one the camera's travel ends in; a refused combination's message on the
// screens' line; then the pause menu opens in the very step that the travel
// ends, so the script's wake-up waits under the menu.
void pauseAsTheTravelEnds(Played& p, std::vector<TagAssembler> scripts, Dialogue dialogue = Dialogue::underWay) {
  CameraTravel const& travel = p.s().sceneCamera->travel();
  // The travel ends in the step after the one that brings it to its time.
  ASSERT_TRUE(p.stepUntil([&] { return travel.elapsed + 1.0f >= travel.time; }, kTravelTicks));
  scripts.push_back(sneakMainScript());
  scripts.push_back(pictureAndHealthScript());
  if (dialogue == Dialogue::underWay) scripts.push_back(dialogueScript());
  runTogether(p, scripts);
  ASSERT_TRUE(p.s().screens.isOpen(I2dScreens::kSneakMain));
  if (dialogue == Dialogue::underWay) {
    ASSERT_EQ(p.s().loop->engine().state(), 3) << "the dialogue under way";
  } else {
    ASSERT_TRUE(p.s().characters.rootMotionScaling) << "the approach's scale still on";
  }
  ASSERT_EQ(p.s().tagMessageState.cutscene.shown, 1) << "the picture holds the player";
  ASSERT_EQ(p.health(), SyntheticGame::kPlayerHealth / 2);
  p.s().screenHost.showSneakMessage(Sneak::kCombineRefusedMessage);
  // The fade noise, as the Meca screen's shot starts it, runs on under the
  // menu, where the World's time stands.
  p.s().startFadeNoise();
  p.pressMenuKey();
  ASSERT_TRUE(p.s().paused());
  ASSERT_TRUE(p.s().loop->engine().holdsWakeUps()) << "the travel's end waits under the menu";
  ASSERT_TRUE(p.s().screens.message.shown);
  p.steps(5);
}

// The pause menu up, worked by its own keys: Down to the confirm entry,
// validate, Up to "yes" (the page comes up on "no"), validate.
void chooseYes(Played& p) {
  p.pressKey(ui::kInputDown);
  p.pressKey(ui::kInputValidate);
  p.pressKey(ui::kInputUp);
  p.step(ui::kInputValidate);
}

void resume(Played& p) {
  p.pressMenuKey();
  ASSERT_TRUE(p.stepUntil([&p] { return !p.s().paused(); }, 60));
}

struct Way {
  char const* name;
  bool load;  // the new game is the saved game; otherwise the first game
  // The way leaves the game walking with the approach's scale: nothing that
  // ends the scale comes before it.
  bool carriesScale;
  std::function<void(Played&)> leave;
};

std::vector<Way> const kWays = {
    // The pause menu worked by its own keys. No dialogue: the player leaves
    // the game walking with the approach's scale.
    {"ThePauseMenusYes", false, true,
     [](Played& p) {
       startCameraTravel(p);
       pauseAsTheTravelEnds(p, {}, Dialogue::none);
       chooseYes(p);
     }},
    // The script's restart comes in the step before the pause, and runs in
    // the first step after it.
    {"AScriptsRestart", false, false,
     [](Played& p) {
       startCameraTravel(p);
       TagAssembler restart;
       restart.op(TagOpcode::StartTagCinematicScene);
       pauseAsTheTravelEnds(p, {restart});
       resume(p);
     }},
    // The start menu opened over the game (no script can show it while a
    // dialogue is under way, as the dialogue holds the scripts; the front
    // end's --open-screen opens it as here); the load of a slot closes it and
    // asks for the slot, as an automated run's does.
    {"ALoadFromTheStartMenu", true, false,
     [](Played& p) {
       startCameraTravel(p);
       pauseAsTheTravelEnds(p, {});
       resume(p);
       p.s().openScreen(I2dScreens::kStartMenuScreen, -1, -1);
       ASSERT_TRUE(p.stepUntil([&p] { return p.s().startMenuOpen(); }, 10));
       p.steps(10);
       ASSERT_TRUE(p.s().closeStartMenu());
       p.s().requestLoad(SyntheticGame::kSavedSlot);
     }},
};

int32_t marker(GameSession& s) { return s.world.state().variable(SyntheticGame::kTerminalVariable).value(); }

// Steps until the new game has started (the last game's marker is gone),
// the random stream set before each step, so that the new game's first step
// draws from kSeed.
// With `atMs`, each step ends at that World time: the steps before stand.
bool untilTheNewGame(Played& p, std::optional<uint32_t> atMs = std::nullopt) {
  for (int i = 0; i < 60; ++i) {
    if (atMs) p.world.clockMs = *atMs - kStepMs;
    p.s().seedRandomNow(kSeed);
    p.step();
    if (marker(p.s()) != kLastGamesValue) return true;
  }
  return false;
}

// One step of the walk both sessions take. A script shows a message while
// the first game's start menu holds the player; the start menu loads the
// saved game; then forward, past the key and through the door to the hall's
// far wall; the Sneak opened and closed; a script restores the objects it
// saved (the new game saved none); a script opens the terminal, whose close
// key closes it; the action key turns the player round at the wall; forward
// again, out of the hall by its door into the outdoor area; near the end
// scripts open the buying shop, whose chosen row glows, and the lift, whose
// panel shows its noise: their choices move, the keys leave the shop and
// choose a key of the lift.
void walkStep(Played& p, int step) {
  if (step == 5 && p.s().startMenuOpen()) {
    ASSERT_TRUE(p.s().closeStartMenu());
    p.s().requestLoad(SyntheticGame::kSavedSlot);
  }
  if (step == kMessageStep) {
    TagAssembler script;
    script.op(TagOpcode::DisplayTagMessage).v(SyntheticGame::kNoteObject);
    p.runScript(script);
  }
  if (step == kRestoreStep) {
    TagAssembler script;
    script.op(TagOpcode::RestoreTagObjectSnapshot);
    p.runScript(script);
  }
  if (step == kTerminalStep) {
    TagAssembler script;
    script.op(TagOpcode::ShowTagI2DBitmap).v(kLastKeyTerminal).v(-1).v(-1);
    p.runScript(script);
  }
  if (step == kShopStep) {
    TagAssembler stock;
    stock.op(TagOpcode::AddTaggedObject).v(kShopList).v(SyntheticGame::kObjectId);
    p.runScript(stock);
    openByScript(p, SyntheticGame::kBuyShopScreen, kShopList);
  }
  if (step == kLiftStep) openByScript(p, I2dScreens::kLift, -1);
  uint32_t keys = 0;
  if (step >= 20 && step < 250) keys = SyntheticGame::kForwardInput;
  if (step == 255) keys = SyntheticGame::kSneakInput;
  if (step == 275 || step == kTerminalCloseStep) keys = ui::kInputClose;
  if (step == 290) keys = SyntheticGame::kActionInput;
  if (step >= 300 && step < kWalkSteps) keys = SyntheticGame::kForwardInput;
  bool const shopOpen = p.s().screens.isOpen(SyntheticGame::kBuyShopScreen);
  if (step >= kShopStep && step < kShopLeaveStep) keys = step == kShopRightStep ? ui::kInputRight : 0;
  if (step >= kShopLeaveStep && shopOpen) keys = leavingKey(step);
  if (step >= kLiftStep && step <= kLiftCloseStep) {
    keys = step == kLiftRightStep ? ui::kInputRight : step == kLiftCloseStep ? ui::kInputValidate : 0;
  }
  p.step(keys);
}

// A fresh session that starts the game the last session's new game is (the
// first game, or the saved game loaded, as its first), held against it step
// by step over `walkSteps` steps of the walk, entry by entry.
void expectAFreshSessionsGame(Played& last, bool load, int walkSteps) {
  ASSERT_TRUE(untilTheNewGame(last)) << "no new game";
  if (load) {
    ASSERT_EQ(last.s().savedGames.currentSave.name, SyntheticGame::kSavedName);
  }

  // The fresh session starts at the World's time of the new game's first
  // step, so that what runs on that time runs alike.
  Played fresh;
  fresh.world.clockMs = last.s().world.timeMs() - kStepMs;
  ASSERT_TRUE(fresh.world.makeAndStart());
  if (load) {
    // The start menu's load of the slot, as the busy game's first.
    ASSERT_TRUE(fresh.s().world.state().setVariable(SyntheticGame::kTerminalVariable, kLastGamesValue));
    for (int i = 0; i < 10 && !fresh.s().startMenuOpen(); ++i) {
      fresh.world.clockMs = last.s().world.timeMs() - kStepMs;
      fresh.step();
    }
    ASSERT_TRUE(fresh.s().closeStartMenu());
    fresh.s().requestLoad(SyntheticGame::kSavedSlot);
    ASSERT_TRUE(untilTheNewGame(fresh, last.s().world.timeMs()));
    ASSERT_EQ(fresh.s().savedGames.currentSave.name, SyntheticGame::kSavedName);
  } else {
    // A restart fades from white (a first game's start does not).
    fresh.s().startFade(2, 0xFFFFFF, 15, 0);
    fresh.s().seedRandomNow(kSeed);
    fresh.step();
  }
  ASSERT_EQ(fresh.s().world.timeMs(), last.s().world.timeMs());

  SessionDigest lastDigest(last.s());
  SessionDigest freshDigest(fresh.s());
  auto const& entries = SessionDigest::entries();
  for (int step = 0; step <= walkSteps; ++step) {
    if (step > 0) {
      walkStep(last, step);
      walkStep(fresh, step);
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    std::vector<std::string> const seen = lastDigest.take();
    std::vector<std::string> const expected = freshDigest.take();
    std::string differences;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (SessionDigest::alike(entries[i], seen[i], expected[i])) continue;
      differences += std::string("\n  ") + entries[i].name + ": " + SessionDigest::shown(entries[i], seen[i], expected[i]);
    }
    if (!differences.empty()) {
      ADD_FAILURE() << "step " << step << " of the new game:" << differences;
      break;
    }
  }
  EXPECT_TRUE(last.s().engineErrors().empty()) << last.s().engineErrors().front();
  EXPECT_TRUE(fresh.s().engineErrors().empty()) << fresh.s().engineErrors().front();
}

class SessionNewGameDigestTest : public ::testing::TestWithParam<std::tuple<Way, Place>> {};

TEST_P(SessionNewGameDigestTest, ANewGamePlaysAsAFreshSessionsGameWhateverTheLastGameLeft) {
  auto const& [way, place] = GetParam();
  Played last;
  ASSERT_TRUE(last.world.makeAndStart());
  last.step();
  for (Busy const& busy : kBusyGame) {
    if ((busy.street && place != Place::street) || (busy.endsScale && way.carriesScale)) continue;
    SCOPED_TRACE(busy.what);
    busy.bring(last);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
  }
  ASSERT_TRUE(last.s().world.state().setVariable(SyntheticGame::kTerminalVariable, kLastGamesValue));
  way.leave(last);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  expectAFreshSessionsGame(last, way.load, kWalkSteps);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SessionNewGameDigestTest,
                         ::testing::Combine(::testing::ValuesIn(kWays), ::testing::Values(Place::hall, Place::street)),
                         [](::testing::TestParamInfo<std::tuple<Way, Place>> const& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Place::street ? "InTheStreet" : "InTheHall");
                         });

// A session of the game started, and the saved game loaded from its start
// menu, as the busy game's first move.
void startOnTheSavedGame(Played& p) {
  ASSERT_TRUE(p.world.makeAndStart());
  p.step();
  kBusyGame.front().bring(p);
}

// A restart the last game's script asked for, still to run when the start
// menu's load comes (the pause menu held it, and the start menu replaced the
// pause menu), belongs to the last game: the first step after the menus
// loads the saved game and restarts nothing. (The digest cannot hold this
// load against a fresh session's: a load in the first step after the pause
// menu runs that step on no time, so its area's effects start a step later.)
TEST(SessionNewGameDigestLoadTest, ALoadDropsTheRestartTheLastGameAskedFor) {
  Played last;
  startOnTheSavedGame(last);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Forward, away from the saved game's place.
  last.steps(40, SyntheticGame::kForwardInput);
  ASSERT_TRUE(last.s().world.state().setVariable(SyntheticGame::kTerminalVariable, kLastGamesValue));
  TagAssembler restart;
  restart.op(TagOpcode::StartTagCinematicScene);
  last.runScript(restart);
  last.step();
  ASSERT_TRUE(last.s().loop->engine().restartRequested());
  last.pressMenuKey();
  ASSERT_TRUE(last.s().paused());
  last.s().openScreen(I2dScreens::kStartMenuScreen, -1, -1);
  ASSERT_TRUE(last.s().startMenuOpen());
  ASSERT_TRUE(last.s().loop->engine().restartRequested()) << "the restart still to run";
  ASSERT_TRUE(last.s().closeStartMenu());
  last.s().requestLoad(SyntheticGame::kSavedSlot);
  ASSERT_TRUE(untilTheNewGame(last));
  last.steps(10);

  Played fresh;
  startOnTheSavedGame(fresh);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_FALSE(last.s().loop->engine().restartRequested());
  EXPECT_EQ(last.s().savedGames.currentSave.name, SyntheticGame::kSavedName);
  int const area = last.s().sceneSlots.areaOf(last.s().sceneSlots.currentSlot());
  EXPECT_EQ(area, fresh.s().sceneSlots.areaOf(fresh.s().sceneSlots.currentSlot()));
  std::optional<PlayerView> const loaded = last.s().player();
  std::optional<PlayerView> const expected = fresh.s().player();
  ASSERT_TRUE(loaded.has_value());
  ASSERT_TRUE(expected.has_value());
  for (std::size_t axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(loaded->position[axis], expected->position[axis], 0.01f) << "where the player stands, axis " << axis;
  }
}

// The steps of the new game a duel's leftovers would show in: the first,
// before the new game's walk begins.
constexpr int kDuelWalkSteps = 30;
// The most steps the duel lasts, its camera travel and its replay included.
constexpr int kDuelLimit = 900;

// A duel fought to its end leaves nothing of it to the next game: the
// script starts it with the speaker, who stands a punch's reach before the
// saved game's player; the punch key, tapped, floors the speaker; once the
// fight is over and the script goes on, the pause menu's "yes".
TEST(SessionNewGameDigestDuelTest, ANewGameAfterADuelFoughtPlaysAsAFreshSessionsGame) {
  Played last;
  startOnTheSavedGame(last);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  TagAssembler duel;
  duel.op(TagOpcode::StartTagDuel).v(SyntheticGame::kOpponentId).v(SyntheticGame::kDuelCameraTravel).v(0);
  last.runScript(duel);
  ASSERT_TRUE(last.stepUntil([&last] { return last.s().duel->opponentSlot != -1; }, 5)) << "the duel started";
  Perso const& player = *last.s().persos.controlled();
  for (int i = 0; i < kDuelLimit && player.controlMode != Perso::kModeControlFile; ++i) {
    last.step(i % 15 < 3 ? SyntheticGame::kPunchInput : 0);
  }
  ASSERT_EQ(player.controlMode, Perso::kModeControlFile) << "the fight never ended";
  last.steps(5);
  ASSERT_TRUE(last.s().world.state().setVariable(SyntheticGame::kTerminalVariable, kLastGamesValue));
  last.pressMenuKey();
  ASSERT_TRUE(last.s().paused());
  chooseYes(last);
  expectAFreshSessionsGame(last, false, kDuelWalkSteps);
}

}  // namespace
}  // namespace zalvern::game
