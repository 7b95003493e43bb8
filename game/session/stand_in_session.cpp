#include "game/session/stand_in_session.h"

#include "audio/sound_device.h"
#include "formats/game_install.h"
#include "game/session/noise_random_stream.h"
#include "game/session/saves_path.h"
#include "movie/movie_player.h"
#include "render/screen_fade.h"
#include "render/shift_effect.h"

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

  // The screen fade advances only while a player is in control: never here.
  void setFadeCurtain(bool closed) override { fade_.setCurtain(closed); }
  bool startFade(int type, uint32_t colour, int duration, int delay) override {
    return fade_.start(type, colour, duration, delay);
  }
  int fadeType() const override { return fade_.type; }

  // Without a world, the game clock that the view sets stands for its time.
  void setGameClockMs(uint32_t ms) override { clockMs_ = ms; }
  uint32_t worldTimeMs() const override { return clockMs_; }

  void step(float /*dt*/) override {
    shiftEffect_ = shiftGenerator_.generate(static_cast<int>(worldTimeMs()), kScreenWidth, kScreenHeight,
                                            [this](uint32_t key) { return noiseRandom_.next(key); });
  }
  void startFadeNoise() override { shiftGenerator_.start(static_cast<int>(worldTimeMs())); }
  bool fadeNoiseRunning() const override { return shiftGenerator_.active(); }

 private:
  audio::SoundDevice sound_;
  GameFiles files_;
  std::filesystem::path savesOverride_;
  // The movie members that the game session takes over.
  MoviePlayer* moviePlayer_ = nullptr;
  bool moviesOff_ = false;
  bool stopFollowing_ = false;  // never cleared: a sequence stopped stays stopped
  [[maybe_unused]] float idleTimer_ = 0.0f;
  // The screen effects that the game session takes over.
  static constexpr int kScreenWidth = 640;
  static constexpr int kScreenHeight = 480;
  uint32_t clockMs_ = 0;
  render::ScreenFade fade_;
  render::ShiftEffectGenerator shiftGenerator_;
  std::shared_ptr<render::ShiftEffect const> shiftEffect_;
  NoiseRandomStream noiseRandom_;
};

}  // namespace

Result<std::unique_ptr<ViewSession>> createStandInSession(GameFiles const& files) {
  auto const install = checkInstall(files);
  if (!install.ok()) return failureOf(install);
  return std::unique_ptr<ViewSession>(std::make_unique<StandInSession>(files));
}

}  // namespace zalvern::game
