/*
 * Exercises playFile from end to end: each test writes a sound or stream into a temporary game
 * folder, plays it by its game path, then checks the return value and the log line. The calls
 * return 0 for a sound that played or was stopped, and 1 with an error line naming the file for
 * one that could not play. SDL's audio driver is chosen once for the suite, before the first call
 * opens audio.
 */
#include "app/play_tool.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/support/adp_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_writer.h"

namespace zalvern {
namespace {

// Interleaves the channels frame by frame, channel c at c + 1 times the base frequency so that
// left and right differ. The peak of 4000 stays well inside int16_t.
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
  // The last argument replaces a driver already set in the environment, so the tests need no sound
  // card.
  static void SetUpTestSuite() { setenv("SDL_AUDIO_DRIVER", "dummy", 1); }
  static void TearDownTestSuite() { SDL_Quit(); }

  // Compares only the start of a line, so a message may go on with details that the test does not
  // fix.
  bool logged(spdlog::level::level_enum level, std::string const& start) const {
    for (auto const& line : log_.at(level)) {
      if (line.starts_with(start)) return true;
    }
    return false;
  }

  // GoogleTest builds a new fixture object for each test, so neither files nor log lines pass from
  // one test to the next.
  testing::TempGameFolder folder_;
  testing::LogCapture log_;
};

TEST_F(PlayToolTest, PlaysAWav) {
  testing::WavSpec spec;
  spec.channels = 2;
  folder_.write("SOUNDS/Beep.wav", testing::wavFile(spec, testing::pcm16Bytes(tone(2205, 2))));
  // The name differs from the written one in case and separator: the lookup must find it anyway,
  // and the log keeps the name as asked.
  EXPECT_EQ(playFile(folder_.path(), "sounds\\BEEP.WAV", false), 0);
  // 2205 frames of 2 channels at 2 bytes a sample make 8820 bytes.
  EXPECT_TRUE(logged(spdlog::level::info, "Play: sounds\\BEEP.WAV: PCM 22050 Hz, 2 channel(s), 16 bits, 8820 bytes"));
}

TEST_F(PlayToolTest, PlaysAMusicTrackAndAVoice) {
  auto const music = testing::adpFile({1, 1024, 0, {}, -1}, testing::encodeImaStereo(tone(2000, 2)));
  folder_.write("TRACKS/3.ADP", music);
  EXPECT_EQ(playFile(folder_.path(), "tracks/3.adp", false), 0);
  EXPECT_TRUE(logged(spdlog::level::info, "Play: tracks/3.adp: music stream, mode 1, 22050 Hz output"));

  auto const voice = testing::adpFile({2, 1024, 1, {}, -1}, testing::encodeFilterMono(tone(2000, 1)));
  folder_.write("VOICEOFF/X.ADP", voice);
  EXPECT_EQ(playFile(folder_.path(), "VOICEOFF\\X.ADP", false), 0);
  EXPECT_TRUE(logged(spdlog::level::info, "Play: VOICEOFF\\X.ADP: voice stream, mode 2, 21600 Hz output"));
}

TEST_F(PlayToolTest, Failures) {
  EXPECT_EQ(playFile(folder_.path(), "SOUNDS/none.wav", false), 1);
  EXPECT_TRUE(logged(spdlog::level::err, "Play: SOUNDS/none.wav: Game files: not found: SOUNDS/none.wav"));

  // Ten bytes are fewer than the 12 that open a RIFF/WAVE file.
  folder_.write("SOUNDS/bad.wav", std::vector<uint8_t>(10, 0));
  EXPECT_EQ(playFile(folder_.path(), "SOUNDS/bad.wav", false), 1);
  EXPECT_TRUE(logged(spdlog::level::err, "Play: SOUNDS/bad.wav: read error in header !"));

  // One byte short of the 16-byte stream header.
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

TEST_F(PlayToolTest, CorruptStreamsFail) {
  // Good audio data, so that the cases using it can fail only on the counts in their header.
  auto const tone16 = testing::encodeImaStereo(tone(200, 2));
  // The filter is in the high four bits of a group's first byte: 0x22 names filter 2, so the first
  // 16-byte group decodes and the error comes from the second.
  std::vector<uint8_t> invalidFilter(32, 0x22);
  invalidFilter[16] = 0x70;  // the second group names filter 7
  // The header still announces three track ids, but the cut at 16 bytes leaves none of them.
  std::vector<uint8_t> tracksCut = testing::adpFile({1, 1024, 0, {1, 2, 3}, -1}, {});
  tracksCut.resize(16);
  std::vector<uint8_t> random(4000);
  uint32_t state = 12345;
  // A fixed seed gives the same bytes on every run. The top byte is taken because the low bits of
  // such a generator repeat after short periods.
  for (uint8_t& byte : random) byte = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  // A good header (blocks of 16 bytes, IMA stereo, 200 voices) over random
  // bytes: the voice entries of the first block need more than there is.
  std::fill(random.begin(), random.begin() + 16, 0);
  random[0] = 0x10;
  random[3] = 1;
  // 200 voices pass the count check, which refuses 201 in the first case below, so reading goes on
  // to the missing entries.
  random[4] = 200;
  struct Case {
    std::vector<uint8_t> file;
    std::string message;
  };
  Case const cases[] = {
      {testing::adpFile({1, 1024, 201, {}, -1}, tone16), "Game internal error : too much voices"},
      {testing::adpFile({1, 1024, 0, std::vector<int32_t>(31, 0), -1}, tone16), "Game internal error : too much tracks"},
      {tracksCut, "ADP stream: truncated track ids"},
      {testing::adpFile({2, 32, 0, {}, -1}, invalidFilter), "ADP stream: invalid filter"},
      {random, "ADP stream: truncated frame"},
      // A header and nothing after it; a block announcing more payload than
      // the whole file holds.
      {testing::adpFile({1, 1024, 0, {}, -1}, {}), "ADP stream: truncated frame"},
      {testing::adpFile({1, 0xFFFFFF, 0, {}, -1}, std::vector<uint8_t>(200, 0x31)), "ADP stream: truncated frame"},
  };
  for (auto const& c : cases) {
    folder_.write("TRACKS/BAD.ADP", c.file);
    EXPECT_EQ(playFile(folder_.path(), "TRACKS/BAD.ADP", false), 1) << c.message;
    EXPECT_TRUE(logged(spdlog::level::err, "Play: TRACKS/BAD.ADP: " + c.message)) << c.message;
  }
}

TEST_F(PlayToolTest, HugeFilesAreRefusedBeforeReading) {
  std::filesystem::path const path = folder_.write("SOUNDS/huge.wav", std::vector<uint8_t>{});
  // Expecting "too large" rather than the header error of bad.wav shows that the size is checked
  // before the content.
  std::filesystem::resize_file(path, uint64_t{3} << 29);  // 1.5 GB, sparse
  EXPECT_EQ(playFile(folder_.path(), "SOUNDS/huge.wav", false), 1);
  EXPECT_TRUE(logged(spdlog::level::err, "Play: SOUNDS/huge.wav: Game files: too large: SOUNDS/huge.wav"));
}

TEST_F(PlayToolTest, AQuitEventStopsALoopingSound) {
  folder_.write("TRACKS/LOOP.ADP", testing::adpFile({1, 1024, 0, {}, -1}, testing::encodeImaStereo(tone(2000, 2))));
  // Events can be queued only once their subsystem runs. SDL counts these starts, so this one
  // keeps the queue alive until the matching SDL_QuitSubSystem.
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  // Queued before the call, because playFile does not return while the sound loops.
  ASSERT_TRUE(SDL_PushEvent(&quit)) << SDL_GetError();
  EXPECT_EQ(playFile(folder_.path(), "TRACKS/LOOP.ADP", true), 0);
  EXPECT_TRUE(logged(spdlog::level::info, "Play: TRACKS/LOOP.ADP: stopped"));
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace zalvern
