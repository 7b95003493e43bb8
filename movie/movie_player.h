#pragma once
// game::MoviePlayer: what the game session asks of the thing that plays the
// intro movies and shows the title image, and the start-up sequence and idle
// replay timer that the session runs with it.

#include <string>

namespace zalvern::game {

class MoviePlayer {
 public:
  // The skip modes: in the intro sequence a key stops the movie and left Alt
  // the following ones too, and nothing stops a movie once they are stopped;
  // any key stops a single movie.
  static constexpr int kIntroSequence = 0;
  static constexpr int kSingleMovie = 1;

  virtual ~MoviePlayer() = default;
  // Plays one movie to its end or until the player stops it (skipMode above);
  // clearFirst clears the window before the first picture.
  virtual void playMovie(std::string const& path, int skipMode, bool& stopFollowing, bool clearFirst) = 0;
  // Shows one image for the given time or until it is skipped.
  virtual void showSplash(std::string const& path, int milliseconds) = 0;
};

// Unless movies are off, "FLIS/KORVA.mpg", "FLIS/BRENTIX.mpg" and
// "FLIS/GAME.mpg", each while stopFollowing is still false; then, when asked
// for, "IMAGES/zalvern.BMP" for 5000 ms.
void playIntroMovies(MoviePlayer& player, bool moviesOff, bool& stopFollowing, bool showSplashImage);

// The idle replay timer of the start menu's title page: input restarts it;
// while idle it counts dt and fires (answers true, restarting) once it has
// passed 1800.
bool advanceIdleTimer(float& timer, bool idle, int inputMask, float dt);

}  // namespace zalvern::game
