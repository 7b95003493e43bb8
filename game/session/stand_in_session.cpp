#include "game/session/stand_in_session.h"

#include "audio/sound_device.h"
#include "formats/game_install.h"
#include "game/session/saves_path.h"

namespace zalvern::game {
namespace {

class StandInSession final : public ViewSession {
 public:
  explicit StandInSession(GameFiles files) : files_(std::move(files)) {}

  audio::SoundDevice* soundDevice() override { return &sound_; }
  void setSavePathOverride(std::filesystem::path const& path) override { savesOverride_ = path; }
  std::filesystem::path savesFolder() const override { return savesFilePath(files_, savesOverride_); }

 private:
  audio::SoundDevice sound_;
  GameFiles files_;
  std::filesystem::path savesOverride_;
};

}  // namespace

Result<std::unique_ptr<ViewSession>> createStandInSession(GameFiles const& files) {
  auto const install = checkInstall(files);
  if (!install.ok()) return failureOf(install);
  return std::unique_ptr<ViewSession>(std::make_unique<StandInSession>(files));
}

}  // namespace zalvern::game
