// The option block of the save-games file as a running session uses it when
// the file holds what this screen or the options screen cannot take: a
// screen size made for a larger screen, volumes, mouse sensitivities and
// difficulty levels past the options' sliders and choices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "formats/games_file.h"
#include "game/session/game_session.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/games_writer.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kVideoPage = 0x4DD4A0;
constexpr uint32_t kSoundPage = 0x4DD508;
constexpr uint32_t kGamePage = 0x4DD570;
constexpr uint32_t kMousePage = 0x4DD848;
constexpr uint32_t kListGroup = 0x4DD2A8;

// The session over a save-games copy holding `block`, with writes allowed as
// the front end allows them, on a 1920 x 1080 desktop.
struct SessionOptionBlockTest : ::testing::Test, testing::SessionWorld {
  explicit SessionOptionBlockTest(testing::SyntheticGameVariant const& variant = {}) : SessionWorld(variant) {}

  bool startOver(testing::OptionBlockLayout const& block) {
    savesPath = copies.write("copy/GAMES", testing::writeSaveGamesImage(testing::writeOptionBlock(block), {}));
    if (!make()) return false;
    session->setSavePathOverride(savesPath);
    session->setWritesAllowed(true, true);
    ViewHooks hooks;
    hooks.displayModes = [] {
      return WindowDisplayModes{{{1920, 1080}, {1280, 720}, {1024, 768}}, 1920, 1080};
    };
    hooks.resizeWindow = [this](int width, int height) { resized.emplace_back(width, height); };
    session->setViewHooks(hooks);
    session->start();
    return true;
  }

  // The screen size the file holds.
  std::pair<int, int> sizeInFile() const {
    std::vector<uint8_t> const bytes = testing::readFile(savesPath);
    if (bytes.size() < 16) return {-1, -1};
    return {bytes[12] | bytes[13] << 8, bytes[14] | bytes[15] << 8};
  }

  // The options screen over the start menu, on one of its pages.
  ui::Instance& optionsOn(uint32_t pageId) {
    GameSession& s = *session;
    if (!s.screens.isOpen(I2dScreens::kOptionsScreen)) {
      s.screens.open(I2dScreens::kStartMenuScreen, -1, -1);
      s.screens.focusScreen(I2dScreens::kOptionsScreen);
    }
    ui::Instance* options = nullptr;
    for (ui::Instance& in : s.screens.instances) {
      if (in.screenId == I2dScreens::kOptionsScreen) options = &in;
    }
    EXPECT_NE(options, nullptr);
    s.screens.system.goToPage(*options, s.screens.system.pageIndex(pageId));
    idle(600);
    return *options;
  }

  // One screens' step with these input bits, as the game loop gives them.
  void screensStep(uint32_t bits) {
    session->characters.globals.inputMask = bits;
    session->characters.globals.latchInputEdges();
    session->screens.update(nowMs += 33);
  }
  void idle(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 33) screensStep(0);
  }
  // Presses a key on a row of the options list.
  void pressOnRow(int row, uint32_t bits) {
    session->screens.system.groupAt(session->screens.system.groupIndex(kListGroup))->selected = row;
    screensStep(bits);
    idle(600);
  }

  testing::TempFolder copies;
  std::filesystem::path savesPath;
  std::vector<std::pair<int, int>> resized;
  uint32_t nowMs = 0;
};

