// GameAudio over the real sound device (mixed by calling mix) and a game
// folder written by the test writers.
#include "audio/game_audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/adp_writer.h"
#include "tests/support/scx_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_writer.h"

namespace zalvern::audio {
namespace {

// Each channel of a frame gets the same value. Frame 0 is sin(0) = 0, so a check for sound has to
// look past the first frame.
std::vector<int16_t> sineWave(size_t frames, int channels) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(8000 * std::sin(0.05 * i)));
  }
  return out;
}

std::vector<uint8_t> stereoAdp() {
  auto const samples = sineWave(8000, 2);
  return testing::adpFile({1, 4096, 0, {}, -1}, testing::encodeImaStereo(samples));
}

std::vector<uint8_t> monoAdp() {
  auto const samples = sineWave(8000, 1);
  return testing::adpFile({0, 4096, 0, {}, -1}, testing::encodeImaMono(samples));
}

std::vector<uint8_t> wav() {
  auto const samples = sineWave(2000, 1);
  return testing::wavFile({}, testing::pcm16Bytes(samples));
}

// Looks for one sample that isn't 0 in 2048 stereo frames. Mixing uses those frames up, so a
// second call hears the next part of the sound.
bool heard(SoundDevice& device) {
  std::vector<int16_t> out(2048 * 2);
  device.mix(out.data(), 2048);
  return std::any_of(out.begin(), out.end(), [](int16_t v) { return v != 0; });
}

