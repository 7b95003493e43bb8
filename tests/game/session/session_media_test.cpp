// The session's music and messages on the synthetic game, decoded by the
// real game audio: area 0's track at the start, tracks started through the
// load pacer, the game audio's errors among the engine errors; tag messages
// with their voice-offs, jingles and pictures, the system messages and the
// object names on the message line.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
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
  EXPECT_EQ(startedTracks(log), std::vector<std::string>{"Game: music track 2 started"});
  EXPECT_EQ(s.audio.musicTrack(), SyntheticGame::kMusicTrack);
  EXPECT_NE(s.audio.music(), kNoSound);
  EXPECT_TRUE(s.audio.device().isPlaying(s.audio.music()));
  step();
  EXPECT_TRUE(s.collectWarnings().empty()) << s.collectWarnings().front();

  s.resetRuntimeState();
  EXPECT_EQ(s.audio.music(), kNoSound);
  EXPECT_EQ(startedTracks(log).size(), 1u);
}

TEST(SessionMusicStartTest, WithoutItsFileNoTrackStartsAndTheAudioErrorIsAWarning) {
  testing::SessionWorld world;
  std::filesystem::remove(world.folder.path() / "TRACKS" / "2.ADP");
  testing::LogCapture log;
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  EXPECT_TRUE(startedTracks(log).empty());
  EXPECT_EQ(s.audio.music(), kNoSound);
  world.step();
  std::string const error = "Audio: TRACKS\\2.ADP: Game files: not found: TRACKS\\2.ADP";
  std::vector<std::string> const warnings = s.collectWarnings();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), error), warnings.end());
  EXPECT_TRUE(s.audio.errors().empty()) << "taken by the step";
  // One entry however often it happens, every report counted.
  s.playMusic(2, 1);
  world.step();
  EXPECT_EQ(std::count(s.engineErrors().begin(), s.engineErrors().end(), error), 1);
  EXPECT_EQ(s.engineErrorCounts().occurrences(error), 2u);
}

TEST_F(SessionMusicTest, APacedTrackStartsOnlyWhenThePacerHasReadItsFile) {
  testing::LogCapture log;
  ASSERT_TRUE(make());
  GameSession& s = *session;
  s.loadPacer.setMode(1);
  s.playMusic(2, 1);
  EXPECT_EQ(s.audio.music(), kNoSound) << "not yet";
  EXPECT_TRUE(s.loadPacer.active());
  EXPECT_EQ(s.loadPacer.kind(), 2);
  EXPECT_EQ(s.loadPacer.mode(), 0) << "only the one read is paced";
  s.loadPacer.tick();
  EXPECT_NE(s.audio.music(), kNoSound);
  EXPECT_EQ(s.audio.musicTrack(), 2);
  EXPECT_EQ(startedTracks(log), std::vector<std::string>{"Game: music track 2 started"});
}

TEST_F(SessionMusicTest, OfTwoRequestsWithinOnePacedReadOnlyTheSecondStarts) {
  testing::LogCapture log;
  ASSERT_TRUE(make());
  GameSession& s = *session;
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
    s.playMusic(3, 1);
    ASSERT_NE(s.audio.music(), kNoSound);
    s.loadPacer.setMode(1);
    s.playMusic(track, 1);
    EXPECT_EQ(s.audio.music(), kNoSound);
    EXPECT_FALSE(s.loadPacer.active());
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
  s.playMusic(7, 1);
  EXPECT_EQ(s.audio.music(), kNoSound);
  EXPECT_FALSE(s.loadPacer.active()) << "a file without a size is not read";
  EXPECT_TRUE(s.audio.errors().empty()) << "and not reported";
}

TEST_F(SessionMusicTest, TheLockScreensSoundsTakeTheWorldNamesSoundPlace) {
  ASSERT_TRUE(make());
  std::string const place = builtInWorldNames().soundPlace;
  ASSERT_EQ(place.size(), 3u);
  EXPECT_EQ(session->audio.uiSoundName(30), place + "001");
  EXPECT_EQ(session->audio.uiSoundName(34), place + "005");
}


// --- Messages ------------------------------------------------------------------

