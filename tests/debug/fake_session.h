/*
 * Stands in for a running game so that the view can be tested without one. The view's calls are
 * stored in public fields for the test to read, and its questions are answered from fields the
 * test sets beforehand. Each step() folds the latest stored inputs into a random state, an area
 * and a player position, so two runs given the same inputs end in the same values and a lost or
 * reordered input shows up as a difference. Inputs therefore have to arrive before the step that
 * should see them.
 */
#pragma once
// A session that records what the game view asks of it, for headless tests.

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/session/view_session.h"

namespace zalvern::testing {

// The values of one of the character host's input queues, oldest first.
template <typename Queue>
std::vector<typename Queue::value_type> queuedValues(Queue const& queue) {
  // Copies from front to back and leaves the queue as it was.
  return {queue.begin(), queue.end()};
}

// The drawing questions, such as supersampling or loading an area, are not answered here;
// FrameSession adds them on top of this class.
class FakeSession : public game::ViewSession {
 public:
  // Settings and state the test sets.
  int rate = 30;
  bool menuOpenFrom = true;  // closeStartMenu answers this
  bool textWanted = false;
  bool gamePaused = false;
  int pauses = 0;
  int fade = 0;
  bool fadeStarts = true;
  bool fadeNoise = false;
  int weather = 0;
  uint32_t worldMs = 1234;
  int playerIndex = 9;
  game::ControlBindings bindings;
  std::filesystem::path saves;  // the save-games file without an override
  // The default 0 matches no step, because the current step is already counted when the comparison
  // is made. The same holds for saveAt.
  int divergeAt = 0;            // the step (from 1) whose random state is disturbed
  int saveAt = 0;               // the step (from 1) at which the game saves
  std::vector<uint32_t> drawKeys;      // drawn at every step
  std::vector<int> captureDevices;     // asked of the view's binding capture at every step

  // Check values that follow the inputs, as a game's state follows its own.
  uint32_t rand = 0;
  uint32_t area = 0;
  game::PlayerView playerView;

  // What the view did.
  int starts = 0;
  std::vector<float> steps;
  std::vector<uint32_t> masks;
  std::vector<std::pair<bool, bool>> flags;
  std::vector<uint32_t> clocks;
  std::vector<int> typed;
  std::vector<int> loads;
  std::vector<std::pair<int, std::string>> speeches;
  std::vector<int> tagMessages;
  std::vector<int> screens;
  std::vector<std::string> fades;
  int fadeNoiseStarts = 0;
  std::vector<uint32_t> weatherStarts;
  bool exactEnd = false;
  bool hud = false;
  bool settingsWritable = false;
  bool slotsWritable = false;
  std::filesystem::path saveOverride;
  std::filesystem::path engineIni;
  // Kept apart from seedNow, so a test can tell which of the two seeding calls the view made.
  std::optional<uint32_t> seed;
  std::optional<uint32_t> seedNow;
  std::function<std::optional<int>(uint32_t)> drawOverride;
  std::vector<std::optional<int>> draws;             // per step, in the order of drawKeys
  std::vector<std::pair<bool, int>> captures;        // per step, in the order of captureDevices
  bool noMovies = false;
  std::vector<bool> movieCalls;
  game::ViewHooks hooks;
  std::vector<std::string> warnings;        // collectWarnings answers these
  std::vector<std::string> logOnlyWarnings;  // and loggedWarnings these

