#include "game/session/stand_in_session.h"

#include <string>

#include "audio/sound_device.h"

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
  // The game starts from these two files; a folder without them is no installation.
  for (char const* required : {"IAM/START", "IAM/GLOBAL"}) {
    auto read = files.read(required);
    if (!read.ok()) return Failure{std::string(required) + ": " + read.error()};
  }
  return std::unique_ptr<ViewSession>(std::make_unique<StandInSession>());
}

}  // namespace zalvern::game
