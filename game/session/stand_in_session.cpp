#include "game/session/stand_in_session.h"

#include "audio/sound_device.h"
#include "formats/game_install.h"
#include "game/session/saves_path.h"
#include "movie/movie_player.h"

namespace zalvern::game {
namespace {

class StandInSession final : public ViewSession {
 public:
  explicit StandInSession(GameFiles files) : files_(std::move(files)) {}

  audio::SoundDevice* soundDevice() override { return &sound_; }
  void setSavePathOverride(std::filesystem::path const& path) override { savesOverride_ = path; }
  std::filesystem::path savesFolder() const override { return savesFilePath(files_, savesOverride_); }
  void setNoMovies(bool noMovies) override { moviesOff_ = noMovies; }
  void setMoviePlayer(MoviePlayer* player) override { moviePlayer_ = player; }
  void playStartupMovies(bool showSplashImage) override {
    if (moviePlayer_ != nullptr) playIntroMovies(*moviePlayer_, moviesOff_, stopFollowing_, showSplashImage);
  }

 private:
  audio::SoundDevice sound_;
  GameFiles files_;
  std::filesystem::path savesOverride_;
  // The movie members that the game session takes over.
  MoviePlayer* moviePlayer_ = nullptr;
  bool moviesOff_ = false;
  bool stopFollowing_ = false;  // never cleared: a sequence stopped stays stopped
  [[maybe_unused]] float idleTimer_ = 0.0f;
};

}  // namespace

Result<std::unique_ptr<ViewSession>> createStandInSession(GameFiles const& files) {
  auto const install = checkInstall(files);
  if (!install.ok()) return failureOf(install);
  return std::unique_ptr<ViewSession>(std::make_unique<StandInSession>(files));
}

}  // namespace zalvern::game
