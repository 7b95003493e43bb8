// The session's music on the synthetic game, decoded by the real game audio:
// area 0's track at the start, tracks started through the load pacer, and
// the game audio's errors among the engine errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/world_names_data.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/log_capture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

constexpr uint16_t kNoSound = audio::GameAudio::kNoSound;

// rfind with position 0 matches only at the start of a line. The capture has to exist before the
// session starts, or the first track's line would be missed.
std::vector<std::string> startedTracks(testing::LogCapture const& log) {
  std::vector<std::string> started;
  for (std::string const& line : log.at(spdlog::level::info)) {
    if (line.rfind("Game: music track ", 0) == 0) started.push_back(line);
  }
  return started;
}

struct SessionMusicTest : testing::SessionFixture {
  // A second track, so that two requests can be told apart.
  SessionMusicTest() { folder.write("TRACKS/3.ADP", testing::readFile(folder.path() / "TRACKS" / "2.ADP")); }
};

TEST_F(SessionMusicTest, TheStartPlaysAreaZerosTrackAndTheResetStopsIt) {
  testing::LogCapture log;
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // Comparing the whole list also shows that the track was started just once.
  EXPECT_EQ(startedTracks(log), std::vector<std::string>{"Game: music track 2 started"});
  EXPECT_EQ(s.audio.musicTrack(), SyntheticGame::kMusicTrack);
  EXPECT_NE(s.audio.music(), kNoSound);
  EXPECT_TRUE(s.audio.device().isPlaying(s.audio.music()));
  step();
  EXPECT_TRUE(s.collectWarnings().empty()) << s.collectWarnings().front();

  s.resetRuntimeState();
  EXPECT_EQ(s.audio.music(), kNoSound);
  // The log still has its single line, so the reset stops the music without starting a track.
  EXPECT_EQ(startedTracks(log).size(), 1u);
}

TEST(SessionMusicStartTest, WithoutItsFileNoTrackStartsAndTheAudioErrorIsAWarning) {
  testing::SessionWorld world;
  // The file has to go before the session starts, as the start already asks for area 0's track.
  std::filesystem::remove(world.folder.path() / "TRACKS" / "2.ADP");
  testing::LogCapture log;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  EXPECT_TRUE(startedTracks(log).empty());
  EXPECT_EQ(s.audio.music(), kNoSound);
  // The step moves the audio's errors to the engine errors, so the warnings are collected after it
  // and the audio's own list is then empty.
  world.step();
  std::string const error = "Audio: TRACKS\\2.ADP: Game files: not found: TRACKS\\2.ADP";
  std::vector<std::string> const warnings = s.collectWarnings();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), error), warnings.end());
  EXPECT_TRUE(s.audio.errors().empty()) << "taken by the step";
  // One entry however often it happens, every report counted.
  s.playMusic(2, 1);
  world.step();
  EXPECT_EQ(std::count(s.engineErrors().begin(), s.engineErrors().end(), error), 1);
  // The start and the second playMusic failed with the same text: one entry, counted twice.
  EXPECT_EQ(s.engineErrorCounts().occurrences(error), 2u);
}

TEST_F(SessionMusicTest, APacedTrackStartsOnlyWhenThePacerHasReadItsFile) {
  testing::LogCapture log;
  ASSERT_TRUE(make());
  GameSession& s = *session;
  // The mode applies to the next request: with it set, playMusic leaves the read to the pacer and
  // returns with no music playing.
  s.loadPacer.setMode(1);
  s.playMusic(2, 1);
  EXPECT_EQ(s.audio.music(), kNoSound) << "not yet";
  EXPECT_TRUE(s.loadPacer.active());
  EXPECT_EQ(s.loadPacer.kind(), 2);
  EXPECT_EQ(s.loadPacer.mode(), 0) << "only the one read is paced";
  // With mode 1 a single tick finishes the read, and the track starts from within that tick.
  s.loadPacer.tick();
  EXPECT_NE(s.audio.music(), kNoSound);
  EXPECT_EQ(s.audio.musicTrack(), 2);
  EXPECT_EQ(startedTracks(log), std::vector<std::string>{"Game: music track 2 started"});
}

TEST_F(SessionMusicTest, OfTwoRequestsWithinOnePacedReadOnlyTheSecondStarts) {
  testing::LogCapture log;
  ASSERT_TRUE(make());
  GameSession& s = *session;
  // The mode is set anew before each request because a request uses it up. Track 3 is still
  // waiting for its read when track 2 takes its place, so it never appears in the log.
  for (int track : {3, 2}) {
    s.loadPacer.setMode(2);
    s.playMusic(track, 1);
  }
  for (int tick = 0; tick < 3; ++tick) s.loadPacer.tick();
  EXPECT_EQ(s.audio.musicTrack(), 2);
  EXPECT_EQ(startedTracks(log), std::vector<std::string>{"Game: music track 2 started"});
}

TEST_F(SessionMusicTest, TracksZeroAndOneWithPacingStopTheMusicAndStartNothing) {
  for (int track : {0, 1}) {
    SCOPED_TRACE(track);
    testing::LogCapture log;
    ASSERT_TRUE(make());
    GameSession& s = *session;
    // No mode is set yet, so track 3 starts at once and there is music to stop.
    s.playMusic(3, 1);
    ASSERT_NE(s.audio.music(), kNoSound);
    s.loadPacer.setMode(1);
    s.playMusic(track, 1);
    EXPECT_EQ(s.audio.music(), kNoSound);
    EXPECT_FALSE(s.loadPacer.active());
    // The ticks would bring out a start that was only delayed.
    for (int tick = 0; tick < 3; ++tick) s.loadPacer.tick();
    EXPECT_EQ(s.audio.music(), kNoSound);
    EXPECT_EQ(startedTracks(log), std::vector<std::string>{"Game: music track 3 started"});
  }
}

TEST_F(SessionMusicTest, APacedTrackWithoutItsFileLeavesTheMusicStopped) {
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.playMusic(3, 1);
  s.loadPacer.setMode(1);
  // Track 7 has no file. The music stops all the same, so a failed request does not leave track 3
  // playing.
  s.playMusic(7, 1);
  EXPECT_EQ(s.audio.music(), kNoSound);
  EXPECT_FALSE(s.loadPacer.active()) << "a file without a size is not read";
  // No step has run since the request, so the list is empty because nothing was reported, not
  // because a step took the error. The same lack without pacing does give an error.
  EXPECT_TRUE(s.audio.errors().empty()) << "and not reported";
}

TEST_F(SessionMusicTest, TheLockScreensSoundsTakeTheWorldNamesSoundPlace) {
  ASSERT_TRUE(make());
  std::string const place = builtInWorldNames().soundPlace;
  ASSERT_EQ(place.size(), 3u);
  // The name is the three-letter place followed by a three-digit number, which is the sound's
  // index less 29: 30 gives 001 and 34 gives 005.
  EXPECT_EQ(session->audio.uiSoundName(30), place + "001");
  EXPECT_EQ(session->audio.uiSoundName(34), place + "005");
}

}  // namespace
}  // namespace zalvern::game
