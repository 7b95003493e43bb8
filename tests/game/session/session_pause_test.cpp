// What the pause menu stops and what it lets go on: with the menu open the
// in-game clock, the scripts' clock, the crowd and the traffic of the outdoor
// area and a light's fade on a character stand; the menu key closes it and
// they all go on.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/screen_animator.h"
#include "render/scene_lights.h"
#include "render/shift_effect.h"
#include "render/weather_effect.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

// What moves with the game's time, taken at one step.
struct GameTimeState {
  int64_t inGameClock = 0;
  uint32_t scriptsMs = 0;
  std::vector<Vec3> passers;
  std::vector<Vec3> vehicles;

  static GameTimeState of(GameSession& s) {
    GameTimeState state;
    state.inGameClock = s.characters.globals.clock;
    state.scriptsMs = s.world.nowMs();
    for (PasserSystem::TrafficObject const& o : s.passers.objects) {
      if (o.kind == 1) state.passers.push_back(o.body);
      if (o.kind == 2) state.vehicles.push_back(o.body);
    }
    return state;
  }
};

// How far the objects of `after` are from those of `before`, all together.
float movedBetween(std::vector<Vec3> const& before, std::vector<Vec3> const& after) {
  float moved = 0.0f;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    moved += std::hypot(after[i][0] - before[i][0], after[i][1] - before[i][1], after[i][2] - before[i][2]);
  }
  return moved;
}

struct SessionPauseTest : ::testing::Test {
  // One step with the menu key pressed on it, then let go.
  void pressMenuKey() {
    world.session->setStepFlags(true, false);
    world.step();
    world.session->setStepFlags(false, false);
  }
  void play(int steps) {
    for (int i = 0; i < steps; ++i) world.step();
  }

  testing::SessionWorld world{{.outdoor = true}};
};

TEST_F(SessionPauseTest, ThePauseMenuStopsTheClocksTheCrowdAndTheTrafficUntilTheMenuKeyClosesIt) {
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  play(30);
  GameTimeState const running = GameTimeState::of(s);
  ASSERT_FALSE(running.passers.empty()) << "the outdoor area has its crowd";
  ASSERT_FALSE(running.vehicles.empty()) << "and its traffic";

  pressMenuKey();
  ASSERT_TRUE(s.paused());
  ASSERT_TRUE(s.screens.isOpen(I2dScreens::kPauseMenuScreen));
  world.step();
  GameTimeState const paused = GameTimeState::of(s);
  play(60);
  GameTimeState const stillPaused = GameTimeState::of(s);
  ASSERT_TRUE(s.paused());
  EXPECT_EQ(stillPaused.inGameClock, paused.inGameClock) << "the in-game clock stands";
  EXPECT_EQ(stillPaused.scriptsMs, paused.scriptsMs) << "the scripts' clock stands";
  EXPECT_EQ(movedBetween(paused.passers, stillPaused.passers), 0.0f) << "the crowd stands";
  EXPECT_EQ(movedBetween(paused.vehicles, stillPaused.vehicles), 0.0f) << "the traffic stands";

  pressMenuKey();
  for (int i = 0; i < 60 && s.paused(); ++i) world.step();
  ASSERT_FALSE(s.paused()) << "the menu key closes the pause menu";
  GameTimeState const resumed = GameTimeState::of(s);
  play(60);
  GameTimeState const later = GameTimeState::of(s);
  EXPECT_GT(later.inGameClock, resumed.inGameClock) << "the in-game clock goes on";
  EXPECT_GT(later.scriptsMs, resumed.scriptsMs) << "the scripts' clock goes on";
  EXPECT_EQ(later.scriptsMs - resumed.scriptsMs, 60u * 33u) << "from where it stood, the pause left out";
  EXPECT_GT(movedBetween(resumed.passers, later.passers), 10.0f) << "the crowd walks on";
  EXPECT_GT(movedBetween(resumed.vehicles, later.vehicles), 10.0f) << "the traffic drives on";
}

