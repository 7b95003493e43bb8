/*
 * Runs the start-up movies and the title image through the player and advances an idle timer that
 * the caller owns.
 */
#include "movie/movie_player.h"

namespace zalvern::game {

void playIntroMovies(MoviePlayer& player, bool moviesOff, bool& stopFollowing, bool showSplashImage) {
  if (!moviesOff) {
    for (char const* path : {"FLIS/KORVA.mpg", "FLIS/BRENTIX.mpg", "FLIS/GAME.mpg"}) {
      if (stopFollowing) break;
      player.playMovie(path, MoviePlayer::kIntroSequence, stopFollowing, false);
    }
  }
  if (showSplashImage) player.showSplash("IMAGES/zalvern.BMP", 5000);
}

bool advanceIdleTimer(float& timer, bool idle, int inputMask, float dt) {
  if (inputMask != 0) {
    timer = 0.0f;
    return false;
  }
  if (!idle) return false;
  // Tests the time before dt is added, so firing comes on a later call than the one that passes
  // 1800.
  bool const fired = timer > 1800.0f;
  timer = (fired ? 0.0f : timer) + dt;
  return fired;
}

}  // namespace zalvern::game