class GameAudioTest : public ::testing::Test {
 protected:
  // Runs after audio_ has been built, so files must be found when they are asked for, not when
  // GameAudio is constructed. Track 3, bad.adp and men002.wav exist but hold no usable sound,
  // which the error cases rely on.
  void SetUp() override {
    folder_.write("TRACKS/2.ADP", stereoAdp());
    folder_.write("TRACKS/3.ADP", std::vector<uint8_t>(10, 0));
    folder_.write("VOICEOFF/v001.adp", monoAdp());
    folder_.write("VOICEOFF/bad.adp", std::vector<uint8_t>(8, 0));
    for (char const* name : {"men001", "pause", "plc003"}) folder_.write(std::string("I2D/sounds/") + name + ".wav", wav());
    folder_.write("I2D/sounds/men002.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F'});
    folder_.write("SOUNDS/sliderm01.wav", wav());
  }

  // The order matters: files_ is built from the folder's path and audio_ from files_, and members
  // are constructed as declared.
  testing::TempGameFolder folder_;
  GameFiles files_{folder_.path()};
  GameAudio audio_{files_};
};

TEST_F(GameAudioTest, PlayMusicTracks) {
  struct Case {
    int32_t track;
    bool started;
    size_t errors;
  };
  // The cases share one GameAudio. Track 2 is still current when -1 is asked for, so the last case
  // also shows that a failed start leaves no track. Track 1 has no file, yet reports nothing.
  for (Case const c : {Case{0, false, 0}, Case{1, false, 0}, Case{2, true, 0}, Case{-1, false, 1}}) {
    audio_.takeErrors();
    EXPECT_EQ(audio_.playMusic(c.track, false), c.started) << c.track;
    EXPECT_EQ(audio_.musicTrack(), c.started ? c.track : -1) << c.track;
    EXPECT_EQ(audio_.music() != GameAudio::kNoSound, c.started) << c.track;
    ASSERT_EQ(audio_.errors().size(), c.errors) << c.track;
    if (c.errors != 0) {
      // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
      // rest of the message open.
      EXPECT_EQ(audio_.errors()[0].rfind("Audio: TRACKS\\-1.ADP: Game files: ", 0), 0u);
    }
  }
  // Track 0 stops the playing one.
  EXPECT_TRUE(audio_.playMusic(2, false));
  EXPECT_TRUE(heard(audio_.device()));
  EXPECT_FALSE(audio_.playMusic(0, false));
  EXPECT_EQ(audio_.music(), GameAudio::kNoSound);
}

TEST_F(GameAudioTest, FadeInTickByTick) {
  // The start applies the first tick itself: 98 dB down, then the full level
  // at the 60th tick.
  ASSERT_TRUE(audio_.playMusic(2, true));
  EXPECT_EQ(audio_.musicVolume(), -9800);
  for (int tick = 2; tick <= 61; ++tick) {
    audio_.updateMusic(1.0f, 0, 0, 0, false);
    // The step is 100 dB in 16.16 over 60 ticks: 6553600 / 60 = 109226, cut. Tick 2 leaves
    // 6335148, which shifts to 96, so -9600. Tick 60 leaves 40, which shifts to 0. Tick 61 would
    // go negative, and max holds it at full level.
    int32_t const left = std::max(0, (100 << 16) - tick * 109226);
    EXPECT_EQ(audio_.musicVolume(), -100 * (left >> 16)) << tick;
    if (tick == 60) {
      EXPECT_EQ(audio_.musicVolume(), 0);
    }
  }
}

TEST_F(GameAudioTest, FadeMusicToRamp) {
  ASSERT_TRUE(audio_.playMusic(2, false));
  audio_.updateMusic(1.0f, 0, 0, 0, false);
  audio_.fadeMusicTo(20, 30);
  for (int tick = 1; tick <= 32; ++tick) {
    audio_.updateMusic(1.0f, 0, 0, 0, false);
    // The step is 1310720 / 30 = 43690, cut, so the ramp lags slightly: tick 30 gives 1310700 >>
    // 16 = 19. The target of 20 is reached at tick 31, which is why the loop runs past 30.
    int32_t const db = tick <= 30 ? (tick * ((20 << 16) / 30)) >> 16 : 20;
    EXPECT_EQ(audio_.musicVolume(), -100 * db) << tick;
  }
  EXPECT_EQ(audio_.musicVolume(), -2000);

  // A ramp across most of the 16.16 range: the step keeps its sign.
  audio_.fadeMusicTo(-30000, 1);
  audio_.updateMusic(1.0f, 0, 0, 0, false);
  // The distance is 60000 << 16 = 3932160000, too large for int32_t, though half of it fits. The
  // first of two ticks must land on -30000 + 30000 = 0; a wrapped difference would be negative and
  // lead away from it.
  audio_.fadeMusicTo(30000, 2);
  audio_.updateMusic(1.0f, 0, 0, 0, false);
  EXPECT_EQ(audio_.musicVolume(), 0);
}

TEST_F(GameAudioTest, NegativeSumIsSilenceAndVoiceAttenuation) {
  ASSERT_TRUE(audio_.playMusic(2, false));
  // The second argument lowers the voice and the third the music, in whole decibels. 150 is held
  // at 100, and -5 gives silence rather than a boost.
  audio_.updateMusic(1.0f, 150, -5, 0, false);
  EXPECT_EQ(audio_.musicVolume(), -10000);
  EXPECT_EQ(audio_.voiceVolume(), -10000);
  audio_.updateMusic(1.0f, 30, 40, 0, false);
  EXPECT_EQ(audio_.musicVolume(), -4000);
  EXPECT_EQ(audio_.voiceVolume(), -3000);
}

// Starting a voice while paused must still yield a slot. No music plays here, so the voice is the
// only thing that can be heard.
TEST_F(GameAudioTest, AVoiceStartedDuringThePauseIsHeardAfterResume) {
  audio_.pauseAll();
  audio_.playVoice("VOICEOFF\\v001.adp");
  ASSERT_NE(audio_.voice(), GameAudio::kNoSound);
  EXPECT_FALSE(heard(audio_.device()));
  audio_.resumeAll();
  EXPECT_TRUE(heard(audio_.device()));
  // A missing voice is silent: no message.
  audio_.playVoice("VOICEOFF\\none.adp");
  EXPECT_EQ(audio_.voice(), GameAudio::kNoSound);
  EXPECT_TRUE(audio_.errors().empty());
}

TEST_F(GameAudioTest, SceneScriptWithACorruptThirdPayload) {
  std::vector<uint8_t> corrupt = wav();
  corrupt[8] = 'X';  // not "WAVEfmt "
  testing::ScxWriter writer;
  // Index and id are separate keys: d has index 3 and id 13. The failed third payload keeps its
  // place, so d doesn't move up to index 2.
  writer.sounds({{"a", 10, wav()}, {"b", 11, wav()}, {"c", 12, corrupt}, {"d", 13, wav()}}).end();
  auto const bytes = writer.bytes();
  folder_.write("SCPTDATA/Scene1.SCX", bytes);
  auto scx = formats::parseScx(bytes);
  ASSERT_TRUE(scx.ok()) << scx.error();

  audio_.loadSceneSounds(7, "Scene1.SCX", scx.value());
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(audio_.sceneSound(7, i) == GameAudio::kNoSound, i == 2) << i;
  }
  EXPECT_EQ(audio_.sceneSoundById(7, 13), audio_.sceneSound(7, 3));
  EXPECT_EQ(audio_.sceneSoundById(7, 99), GameAudio::kNoSound);
  EXPECT_EQ(audio_.sceneSound(8, 0), GameAudio::kNoSound);
  ASSERT_EQ(audio_.errors().size(), 1u);
  EXPECT_EQ(audio_.errors()[0], "Audio: Scene1.SCX: bad wav format !");