// The crowd takes no number from the game's random stream under the pause
// menu, not even in the first step after the one that opened it: a passer
// that the last running step brought to its lead, or that another passer
// moved in front of afterwards, must not settle between walking and standing
// (and pick that animation) in a step without time. Paused after each of many
// running steps, so that such a passer is met.
TEST_F(SessionPauseTest, TheCrowdDrawsNoRandomNumberUnderThePauseMenu) {
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  play(10);
  ASSERT_FALSE(GameTimeState::of(s).passers.empty()) << "the outdoor area has its crowd";
  int crowdDraws = 0;  // the crowd's draws while the game ran
  bool paused = false;
  s.random.drawOverride = [&](uint32_t key) -> std::optional<int> {
    if (key == static_cast<uint32_t>(PasserSystem::kVariantKey)) {
      if (paused) ADD_FAILURE() << "a passer picked an animation under the pause menu";
      ++crowdDraws;
    }
    return std::nullopt;
  };
  for (int round = 0; round < 40; ++round) {
    play(1 + round % 3);
    pressMenuKey();
    ASSERT_TRUE(s.paused());
    uint32_t const opened = s.random.state();
    paused = true;
    for (int i = 0; i < 3; ++i) {
      world.step();
      EXPECT_EQ(s.random.state(), opened) << "round " << round << ", step " << i << " under the menu";
    }
    paused = false;
    pressMenuKey();
    for (int i = 0; i < 60 && s.paused(); ++i) world.step();
    ASSERT_FALSE(s.paused());
  }
  EXPECT_GT(crowdDraws, 0) << "the crowd changed between walking and standing while the game ran";
}

