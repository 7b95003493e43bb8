#pragma once
// WindowMoviePlayer: plays the intro movies and shows the title image in the
// game window, in a nested loop of its own on the main thread: it polls SDL's
// events, reads the keyboard and the gamepad for the skip keys, uploads each
// new picture to a GPU texture and blits it to the swapchain (keeping the
// picture's aspect ratio when asked), and plays the movie's sound through an
// SDL audio stream of its own. The game does not step meanwhile.

#include <SDL3/SDL.h>

#include <array>
#include <functional>
#include <string>

#include "formats/game_files.h"
#include "movie/movie_player.h"
#include "movie/movie_skip.h"
#include "platform/key_latch.h"

namespace zalvern::debug {

class WindowMoviePlayer final : public game::MoviePlayer {
 public:
  WindowMoviePlayer(SDL_GPUDevice* device, SDL_Window* window, GameFiles const* files);

  void playMovie(std::string const& path, int skipMode, bool& stopFollowing, bool clearFirst) override;
  void showSplash(std::string const& path, int milliseconds) override;

  // The window's colour before a movie that asks for it; empty: black.
  std::function<std::array<float, 3>()> backgroundColor;
  // True: pictures keep their aspect ratio with side bars; empty: false.
  std::function<bool()> isWidescreen;

  // An SDL quit event arrived during a movie or splash; from then on both
  // return at once.
  bool quitRequested() const { return quitRequested_; }

 private:
  void clearWindow(std::array<float, 3> const& colour);
  // Input of one round: the skip keys and buttons, classified and applied.
  void pollSkipInput(game::SkipState& state);
  // Blits the texture into the swapchain of the command buffer; false when
  // the window has no swapchain texture now.
  void present(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* texture, int width, int height);
  bool widescreen() const { return isWidescreen && isWidescreen(); }
  bool notFullscreen() const;

  SDL_GPUDevice* device_ = nullptr;
  SDL_Window* window_ = nullptr;
  GameFiles const* files_ = nullptr;
  bool quitRequested_ = false;
  // Keys pressed between two reads of the keyboard.
  KeyLatch keyLatch_;
};

// Seconds of the performance counter.
double nowSeconds();

}  // namespace zalvern::debug