struct SessionMessageTest : testing::SessionFixture {
  // A started session whose entry message has gone and whose voice is quiet.
  bool begin() {
    if (!makeAndStart()) return false;
    step();
    session->clearMessageLine();
    session->audio.stopVoice();
    session->tagMessageState = {};
    return true;
  }
  // Whether the next step draws the message line.
  bool lineDrawn() {
    step();
    return !session->hudPanelEntries.empty();
  }
  bool voicePlays() const { return session->audio.voice() != kNoSound; }
};

TEST_F(SessionMessageTest, TheEntryScriptsTagMessageShowsItsObjectsText) {
  ASSERT_TRUE(makeAndStart());
  step();
  EXPECT_EQ(session->hostCommandCounts[SyntheticGame::kEntryCommand], 1u);
  EXPECT_EQ(session->screenMessage.text, "A small gun.");
  EXPECT_EQ(session->screenMessage.visible, 1);
  EXPECT_EQ(session->tagMessageState.voiceOff, "GUN.ADP");
  EXPECT_FALSE(session->tagMessageState.voicePlaying) << "the gun has no voice-off";
}

TEST_F(SessionMessageTest, ATagMessagePlaysItsVoiceOffOrTheJingleThatStandsForIt) {
  struct Case {
    char const* name;
    int16_t object;
    std::string text;
    std::string voiceOff;
    bool voice;         // a voice-off or jingle plays
    bool voicePlaying;  // the line then waits for subtitles
  };
  Case const cases[] = {
      {"ZVOT12 plays the jingle", SyntheticGame::kNoteObject, SyntheticGame::kNoteText, SyntheticGame::kTagJingle,
       true, false},
      {"a voice-off of the folder", SyntheticGame::kObjectId, "An old key with a long story.",
       SyntheticGame::kKeyVoiceOff, true, true},
      {"a missing voice-off", SyntheticGame::kWeaponObject, "A small gun.", "GUN.ADP", false, false},
      {"an empty file name plays nothing", SyntheticGame::kAppliedObject, "Coins.", ".ADP", false, false},
      {"a picture plays nothing", SyntheticGame::kPictureObject, "A plan.", "PLAN.ADP", false, false},
  };
  for (bool subtitles : {false, true}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (subtitles ? ", subtitles" : ""));
      ASSERT_TRUE(begin());
      GameSession& s = *session;
      s.engineSettings.subtitles = subtitles;
      s.displayTagMessage({c.object});
      EXPECT_EQ(s.screenMessage.text, c.text);
      EXPECT_EQ(s.tagMessageState.voiceOff, c.voiceOff);
      EXPECT_EQ(voicePlays(), c.voice);
      EXPECT_EQ(s.tagMessageState.voicePlaying, c.voicePlaying);
      EXPECT_EQ(lineDrawn(), subtitles || !c.voicePlaying);
    }
  }
}

TEST_F(SessionMessageTest, TheJingleStandsInForZvotAndZvopEvenWithoutTheirFiles) {
  std::filesystem::remove(folder.path() / "VOICEOFF" / SyntheticGame::kJingleVoiceOff);
  ASSERT_TRUE(begin());
  GameSession& s = *session;
  s.DisplayTagMessage(std::vector<int32_t>{SyntheticGame::kNoteObject});
  EXPECT_TRUE(voicePlays()) << "the jingle, not ZVOT12";
  s.objectRecordCache.files[SyntheticGame::kNoteObject] = "ZVOP3";
  s.DisplayTagMessage(std::vector<int32_t>{SyntheticGame::kNoteObject});
  EXPECT_EQ(s.tagMessageState.voiceOff, SyntheticGame::kTagJingle);
  EXPECT_TRUE(voicePlays());

  std::filesystem::remove(folder.path() / "VOICEOFF" / SyntheticGame::kTagJingle);
  s.DisplayTagMessage(std::vector<int32_t>{SyntheticGame::kNoteObject});
  EXPECT_FALSE(voicePlays());
  EXPECT_TRUE(s.collectWarnings().empty()) << "a missing voice is silent";
}