  // The decoded sounds are kept: loading again reads nothing and reports nothing.
  audio_.loadSceneSounds(7, "SCENE1.scx", scx.value());
  // Still the one message from the first load; decoding c again would add another. The names
  // differ only in case and count as the same script.
  EXPECT_EQ(audio_.errors().size(), 1u);
  audio_.unloadSceneSounds(7);
  EXPECT_EQ(audio_.sceneSound(7, 0), GameAudio::kNoSound);
}

TEST_F(GameAudioTest, StepCuesAt400Units) {
  testing::ScxWriter writer;
  writer.sounds({{"step", 7, wav()}}).end();
  auto const bytes = writer.bytes();
  folder_.write("SCPTDATA/aventure.SCX", bytes);
  auto scx = formats::parseScx(bytes);
  ASSERT_TRUE(scx.ok());
  audio_.loadSceneSounds(GameAudio::kGlobalBank, "aventure.SCX", scx.value());
  uint16_t const step = audio_.sceneSoundById(GameAudio::kGlobalBank, 7);
  ASSERT_NE(step, GameAudio::kNoSound);

  struct Case {
    float time;
    float from, to;
    bool plays;
  };
  // At x = 400 a cue with a positive time stays silent and one with a negative time plays. The
  // range is compared with the time's size: -5 counts as 5, which lies within 4 to 6 but not
  // within 5.5 to 6.
  for (Case const c : {Case{5.0f, 4.0f, 6.0f, false}, Case{-5.0f, 4.0f, 6.0f, true}, Case{-5.0f, 5.5f, 6.0f, false}}) {
    formats::AniAnimation animation;
    animation.cueTimes = {c.time, 0.0f};
    animation.cueSounds = {7, -1};
    uint64_t const before = audio_.soundsStarted();
    audio_.playAnimationSounds(&animation, c.from, c.to, {400.0f, 0.0f, 0.0f});
    EXPECT_EQ(audio_.soundsStarted() - before, c.plays ? 1u : 0u) << c.time << " " << c.from;
  }
  EXPECT_GE(audio_.device().findInstance(step, GameAudio::kStepSoundOwner), 0);
  audio_.playAnimationSounds(nullptr, 0.0f, 10.0f, {});
}