// Two pauses of different lengths through the pause menu, a door taken
// between them. The scripts' clock stands under each pause, neither jumps as
// the menu opens nor as it closes, and runs behind the game's clock by every
// pause so far; so the door's wait, whose time-out of a minute is counted on
// the scripts' clock, outlasts a second pause after a first that was longer
// than a minute, and the room is hidden as the player leaves the door.
TEST(SessionPauseClockTest, ADoorsWaitOutlastsASecondPauseAfterALongFirstOne) {
  testing::SessionWorld world({.savedGame = true, .door = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.menuHost.requestLoad(testing::SyntheticGame::kSavedSlot);
  for (int i = 0; i < 10; ++i) world.step();
  ASSERT_EQ(s.world.nowMs(), world.clockMs) << "no pause yet";

  uint32_t pausedMs = 0;
  auto const pressMenuKey = [&] {
    s.setStepFlags(true, false);
    world.step();
    s.setStepFlags(false, false);
  };
  // A pause whose menu stays open for `heldMs` of the game's clock besides
  // the steps that open and close it.
  auto const pause = [&](uint32_t heldMs) {
    uint32_t const before = s.world.nowMs();
    pressMenuKey();
    ASSERT_TRUE(s.world.paused());
    uint32_t const openedAt = world.clockMs;
    uint32_t const standing = s.world.nowMs();
    EXPECT_EQ(standing, before + 33) << "the menu opens without a jump";
    for (int i = 0; i < 5; ++i) world.step();
    world.clockMs += heldMs;
    world.step();
    EXPECT_EQ(s.world.nowMs(), standing) << "the scripts' clock stands under the menu";
    pressMenuKey();
    for (int i = 0; i < 60 && s.world.paused(); ++i) world.step();
    ASSERT_FALSE(s.world.paused());
    EXPECT_EQ(s.world.nowMs(), standing) << "and takes up where it stood";
    pausedMs += world.clockMs - openedAt;
    for (int i = 0; i < 3; ++i) world.step();
    EXPECT_EQ(s.world.nowMs(), world.clockMs - pausedMs) << "behind the game's clock by every pause so far";
  };

  pause(61000);
  vm::TagTransition const* waiting = nullptr;
  for (int i = 0; i < 300 && waiting == nullptr; ++i) {
    world.step(testing::SyntheticGame::kForwardInput);
    if (s.tagVm.transition().stage == 8) waiting = &s.tagVm.transition();
  }
  ASSERT_NE(waiting, nullptr) << "the player walked into the door and the hall was shown";
  world.step();

  pause(4000);
  EXPECT_EQ(s.tagVm.transition().stage, 8) << "the door still waits for the player to leave it";
  for (int i = 0; i < 300 && s.sceneGraph.shownAreas().size() > 1; ++i) {
    world.step(testing::SyntheticGame::kForwardInput);
  }
  EXPECT_EQ(s.sceneSlots.enteredArea(), testing::SyntheticGame::kNeighbourArea) << "the player is in the hall";
  EXPECT_EQ(s.sceneGraph.shownAreas(), std::vector<int>{testing::SyntheticGame::kNeighbourArea})
      << "and the room behind it is hidden";
}

// What keeps the World's time holds under the pause menu, however long it
// stays open: a fade noise and a speech begun before it, and a message line
// shown then, are where they were once it closes; the clocks that the
// weather, the duel, the HUD and the 2D screens read stand with the scripts'
// clock, and so does the menu's own animation.
TEST(SessionPauseClockTest, WhatRunsOnTheWorldsTimeHoldsUnderThePauseMenu) {
  testing::SessionWorld world({.dialogue = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 10; ++i) world.step();
  s.startFadeNoise();
  ASSERT_TRUE(s.speak(s.persos.controlledSlot(), testing::SyntheticGame::kDialogueSpeech + ".3dm"));
  s.showMessageLine("THE GATE IS SHUT");
  for (int i = 0; i < 15; ++i) world.step();
  ASSERT_TRUE(s.fadeNoiseRunning());
  ASSERT_TRUE(s.speechSyncState().active);
  ASSERT_EQ(s.screenMessage.visible, 1);

  s.setStepFlags(true, false);
  world.step();
  s.setStepFlags(false, false);
  ASSERT_TRUE(s.world.paused());
  uint32_t const standing = s.world.nowMs();
  float const spoken = s.speechSyncState().position;
  struct Clock {
    char const* name;
    std::function<uint32_t()> read;
  };
  std::vector<Clock> const clocks{
      {"the weather's", [&s] { return s.weather.timeMs(); }},
      {"the duel's", [&s] { return s.duel->timeMs(); }},
      {"the HUD's", [&s] { return static_cast<uint32_t>(s.hudHost->timeMs()); }},
      {"the screens'", [&s] { return s.screens.lastTimeMs; }},
  };
  std::array<AnimatorChannel, 4> const animated = s.screens.animator.channels;
  for (Clock const& c : clocks) EXPECT_EQ(c.read(), standing) << c.name;

  for (int i = 0; i < 30; ++i) world.step();
  for (std::size_t i = 0; i < animated.size(); ++i) {
    EXPECT_EQ(s.screens.animator.channels[i].elapsedMs, animated[i].elapsedMs) << "the pause menu's channel " << i;
    EXPECT_EQ(s.screens.animator.channels[i].value, animated[i].value) << "the pause menu's channel " << i;
  }
  world.clockMs += 5000;
  world.step();
  for (Clock const& c : clocks) EXPECT_EQ(c.read(), standing) << c.name << " clock stands under the menu";
  EXPECT_TRUE(s.fadeNoiseRunning()) << "the fade noise goes on";
  EXPECT_EQ(s.speechSyncState().position, spoken) << "the speech stands";

  s.setStepFlags(true, false);
  world.step();
  s.setStepFlags(false, false);
  for (int i = 0; i < 60 && s.world.paused(); ++i) world.step();
  ASSERT_FALSE(s.world.paused());
  EXPECT_TRUE(s.fadeNoiseRunning()) << "the fade noise takes up where it stood";
  EXPECT_TRUE(s.speechSyncState().active);
  EXPECT_EQ(s.speechSyncState().position, spoken) << "and the speech";
  world.step();
  EXPECT_EQ(s.screenMessage.visible, 1) << "the message line is still shown";
  for (int i = 0; i < 90; ++i) world.step();
  EXPECT_FALSE(s.fadeNoiseRunning()) << "the fade noise ends two seconds of game after it began";
  EXPECT_EQ(s.screenMessage.visible, 0) << "and the message line after its own";
}

// One step with the menu key pressed on it, then let go.
void pressMenuKey(testing::SessionWorld& world) {
  world.session->setStepFlags(true, false);
  world.step();
  world.session->setStepFlags(false, false);
}

// Opens the pause menu, runs `steps` steps under it of which the last comes
// `heldMs` of the game's clock later than the others, and closes it; each
// step's `underTheMenu` is called after it.
void pauseThroughTheMenu(testing::SessionWorld& world, int steps, uint32_t heldMs,
                         std::function<void()> const& underTheMenu = [] {}) {
  GameSession& s = *world.session;
  pressMenuKey(world);
  ASSERT_TRUE(s.world.paused());
  for (int i = 0; i < steps; ++i) {
    if (i == steps - 1) world.clockMs += heldMs;
    world.step();
    underTheMenu();
  }
  ASSERT_TRUE(s.world.paused());
  pressMenuKey(world);
  for (int i = 0; i < 60 && s.world.paused(); ++i) world.step();
  ASSERT_FALSE(s.world.paused());
}

// The streaks of the rain drawn in the last step, end points in order.
std::vector<double> rainDrawn(GameSession const& s) {
  std::vector<double> points;
  for (render::WeatherDrawData const& record : s.weatherDraws) {
    for (render::WeatherSegment const& streak : record.streaks) {
      points.insert(points.end(), streak.start.begin(), streak.start.end());
      points.insert(points.end(), streak.end.begin(), streak.end.end());
    }
  }
  return points;
}

// The picture behind the pause menu holds still: a fade noise begun just
// before the menu keeps the pattern it had, and rain that is ending keeps
// the streaks it had, however long the menu stays open, and neither takes a
// number from the random streams for it (the weather's from the recorded
// stream). Once the menu closes both go on from where they stood: the noise
// ends two seconds of the World's time after it began, the rain's ending ten
// seconds after it began.
TEST(SessionPauseClockTest, TheFadeNoiseAndEndingRainHoldStillUnderThePauseMenu) {
  testing::SessionWorld world({.weather = 1});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  int placements = 0;  // random draws of the rain's particles
  s.random.drawOverride = [&placements](uint32_t key) -> std::optional<int> {
    if (key == render::WeatherEffect::kOffsetXKey) ++placements;
    return std::nullopt;
  };
  for (int i = 0; i < 10; ++i) world.step();
  // The rain at its full strength runs out at once and begins to end.
  s.startWeather(render::WeatherEffect::kFull, s.world.timeMs(), 0, render::WeatherEffect::kParticles);
  world.step();
  ASSERT_EQ(s.weatherState(), render::WeatherEffect::kEnding);
  uint32_t const endingFromMs = s.weather.start;
  for (int i = 0; i < 30; ++i) world.step();
  s.startFadeNoise();
  uint32_t const noiseFromMs = s.world.timeMs();
  for (int i = 0; i < 15; ++i) world.step();
  ASSERT_TRUE(s.fadeNoiseRunning());
  ASSERT_NE(s.shiftEffect, nullptr);
  ASSERT_FALSE(rainDrawn(s).empty()) << "the rain is drawn as it ends";

  // The picture as the menu opens over it.
  std::shared_ptr<render::ShiftEffect const> const pattern = s.shiftEffect;
  std::vector<double> const rain = rainDrawn(s);
  uint32_t const noiseSeed = s.noiseRandom.seed();
  int const placedBefore = placements;
  // Steps under the menu in which each changed.
  struct {
    int pattern = 0;
    int noiseDraws = 0;
    int rain = 0;
    int rainDraws = 0;
  } changed;
  pauseThroughTheMenu(world, 40, 10000, [&] {
    changed.pattern += s.shiftEffect != pattern ? 1 : 0;
    changed.noiseDraws += s.noiseRandom.seed() != noiseSeed ? 1 : 0;
    changed.rain += rainDrawn(s) != rain ? 1 : 0;
    changed.rainDraws += placements != placedBefore ? 1 : 0;
    EXPECT_EQ(s.weatherState(), render::WeatherEffect::kEnding);
    EXPECT_TRUE(s.fadeNoiseRunning());
  });
  EXPECT_EQ(changed.pattern, 0) << "steps under the menu with a new pattern of the noise";
  EXPECT_EQ(changed.noiseDraws, 0) << "steps under the menu after the noise drew a random number";
  EXPECT_EQ(changed.rain, 0) << "steps under the menu in which the rain's streaks moved";
  EXPECT_EQ(changed.rainDraws, 0) << "steps under the menu after the rain was placed again";

  // Both go on.
  int patterns = 0;
  int rainMoved = 0;
  int const placedAtResume = placements;
  uint32_t noiseEndedAtMs = 0;
  for (int i = 0; i < 400 && s.weatherState() == render::WeatherEffect::kEnding; ++i) {
    std::shared_ptr<render::ShiftEffect const> const shown = s.shiftEffect;
    std::vector<double> const drawn = rainDrawn(s);
    world.step();
    if (s.fadeNoiseRunning()) patterns += s.shiftEffect != shown ? 1 : 0;
    if (noiseEndedAtMs == 0 && !s.fadeNoiseRunning()) noiseEndedAtMs = s.world.timeMs();
    rainMoved += rainDrawn(s) != drawn ? 1 : 0;
  }
  EXPECT_GT(patterns, 10) << "a new pattern each step";
  EXPECT_GT(rainMoved, 10);
  EXPECT_GT(placements, placedAtResume) << "the rain is placed again each step";
  EXPECT_GT(noiseEndedAtMs, noiseFromMs + render::ShiftEffectGenerator::kDurationMs);
  EXPECT_LE(noiseEndedAtMs, noiseFromMs + render::ShiftEffectGenerator::kDurationMs + 34)
      << "the noise ends two seconds of the World's time after it began";
  EXPECT_EQ(s.weatherState(), render::WeatherEffect::kIdle) << "the rain has ended";
  EXPECT_GT(s.world.timeMs(), endingFromMs + 10000);
  EXPECT_LE(s.world.timeMs(), endingFromMs + 10000 + 34) << "ten seconds of the World's time after its ending began";
}

// A speech begun after a pause starts from where the World's time stands:
// the speaker's lips move from its first steps, however long the menu stayed
// open before.
TEST(SessionPauseClockTest, ASpeechBegunAfterAPauseMovesAtOnce) {
  testing::SessionWorld world({.dialogue = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 10; ++i) world.step();
  pauseThroughTheMenu(world, 5, 12000);
  for (int i = 0; i < 3; ++i) world.step();
  ASSERT_GT(world.clockMs - s.world.timeMs(), 12000u) << "the World's time is behind the game's clock";

  ASSERT_TRUE(s.speak(s.persos.controlledSlot(), testing::SyntheticGame::kDialogueSpeech + ".3dm"));
  float spoken = s.speechSyncState().position;
  EXPECT_EQ(spoken, 0.0f);
  for (int i = 0; i < 5; ++i) {
    world.step();
    SpeechSync const now = s.speechSyncState();
    EXPECT_TRUE(now.active) << "step " << i;
    EXPECT_GT(now.position, spoken) << "step " << i;
    EXPECT_LT(now.position, spoken + 2.0f) << "about a tick a step: step " << i;
    spoken = now.position;
  }
  EXPECT_GT(s.speech.frameIndex, 0u) << "the lips moved";
}

// The hooks that clear the message line show an empty text in its place at
// the World's time, as any message is shown: the line stays empty for its
// two seconds of the World's time, not of the game's clock.
TEST(SessionPauseClockTest, TheClearingHooksShowAnEmptyLineAtTheWorldsTime) {
  testing::SessionWorld world;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int i = 0; i < 10; ++i) world.step();
  pauseThroughTheMenu(world, 5, 12000);
  struct Hook {
    char const* name;
    std::function<void()> clear;
  };
  Hook const hooks[] = {
      {"the character host's", [&s] { s.characterHost.clearMessageHandler(); }},
      {"the dialogues'", [&s] { s.dialogues.dialogueLoaded(); }},
  };
  for (Hook const& hook : hooks) {
    SCOPED_TRACE(hook.name);
    s.showMessageLine("A MESSAGE LONG ENOUGH TO STAY ON THE LINE FOR FOUR SECONDS");
    world.step();
    hook.clear();
    EXPECT_EQ(s.screenMessage.text, "");
    EXPECT_EQ(s.screenMessage.visible, 1);
    EXPECT_EQ(s.screenMessage.expiry, static_cast<int32_t>(s.world.timeMs() + 2000));
    int steps = 0;
    for (; steps < 200 && s.screenMessage.visible != 0; ++steps) world.step();
    EXPECT_EQ(steps, 61) << "two seconds of steps of 33 ms";
  }
}

// Area 0 drawn as the game view draws it, and the lit colours of the
// character's torso in the frame.
struct TorsoColours {
  std::vector<uint32_t> colours;
  uint32_t brightness = 0;  // of all channels of all of them

  static TorsoColours draw(GameSession& s, render::WorldEntryFrame& frame) {
    render::SceneView view;
    view.eye = {0.0f, -500.0f, 500.0f};
    view.target = {0.0f, testing::SyntheticGame::kFloorHeight, -100.0f};
    view.fov = 70.0f;
    render::DrawListSettings settings;
    settings.width = 640;
    render::MaterialsProvider const untextured = [](formats::ThreeDoModel const&) {
      return render::ModelMaterials{};
    };
    s.prepareShadows();
    s.buildWorldEntryFrame(s.currentAreaSlot(), *s.loadArea(testing::SyntheticGame::kArea), view, settings,
                           render::EnvironmentAnimation{}, untextured, frame);
    TorsoColours torso;
    for (auto const& bucket : frame.buckets) {
      for (auto const& v : bucket.vertices) {
        if (v.base != testing::SyntheticGame::kTorsoColour) continue;
        uint32_t const colour = v.colour & 0xFFFFFFu;
        torso.colours.push_back(colour);
        torso.brightness += (colour & 0xFF) + (colour >> 8 & 0xFF) + (colour >> 16);
      }
    }
    return torso;
  }
};

// With smooth light transitions the decor's light fades out of the player
// over half a second of the World's time as the player walks out of its box.
// The pause menu, opened within the fade and left open for seconds of the
// game's clock, holds the light's share on the player where it stood in
// every frame drawn under it; once the menu closes, the fade goes on from
// there and ends within its half second of the World's time.
TEST(SessionPauseClockTest, ALightsFadeOnTheCharacterStandsUnderThePauseMenu) {
  testing::SessionWorld world({.decorLight = true, .nearLightBox = true, .savedGame = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.engineSettings.smoothLightTransitions = true;
  s.menuHost.requestLoad(testing::SyntheticGame::kSavedSlot);
  render::WorldEntryFrame frame;
  auto const step = [&](uint32_t mask = 0) {
    world.step(mask);
    return TorsoColours::draw(s, frame);
  };
  TorsoColours drawn;
  for (int i = 0; i < 10; ++i) drawn = step();
  ASSERT_FALSE(drawn.colours.empty()) << "the player is drawn";
  ASSERT_GT(drawn.brightness, 0u) << "lit by the light it stands in";

  // Walking away from the light, until its share on the player begins to fall.
  TorsoColours lit = drawn;
  uint32_t fadeFromMs = 0;  // the World's time of the last frame fully lit
  for (int i = 0; i < 300 && drawn.colours == lit.colours; ++i) {
    fadeFromMs = s.world.timeMs();
    drawn = step(testing::SyntheticGame::kForwardInput);
  }
  ASSERT_NE(drawn.colours, lit.colours) << "the player walked out of the light's box";
  for (int i = 0; i < 3; ++i) drawn = step(testing::SyntheticGame::kForwardInput);
  ASSERT_LT(drawn.brightness, lit.brightness);

  s.setStepFlags(true, false);
  world.step();
  s.setStepFlags(false, false);
  ASSERT_TRUE(s.world.paused());
  uint32_t const openedAtClock = world.clockMs;
  TorsoColours const standing = TorsoColours::draw(s, frame);
  ASSERT_LT(standing.brightness, drawn.brightness) << "the fade went on up to the menu";
  ASSERT_GT(standing.brightness, 0u) << "and is not over";
  int changed = 0;
  for (int i = 0; i < 30; ++i) changed += step().colours != standing.colours ? 1 : 0;
  world.clockMs += 5000;
  for (int i = 0; i < 30; ++i) changed += step().colours != standing.colours ? 1 : 0;
  ASSERT_TRUE(s.world.paused());
  EXPECT_EQ(changed, 0) << "frames of 7 s under the menu in which the light's share on the player moved";

  s.setStepFlags(true, false);
  drawn = step();
  s.setStepFlags(false, false);
  for (int i = 0; i < 60 && s.world.paused(); ++i) drawn = step();
  ASSERT_FALSE(s.world.paused());
  EXPECT_EQ(drawn.colours, standing.colours) << "the menu closes where the fade stood";
  // The fade goes on frame after frame until the light no longer shows: the
  // room's decor has no light level of its own, so a torso that no light
  // reaches is drawn black.
  int fading = 0;
  uint32_t fadedAtMs = s.world.timeMs();
  for (int i = 0; i < 60 && drawn.brightness > 0; ++i) {
    TorsoColours const next = step();
    EXPECT_LT(next.brightness, drawn.brightness) << "the fade goes on in every frame";
    drawn = next;
    fadedAtMs = s.world.timeMs();
    ++fading;
  }
  EXPECT_EQ(drawn.brightness, 0u) << "the fade ended";
  EXPECT_GE(fading, 3) << "in steps, from where it stood";
  EXPECT_LE(fadedAtMs - fadeFromMs, render::LightCache::kFadeMs) << "within its half second of the World's time";
  EXPECT_GT(world.clockMs - openedAtClock, 5000u) << "while the game's clock ran on for seconds";
}

}  // namespace
}  // namespace zalvern::game