  void start() override { ++starts; }
  std::vector<std::string> collectWarnings() override { return warnings; }
  std::vector<std::string> loggedWarnings() override { return logOnlyWarnings; }
  // Uses the newest mask, clock and flags but the oldest entry of the input queues, and removes
  // nothing from either. The same dt and inputs from the same starting state give the same
  // results.
  void step(float dt) override {
    steps.push_back(dt);
    // A value that was never set counts as 0, so a step without any input is valid.
    uint32_t const mask = masks.empty() ? 0 : masks.back();
    uint32_t const clock = clocks.empty() ? 0 : clocks.back();
    auto const& queues = inputQueues();
    int32_t const mouseX = queues.mouse.empty() ? 0 : queues.mouse.front().first;
    uint32_t const queued = queues.masks.empty() ? 0 : queues.masks.front();
    // A linear congruential step with the inputs added, wrapping modulo 2^32. From state 0 with no
    // inputs and dt 1.0, whose bits are 1065353216, the result is 2531011 + 1065353216 =
    // 1067884227. Of the flags only the last pause key counts, as 7.
    rand = rand * 214013u + 2531011u + mask + clock + queued + static_cast<uint32_t>(typed.size()) +
           (flags.empty() || !flags.back().first ? 0u : 7u) + std::bit_cast<uint32_t>(dt);
    // Flipping one bit is enough: the state feeds the next step and the multiplier is odd, so
    // under equal inputs the difference never dies out.
    if (static_cast<int>(steps.size()) == divergeAt) rand ^= 0x10;
    // The two low mask bits choose an area from 1 to 4: mask 6 gives 1 + 2 = 3. Area 0 is seen
    // only before the first step.
    area = 1 + (mask & 3);
    playerView.position[0] += dt;
    playerView.position[1] = static_cast<float>(mouseX);
    // Milliseconds to seconds: a clock of 1500 gives 1.5.
    playerView.position[2] = static_cast<float>(clock) * 0.001f;
    playerView.yaw = static_cast<float>(typed.size());
    // Adds one entry for each key even without an override, so the answers stay aligned with
    // drawKeys.
    for (uint32_t key : drawKeys) draws.push_back(drawOverride ? drawOverride(key) : std::nullopt);
    for (int device : captureDevices) {
      // Stays -1 in the record if the hook does not write a code. With any capture device listed,
      // the view must have set its hooks before this step.
      int code = -1;
      bool const captured = hooks.captureBindingInput(device, code);
      captures.emplace_back(captured, code);
    }
    // Goes through savesFolder(), which is used as a file path here, so the save lands in the
    // override when one is set.
    if (static_cast<int>(steps.size()) == saveAt) std::ofstream(savesFolder(), std::ios::binary) << "saved";
  }
  uint32_t randomState() const override { return rand; }
  uint32_t shownArea() const override { return area; }
  std::optional<game::PlayerView> player() const override { return playerView; }
  std::filesystem::path savesFolder() const override { return saveOverride.empty() ? saves : saveOverride; }
  void seedRandomNow(uint32_t value) override { seedNow = value; }
  void setDrawOverride(std::function<std::optional<int>(uint32_t)> answer) override {
    drawOverride = std::move(answer);
  }
  void playStartupMovies(bool interactive) override { movieCalls.push_back(interactive); }
  void setViewHooks(game::ViewHooks h) override { hooks = std::move(h); }
  void setNoMovies(bool value) override { noMovies = value; }
  void setSavePathOverride(std::filesystem::path const& path) override { saveOverride = path; }
  void setEngineIniPath(std::filesystem::path const& path) override { engineIni = path; }
  void setWritesAllowed(bool settings, bool slots) override {
    settingsWritable = settings;
    slotsWritable = slots;
  }
  void setRandomSeed(uint32_t value) override { seed = value; }
  void setExactEnd(bool value) override { exactEnd = value; }
  void setHudEnabled(bool value) override { hud = value; }
  int frameRate() const override { return rate; }
  game::ControlBindings controlBindings(int) const override { return bindings; }
  void setInputMask(uint32_t mask) override { masks.push_back(mask); }
  void setStepFlags(bool pauseKey, bool padStart) override { flags.emplace_back(pauseKey, padStart); }
  bool wantsTextInput() const override { return textWanted; }
  void setTypedChar(int code) override { typed.push_back(code); }
  void setGameClockMs(uint32_t ms) override { clocks.push_back(ms); }
  uint32_t worldTimeMs() const override { return worldMs; }
  bool paused() const override { return gamePaused; }
  int pauseCounter() const override { return pauses; }
  int playerCharacter() const override { return playerIndex; }
  bool closeStartMenu() override { return menuOpenFrom; }
  void requestLoad(int slot) override { loads.push_back(slot); }
  void startSpeech(int character, std::string const& text) override { speeches.emplace_back(character, text); }
  // Only the first argument is kept; an empty list makes at() throw std::out_of_range.
  void displayTagMessage(std::vector<int> const& args) override { tagMessages.push_back(args.at(0)); }
  void openScreen(int screen, int first, int second) override {
    // Screens opened with other arguments than -1 and -1 are not recorded.
    if (first == -1 && second == -1) screens.push_back(screen);
  }
  void setFadeCurtain(bool closed) override { fades.push_back(closed ? "curtain" : "open"); }
  // Recorded as decimal numbers, for example 1/255/500/0 for type 1, colour 255, duration 500 and
  // delay 0. The entry is added even when fadeStarts makes the answer false.
  bool startFade(int type, uint32_t colour, int duration, int delay) override {
    fades.push_back(std::to_string(type) + "/" + std::to_string(colour) + "/" + std::to_string(duration) + "/" +
                    std::to_string(delay));
    return fadeStarts;
  }
  int fadeType() const override { return fade; }
  bool fadeNoiseRunning() const override { return fadeNoise; }
  // Marks the noise as running, so a view that asks first will not start it again; the counter
  // shows if it does.
  void startFadeNoise() override {
    ++fadeNoiseStarts;
    fadeNoise = true;
  }
  int weatherState() const override { return weather; }
  void startWeather(int state, uint32_t startMs, uint32_t limit, int particles) override {
    // Later weatherState() calls answer with the state started here.
    weather = state;
    weatherStarts.push_back(startMs);
    EXPECT_EQ(limit, 0x3FFFFFFFu);
    EXPECT_EQ(particles, 200);
  }
};

}  // namespace zalvern::testing
