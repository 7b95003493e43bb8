// The movie player's pure rules: letterboxing, skip keys, focus changes, the
// idle replay timer and the start-up sequence.
#include <gtest/gtest.h>

#include "movie/movie_player.h"
#include "movie/movie_skip.h"

namespace zalvern::game {
namespace {

TEST(MovieRulesTest, LetterboxRect) {
  struct Case {
    int frameW, frameH, screenW, screenH;
    bool keep;
    LetterboxRect want;
  };
  for (Case const& c : std::vector<Case>{
           {640, 480, 1280, 720, true, {160, 0, 960, 720}},
           {640, 480, 1280, 720, false, {0, 0, 1280, 720}},
           {640, 480, 640, 960, true, {0, 0, 640, 960}},  // taller screen: filled
           {640, 480, 640, 960, false, {0, 0, 640, 960}},
           {640, 480, 1280, 960, true, {0, 0, 1280, 960}},  // same aspect
           {0, 480, 1280, 720, true, {0, 0, 1280, 720}},
           {352, 240, 1920, 1080, true, {168, 0, 1584, 1080}},
       }) {
    LetterboxRect const r = letterboxRect(c.frameW, c.frameH, c.screenW, c.screenH, c.keep);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

TEST(MovieRulesTest, ClassifySkipInput) {
  struct Case {
    char const* name;
    std::vector<int> held;
    bool pad;
    int want;
  };
  for (Case const& c : std::vector<Case>{
           {"Nothing", {}, false, 0},
           {"Space", {57}, false, 1},
           {"LeftAltAlone", {56}, false, 2},
           {"LeftAltWithTab", {56, 15}, false, 2},  // Tab is cleared while left Alt is held
           {"LeftAltAndSpace", {56, 57}, false, 1},  // the highest held code decides
           {"LeftShiftAndA", {42, 30}, false, 1},   // left Shift marks right Shift (54)
           {"LeftCtrl", {29}, false, 1},
           {"PadButton", {}, true, 1},
           {"PadButtonWithAlt", {56}, true, 1},
       }) {
    std::array<uint8_t, 256> keys{};
    for (int k : c.held) keys[k] = 1;
    EXPECT_EQ(classifySkipInput(keys, c.pad), c.want) << c.name;
    if (keys[42]) {
      EXPECT_EQ(keys[54], 1) << c.name;
    }
    if (keys[29]) {
      EXPECT_EQ(keys[157], 1) << c.name;
    }
    if (keys[56]) {
      EXPECT_EQ(keys[15], 0) << c.name;
    }
  }
}

TEST(MovieRulesTest, ApplySkipInput) {
  struct Case {
    char const* name;
    int skipMode;
    bool stopAlready;
    std::vector<int> inputs;
    bool running;
    bool stopFollowing;
  };
  for (Case const& c : std::vector<Case>{
           {"HeldAtStartDoesNotSkip", 0, false, {1, 1, 1}, true, false},
           {"ReleasedThenPressed", 0, false, {1, 0, 1}, false, false},
           {"LeftAltStopsTheSequence", 0, false, {0, 2}, false, true},
           {"AlreadyStoppedIgnoresKeys", 0, true, {0, 1}, true, true},
           {"SingleMovieAnyKey", 1, false, {0, 2}, false, false},
           {"SingleMovieNoKey", 1, false, {0, 0}, true, false},
       }) {
    bool stop = c.stopAlready;
    SkipState state;
    state.skipMode = c.skipMode;
    state.stopFollowing = &stop;
    for (int input : c.inputs) applySkipInput(state, input);
    EXPECT_EQ(state.running, c.running) << c.name;
    EXPECT_EQ(stop, c.stopFollowing) << c.name;
  }
}

TEST(MovieRulesTest, ApplyFocusChange) {
  bool stop = false;
  SkipState window;
  window.notFullscreen = true;
  window.stopFollowing = &stop;
  applyFocusChange(window, false);
  EXPECT_TRUE(window.paused);
  EXPECT_TRUE(window.running);
  applyFocusChange(window, true);
  EXPECT_FALSE(window.paused);

  SkipState fullscreen;
  fullscreen.stopFollowing = &stop;
  applyFocusChange(fullscreen, false);
  EXPECT_FALSE(fullscreen.running);
  EXPECT_TRUE(stop);
}

TEST(MovieRulesTest, IdleTimerFiresOnThe1802ndCall) {
  float timer = 0.0f;
  int calls = 0;
  bool fired = false;
  while (!fired && calls < 5000) {
    fired = advanceIdleTimer(timer, true, 0, 1.0f);
    ++calls;
  }
  EXPECT_EQ(calls, 1802);
  EXPECT_EQ(timer, 1.0f);  // restarted from dt

  // Not idle: the timer keeps its value; input restarts it.
  timer = 500.0f;
  EXPECT_FALSE(advanceIdleTimer(timer, false, 0, 1.0f));
  EXPECT_EQ(timer, 500.0f);
  EXPECT_FALSE(advanceIdleTimer(timer, true, 4, 1.0f));
  EXPECT_EQ(timer, 0.0f);
}

class RecordingPlayer : public MoviePlayer {
 public:
  void playMovie(std::string const& path, int skipMode, bool& stopFollowing, bool clearFirst) override {
    calls.push_back(path + " " + std::to_string(skipMode) + (clearFirst ? " clear" : ""));
    if (path == stopAt) stopFollowing = true;
  }
  void showSplash(std::string const& path, int milliseconds) override {
    calls.push_back(path + " " + std::to_string(milliseconds));
  }
  std::vector<std::string> calls;
  std::string stopAt;
};

TEST(MovieRulesTest, PlayIntroMovies) {
  struct Case {
    char const* name;
    bool moviesOff;
    bool splash;
    std::string stopAt;
    std::vector<std::string> want;
  };
  for (Case const& c : std::vector<Case>{
           {"All",
            false,
            true,
            "",
            {"FLIS/KORVA.mpg 0", "FLIS/BRENTIX.mpg 0", "FLIS/GAME.mpg 0", "IMAGES/zalvern.BMP 5000"}},
           {"StoppedAfterTheFirst", false, true, "FLIS/KORVA.mpg", {"FLIS/KORVA.mpg 0", "IMAGES/zalvern.BMP 5000"}},
           {"MoviesOff", true, true, "", {"IMAGES/zalvern.BMP 5000"}},
           {"NoSplash", false, false, "", {"FLIS/KORVA.mpg 0", "FLIS/BRENTIX.mpg 0", "FLIS/GAME.mpg 0"}},
       }) {
    RecordingPlayer player;
    player.stopAt = c.stopAt;
    bool stop = false;
    playIntroMovies(player, c.moviesOff, stop, c.splash);
    EXPECT_EQ(player.calls, c.want) << c.name;
  }
}

}  // namespace
}  // namespace zalvern::game