// A size made for a larger screen than this one (2560 x 1440 on a 1920 x 1080
// desktop) is not used here, and stays in the file through a slot save, a
// settings save and a new file, until the player chooses a size on the
// options screen: that size is then the file's.
TEST_F(SessionOptionBlockTest, ASizeForALargerScreenStaysInTheFileUntilThePlayerChoosesOne) {
  ASSERT_TRUE(startOver({.width = 2560, .height = 1440}));
  GameSession& s = *session;
  EXPECT_EQ(s.storedResolution(), (std::pair<uint16_t, uint16_t>{0, 0}));
  EXPECT_EQ(s.screenSize(), (std::pair<int, int>{640, 480}));
  EXPECT_TRUE(resized.empty()) << "the window is not resized to it";
  optionsOn(kVideoPage);
  EXPECT_EQ(s.screens.options.modeTexts,
            (std::vector<std::string>{"1024 x 768 x 32 bpp", "1280 x 720 x 32 bpp", "1920 x 1080 x 32 bpp"}))
      << "the options screen does not list it";

  ASSERT_TRUE(s.menuHost.saveToSlot(3).ok());
  EXPECT_EQ(sizeInFile(), (std::pair<int, int>{2560, 1440})) << "a slot save";
  ASSERT_TRUE(s.menuHost.saveSettings().ok());
  EXPECT_EQ(sizeInFile(), (std::pair<int, int>{2560, 1440})) << "a settings save";
  std::filesystem::remove(savesPath);
  s.menuHost.WriteSaveGameData();
  EXPECT_EQ(sizeInFile(), (std::pair<int, int>{2560, 1440})) << "a new file";
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();

  // The player chooses the next mode of the list: 1280 x 720.
  ASSERT_EQ(s.screens.options.item(2).value(), 2) << "the last mode is shown chosen";
  pressOnRow(1, ui::kInputLeft);
  EXPECT_EQ(resized, (std::vector<std::pair<int, int>>{{1280, 720}}));
  ASSERT_TRUE(s.menuHost.saveToSlot(3).ok());
  EXPECT_EQ(sizeInFile(), (std::pair<int, int>{1280, 720}));
  ASSERT_TRUE(s.menuHost.saveSettings().ok());
  EXPECT_EQ(sizeInFile(), (std::pair<int, int>{1280, 720}));
}

// Volumes past the sliders' range, from a damaged file: each slider shows
// within 0-100 as the nearest volume the options set (a negative
// attenuation as full volume, past 40 as none), where a very negative one
// turned into an integer out of a float outside its range.
TEST_F(SessionOptionBlockTest, VolumesPastTheSlidersShowAsTheNearestVolume) {
  ASSERT_TRUE(startOver({.voiceAttenuation = std::numeric_limits<int32_t>::min(),
                         .musicAttenuation = -4,
                         .effectsAttenuation = 1000}));
  GameSession& s = *session;
  optionsOn(kSoundPage);
  EXPECT_EQ(s.screens.options.item(10).value(), 100) << "voice";
  EXPECT_EQ(s.screens.options.item(11).value(), 100) << "music";
  EXPECT_EQ(s.screens.options.item(12).value(), 0) << "effects";
  // The slider moves from there as from a volume the options set.
  pressOnRow(1, ui::kInputLeft);
  EXPECT_EQ(s.screens.options.item(10).value(), 90);
  EXPECT_EQ(s.options.voiceAttenuation, 4);
}

// A damaged or edited file's volumes and mouse sensitivities: the session
// keeps each as stored and writes the block back as it was, the sliders
// show each within their range, and the sound plays each within the levels
// of 0 to 100 dB, a legal 60 as 60 (where the block was read within the
// sliders' 0 to 40 and saved so, and 60 played as 40).
TEST_F(SessionOptionBlockTest, VolumesAndSensitivitiesAreKeptAsStoredAndBoundedWhereUsed) {
  testing::OptionBlockLayout const block{
      .voiceAttenuation = 60, .musicAttenuation = -5, .effectsAttenuation = 100000, .mouseX = 65535, .mouseY = 60};
  ASSERT_TRUE(startOver(block));
  GameSession& s = *session;
  EXPECT_EQ(s.options.voiceAttenuation, 60);
  EXPECT_EQ(s.options.musicAttenuation, -5);
  EXPECT_EQ(s.options.effectsAttenuation, 100000);
  EXPECT_EQ(s.options.mouseSensitivityX, 65535);
  // Past the music's two-second fade-in.
  for (int i = 0; i < 61; ++i) step();
  EXPECT_EQ(s.audio.voiceVolume(), -6000) << "60 dB";
  EXPECT_EQ(s.audio.musicVolume(), 0) << "a negative attenuation plays at full level, as its slider shows";
  EXPECT_EQ(s.characters.player.sensitivityX, 100);
  EXPECT_EQ(s.characters.player.sensitivityY, 60);

  optionsOn(kSoundPage);
  EXPECT_EQ(s.screens.options.item(10).value(), 0) << "voice";
  EXPECT_EQ(s.screens.options.item(11).value(), 100) << "music";
  EXPECT_EQ(s.screens.options.item(12).value(), 0) << "effects";
  optionsOn(kMousePage);
  EXPECT_EQ(s.screens.options.item(23).value(), 100);
  EXPECT_EQ(s.screens.options.item(24).value(), 60);

  // Nothing changed: the save writes the block back byte for byte.
  ASSERT_TRUE(s.menuHost.saveSettings().ok());
  std::vector<uint8_t> const bytes = testing::readFile(savesPath);
  std::vector<uint8_t> const written = testing::writeOptionBlock(block);
  ASSERT_GE(bytes.size(), written.size());
  EXPECT_TRUE(std::equal(written.begin(), written.end(), bytes.begin()));
}