TEST_F(GameAudioTest, EngineSoundForTwoAreasTakesOneSlot) {
  audio_.loadEngineSound();
  audio_.loadEngineSound();
  ASSERT_NE(audio_.engineSound(), GameAudio::kNoSound);
  auto pcm = std::make_shared<SoundDevice::Pcm>();
  pcm->channels = 1;
  pcm->bits = 16;
  pcm->rate = 22050;
  pcm->bytes.assign(64, 0);
  // Counts the slots that are left by filling them. One fewer than the pool holds means that the
  // second loadEngineSound took none.
  int free = 0;
  while (audio_.device().addPcm(pcm) != GameAudio::kNoSound) ++free;
  EXPECT_EQ(free, static_cast<int>(SoundDevice::kSlotCount) - 1);

  // Near: an instance; far: stopped.
  int32_t instance = -1;
  // The instance index is passed in and out: -1 means none, and the call writes back the new
  // state. It starts even though every slot is taken, because an instance plays from the slot
  // already loaded.
  audio_.updateEngineSound(instance, {100.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 256.0f, false, 1.0f, 5);
  EXPECT_GE(instance, 0);
  audio_.updateEngineSound(instance, {900.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 256.0f, false, 1.0f, 5);
  EXPECT_EQ(instance, -1);
}

TEST_F(GameAudioTest, ScreenSoundRowsLoadedTwiceAndStopped) {
  std::array<int32_t, 12> ids;
  ids.fill(-1);
  ids[0] = 0;
  ids[1] = 3;
  // Place names count up from 30, so 32 is plc003, which SetUp writes.
  ids[2] = 32;  // the lock's place name
  ids[3] = 45;  // no sound
  audio_.loadUiSounds(ids);
  // A second load takes new rows instead of sharing the old ones, so each valid id now has two.
  audio_.loadUiSounds(ids);
  auto const& rows = audio_.uiRows();
  std::vector<int32_t> loaded;
  for (auto const& row : rows) {
    if (row.loaded) loaded.push_back(row.id);
  }
  EXPECT_EQ(loaded, (std::vector<int32_t>{0, 3, 32, 0, 3, 32}));
  uint64_t const before = audio_.soundsStarted();
  audio_.playUiSound(3);
  audio_.playUiSound(1);  // not loaded
  EXPECT_EQ(audio_.soundsStarted() - before, 1u);

  // Undoes one load only: a single row per id is freed, row 0 among them, and three stay loaded.
  audio_.stopUiSounds(ids);
  loaded.clear();
  for (auto const& row : rows) {
    if (row.loaded) loaded.push_back(row.id);
  }
  EXPECT_EQ(loaded, (std::vector<int32_t>{0, 3, 32}));
  EXPECT_FALSE(rows[0].loaded);
  EXPECT_EQ(audio_.uiSoundName(30), "plc001");
  // Changes the prefix for place names such as 34, the fifth. Id 44 lies outside that group and
  // keeps its own name.
  audio_.setLockPlaceName("abc");
  EXPECT_EQ(audio_.uiSoundName(34), "abc005");
  EXPECT_EQ(audio_.uiSoundName(44), "xach004");
  EXPECT_EQ(audio_.uiSoundName(-1), "");
}

TEST_F(GameAudioTest, ErrorMessages) {
  struct Case {
    char const* name;
    std::function<void(GameAudio&)> act;
    std::string prefix;
  };
  formats::Scx noScript;
  // The prefixes also fix how paths are shown: a track keeps its backslash, while a voice asked
  // for with a backslash is reported with a forward slash.
  std::vector<Case> const cases = {
      {"MissingTrack", [](GameAudio& a) { a.playMusic(4, false); }, "Audio: TRACKS\\4.ADP: Game files: "},
      {"BadTrack", [](GameAudio& a) { a.playMusic(3, false); }, "Audio: TRACKS\\3.ADP: ADP stream: "},
      {"BadVoice", [](GameAudio& a) { a.playVoice("VOICEOFF\\bad.adp"); }, "Audio: VOICEOFF/bad.adp: ADP stream: "},
      {"MissingScript", [&](GameAudio& a) { a.loadSceneSounds(1, "none.SCX", noScript); },
       "Audio: SCPTDATA/none.SCX: Game files: "},
      {"MissingScreenSound",
       [](GameAudio& a) {
         std::array<int32_t, 12> ids;
         ids.fill(-1);
         ids[0] = 5;
         a.loadUiSounds(ids);
       },
       "Audio: I2D/sounds/SNK001.wav: Game files: "},
      {"BadScreenSound",
       [](GameAudio& a) {
         std::array<int32_t, 12> ids;
         ids.fill(-1);
         ids[0] = 1;
         a.loadUiSounds(ids);
       },
       "Audio: I2D/sounds/men002.wav: "},
  };
  for (Case const& c : cases) {
    // A new GameAudio per case, so the single error can come only from this act.
    GameAudio audio(files_);
    c.act(audio);
    ASSERT_EQ(audio.errors().size(), 1u) << c.name;
    EXPECT_EQ(audio.errors()[0].rfind(c.prefix, 0), 0u) << c.name << ": " << audio.errors()[0];
  }
  testing::TempGameFolder empty;
  GameFiles none(empty.path());
  GameAudio audio(none);
  audio.loadEngineSound();
  ASSERT_EQ(audio.errors().size(), 1u);
  EXPECT_EQ(audio.errors()[0].rfind("Audio: SOUNDS/sliderm01.wav: Game files: ", 0), 0u);
  EXPECT_EQ(audio.engineSound(), GameAudio::kNoSound);
}

TEST_F(GameAudioTest, ListenerFollowsTheCamera) {
  audio_.updateListener(std::array<float, 3>{10.0f, 20.0f, 30.0f}, std::array<float, 3>{10.0f, 20.0f, 40.0f}, 1.0f);
  EXPECT_EQ(audio_.device().listenerPosition(), (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
  // Without a position the listener stays where it was instead of returning to the origin.
  audio_.updateListener(std::nullopt, std::nullopt, 1.0f);
  EXPECT_EQ(audio_.device().listenerPosition(), (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
}

}  // namespace
}  // namespace zalvern::audio
