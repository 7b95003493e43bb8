// The session's sound cues: music tracks, started at once or, while the load
// pacer paces, once the pacer has counted the track's file down as a
// streaming read would; and the game audio's errors, which become engine
// errors step by step.
#include <spdlog/spdlog.h>

#include <string>

#include "game/session/game_session.h"

namespace zalvern::game {

namespace {

constexpr int kAdpLoad = 2;  // the load pacer's kind of an ADP file

void logTrack(int track) { spdlog::info("Game: music track {} started", track); }

}  // namespace

void GameSession::playMusic(int track, int mode) {
  bool const loopAndFadeIn = mode != 0;
  // A newer request drops the track still waiting for its paced read.
  if (loadPacer.active() && loadPacer.kind() == kAdpLoad) loadPacer.cancel();
  if (loadPacer.mode() == 0) {
    if (audio.playMusic(track, loopAndFadeIn)) logTrack(track);
    return;
  }
  if (!audio.prepareMusic(track, loopAndFadeIn)) return;
  std::string const path = "TRACKS\\" + std::to_string(track) + ".ADP";
  bool const accepted = loadPacer.start(
      path,
      [this, track, loopAndFadeIn] {
        loadPacer.cancel();
        if (audio.startMusicTrack(track, loopAndFadeIn)) logTrack(track);
      },
      nullptr);
  // Only this one read is paced.
  if (accepted) loadPacer.setMode(0);
}

void GameSession::takeAudioErrors() {
  if (audio.errors().empty()) return;
  for (std::string const& message : audio.takeErrors()) reportError(message);
}

}  // namespace zalvern::game
