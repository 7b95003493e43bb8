#include "game/session/stand_in_session.h"

#include "audio/sound_device.h"
#include "formats/game_install.h"

namespace zalvern::game {
namespace {

class StandInSession final : public ViewSession {
 public:
  audio::SoundDevice* soundDevice() override { return &sound_; }

 private:
  audio::SoundDevice sound_;
};

}  // namespace

Result<std::unique_ptr<ViewSession>> createStandInSession(GameFiles const& files) {
  auto const install = checkInstall(files);
  if (!install.ok()) return failureOf(install);
  return std::unique_ptr<ViewSession>(std::make_unique<StandInSession>());
}

}  // namespace zalvern::game
