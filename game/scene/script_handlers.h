#pragma once
// ScriptHandlers: what the scene graph asks of whoever knows the scene-script
// command codes. The graph walks each running object's command chains and
// hands every command over: once when the object (re)starts, then once per
// game step while its command list is current. The default bodies know no
// command: every command is done at once.

#include <cstdint>

#include "formats/scx.h"

namespace zalvern::game {

class ScriptHandlers {
 public:
  // Answers of runCommand.
  static constexpr uint8_t kDone = 0;
  static constexpr uint8_t kBusy = 1;
  static constexpr uint8_t kFailed = 255;

  virtual ~ScriptHandlers() = default;
  virtual void reinitCommand(formats::Scx& /*script*/, formats::ScxObject& /*object*/,
                             formats::ScxCommand& /*command*/) {}
  virtual uint8_t runCommand(formats::Scx& /*script*/, formats::ScxObject& /*object*/,
                             formats::ScxCommand& /*command*/, float /*dt*/) {
    return kDone;
  }
};

}  // namespace zalvern::game
