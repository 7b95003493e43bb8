#include "app/play_tool.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>

#include "tests/support/adp_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_writer.h"

namespace zalvern {
namespace {

std::vector<int16_t> tone(size_t frames, int channels) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      out.push_back(static_cast<int16_t>(std::lround(4000.0 * std::sin(i * 0.12 * (c + 1)))));
    }
  }
  return out;
}

// Plays through SDL's dummy audio driver and keeps the log lines of each call.
class PlayToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_AUDIO_DRIVER", "dummy", 1); }
  static void TearDownTestSuite() { SDL_Quit(); }

  bool logged(spdlog::level::level_enum level, std::string const& start) const {
    for (auto const& line : log_.at(level)) {
      if (line.starts_with(start)) return true;
    }
    return false;
  }

  testing::TempGameFolder folder_;
  testing::LogCapture log_;
};

TEST_F(PlayToolTest, PlaysAWav) {
  testing::WavSpec spec;
  spec.channels = 2;
  folder_.write("SOUNDS/Beep.wav", testing::wavFile(spec, testing::pcm16Bytes(tone(2205, 2))));
  EXPECT_EQ(playFile(folder_.path(), "sounds\\BEEP.WAV", false), 0);
  EXPECT_TRUE(logged(spdlog::level::info, "Play: sounds\\BEEP.WAV: PCM 22050 Hz, 2 channel(s), 16 bits, 8820 bytes"));
}

TEST_F(PlayToolTest, PlaysAMusicTrackAndAVoice) {
  auto const music = testing::adpFile({1, 1024, 0, {}, -1}, testing::encodeImaStereo(tone(2000, 2)));
  folder_.write("TRACKS/3.ADP", music);
  EXPECT_EQ(playFile(folder_.path(), "tracks/3.adp", false), 0);
  EXPECT_TRUE(logged(spdlog::level::info, "Play: tracks/3.adp: music stream, mode 0, 22050 Hz output"));

  auto const voice = testing::adpFile({2, 1024, 1, {}, -1}, testing::encodeFilterMono(tone(2000, 1)));
  folder_.write("VOICEOFF/X.ADP", voice);
  EXPECT_EQ(playFile(folder_.path(), "VOICEOFF\\X.ADP", false), 0);
  EXPECT_TRUE(logged(spdlog::level::info, "Play: VOICEOFF\\X.ADP: voice stream, mode 0, 21600 Hz output"));
}

TEST_F(PlayToolTest, Failures) {
  EXPECT_EQ(playFile(folder_.path(), "SOUNDS/none.wav", false), 1);
  EXPECT_TRUE(logged(spdlog::level::err, "Play: SOUNDS/none.wav: Game files: not found: SOUNDS/none.wav"));

  folder_.write("SOUNDS/bad.wav", std::vector<uint8_t>(10, 0));
  EXPECT_EQ(playFile(folder_.path(), "SOUNDS/bad.wav", false), 1);
  EXPECT_TRUE(logged(spdlog::level::err, "Play: SOUNDS/bad.wav: read error in header !"));

  folder_.write("TRACKS/1.ADP", std::vector<uint8_t>(15, 0));
  EXPECT_EQ(playFile(folder_.path(), "TRACKS/1.ADP", false), 1);
  EXPECT_TRUE(logged(spdlog::level::err, "Play: TRACKS/1.ADP: ADP stream: truncated header"));

  // A sound the mixer does not take plays nothing: that is a failure, not success.
  testing::WavSpec spec;
  spec.bits = 12;
  folder_.write("SOUNDS/odd.wav", testing::wavFile(spec, std::vector<uint8_t>(64, 0)));
  EXPECT_EQ(playFile(folder_.path(), "SOUNDS/odd.wav", false), 1);
  EXPECT_TRUE(logged(spdlog::level::err, "Play: SOUNDS/odd.wav: the mixer refused the sound"));
}

}  // namespace
}  // namespace zalvern