TEST_F(SessionMessageTest, TheTextIsCentredWhileThePlayerIsInModeThreeOrFifteen) {
  ASSERT_TRUE(begin());
  GameSession& s = *session;
  Perso& player = *s.persos.controlled();
  struct Case {
    int32_t mode;
    bool centred;
  };
  for (Case const c : {Case{Perso::kModeNoHudStats, true}, Case{Perso::kModeShooting, true},
                       Case{Perso::kModeControlFile, false}, Case{Perso::kModeSwimming, false}}) {
    SCOPED_TRACE(c.mode);
    player.controlMode = c.mode;
    s.displayTagMessage({SyntheticGame::kNoteObject});
    EXPECT_EQ(s.screenMessage.text, (c.centred ? "{C}" : "") + SyntheticGame::kNoteText);
  }
}

TEST_F(SessionMessageTest, MessagesOutsideTheObjectTableChangeNothing) {
  ASSERT_TRUE(begin());
  GameSession& s = *session;
  s.displayTagMessage({SyntheticGame::kNoteObject});
  ASSERT_EQ(s.screenMessage.text, SyntheticGame::kNoteText);
  std::vector<std::vector<int32_t>> const tagMessages = {{}, {-1}, {SyntheticGame::kObjectCount}, {INT32_MIN}};
  for (auto const& values : tagMessages) s.DisplayTagMessage(values);
  for (int message : {3, -1, 2}) s.showSystemMessage(message);  // message 2 names no object
  for (int slot : {-1, SceneSlots::kObjectSlots}) s.showObjectName(slot);
  s.sceneSlots.objectIds()[10] = -1;
  s.showObjectName(10);
  EXPECT_EQ(s.screenMessage.text, SyntheticGame::kNoteText);
  EXPECT_EQ(s.tagMessageState.voiceOff, SyntheticGame::kTagJingle);
}

TEST_F(SessionMessageTest, ATagMessageEndsTheLastMessagesPictureAndAPictureObjectStartsOne) {
  ASSERT_TRUE(begin());
  GameSession& s = *session;
  Perso& player = *s.persos.controlled();
  s.displayTagMessage({SyntheticGame::kPictureObject});
  EXPECT_EQ(s.tagMessageState.cutscene.index, SyntheticGame::kPictureObject);
  EXPECT_EQ(player.controlMode, Perso::kModeCutscene);
  EXPECT_EQ(s.screenMessage.text, "A plan.") << "a picture shows its text too";
  s.displayTagMessage({SyntheticGame::kNoteObject});
  EXPECT_EQ(s.tagMessageState.cutscene.index, -1);
  EXPECT_EQ(player.controlMode, Perso::kModeControlFile);
  EXPECT_TRUE(voicePlays());
}

// The character host's two message operations reach the session.
TEST_F(SessionMessageTest, SystemMessagesAndObjectNamesComeThroughTheCharacterHost) {
  ASSERT_TRUE(begin());
  GameSession& s = *session;
  s.characterHost.DisplayTextMessage(1);
  EXPECT_EQ(s.screenMessage.text, "{I255000000}" + SyntheticGame::kWarningText);
  EXPECT_EQ(s.tagMessageState.voiceOff, SyntheticGame::kSystemJingle);
  EXPECT_FALSE(s.tagMessageState.voicePlaying);
  EXPECT_TRUE(voicePlays());
  s.engineSettings.subtitles = false;
  EXPECT_TRUE(lineDrawn()) << "a jingle leaves the line on";

  s.audio.stopVoice();
  int const slot = 10;
  s.sceneSlots.objectIds()[slot] = SyntheticGame::kObjectId;
  s.characterHost.QueryInventoryRecord(slot);
  EXPECT_EQ(s.screenMessage.text, "Key");
  EXPECT_EQ(s.tagMessageState.voiceOff, SyntheticGame::kKeyVoiceOff);
  EXPECT_FALSE(s.tagMessageState.voicePlaying) << "an object's name stays on the line";
  EXPECT_TRUE(voicePlays());
  EXPECT_TRUE(lineDrawn());
}

}  // namespace
}  // namespace zalvern::game