struct SessionShootingOptionBlockTest : SessionOptionBlockTest {
  SessionShootingOptionBlockTest() : SessionOptionBlockTest({.shooting = true}) {}
};

// A mouse sensitivity past 32767 from a damaged file turns the player and
// the aim the way the mouse goes, as the largest sensitivity the options set
// (100), where it turned negative in the controller and reversed the mouse
// look.
TEST_F(SessionShootingOptionBlockTest, AMouseSensitivityPastTheSliderTurnsThePlayerTheMousesWay) {
  struct Case {
    uint16_t sensitivity;
    float turn;  // degrees of heading and of aim for a mouse move of 10 right and 10 down
  };
  for (Case const c : {Case{50, -5.0f}, Case{100, -10.0f}, Case{65535, -10.0f}, Case{40000, -10.0f}}) {
    SCOPED_TRACE(c.sensitivity);
    ASSERT_TRUE(startOver({.mouseX = c.sensitivity, .mouseY = c.sensitivity}));
    step();
    ASSERT_TRUE(session->shooter.active) << "the entry script started the sequence";
    Perso const& player = *session->persos.controlled();
    float const before = player.angles[1];
    float const aimBefore = session->characters.player.aim;
    session->inputQueues().mouse.push_back({10, 10});
    step();
    EXPECT_NEAR(std::remainder(player.angles[1] - before, 360.0f), c.turn, 1e-3f);
    EXPECT_NEAR(session->characters.player.aim - aimBefore, c.turn, 1e-3f);
  }
}

// A duel or shoot level past hard from a damaged file shows as hard and
// plays hard: the player takes a quarter more damage in the sequence, and
// the duel and the boss run at their hardest, where the shooter took such a
// level as none of its three (the damage of the middle one, the boss's
// easiest pace) while the screen showed hard.
TEST_F(SessionShootingOptionBlockTest, ALevelPastHardPlaysHardAsTheScreenShowsIt) {
  struct Case {
    uint16_t level;
    int shown;  // the choice's value
    int damage;  // taken from a hit of 8
  };
  for (Case const c : {Case{1, 1, 8}, Case{2, 2, 10}, Case{3, 2, 10}, Case{65535, 2, 10}}) {
    SCOPED_TRACE(c.level);
    ASSERT_TRUE(startOver({.duelLevel = c.level, .shootLevel = c.level}));
    GameSession& s = *session;
    step();
    ASSERT_TRUE(s.shooter.active) << "the entry script started the sequence";
    EXPECT_EQ(s.shooter.difficulty, c.shown);
    EXPECT_EQ(s.duel->difficulty, c.shown);
    int const player = s.shooter.playerSlot();
    ASSERT_NE(s.shooter.record(player), nullptr);
    int const health = s.shooter.record(player)->health;
    s.shooter.damageCharacter(player, 8, {0, 0, 1});
    EXPECT_EQ(health - s.shooter.record(player)->health, c.damage);

    optionsOn(kGamePage);
    EXPECT_EQ(s.screens.options.item(16).value(), c.shown) << "duel";
    EXPECT_EQ(s.screens.options.item(17).value(), c.shown) << "shoot";
  }
}

}  // namespace
}  // namespace zalvern::game
