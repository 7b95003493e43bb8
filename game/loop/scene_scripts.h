#pragma once
// SceneScripts: the scene-script command codes. Each command reads its
// arguments from the script's parameter pool and keeps its progress there;
// it acts on the world only through ScriptEffects (a built-in one, working on
// a private node tree, when none is given). A failing command writes one line
// to the warning list and answers 255; the game goes on.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/scx.h"
#include "game/scenario/repeated_messages.h"
#include "game/scene/script_effects.h"
#include "game/scene/script_handlers.h"

namespace zalvern::game {

// What one call of a command works with; the failed flag turns its answer
// into 255.
struct ScriptCommandContext {
  formats::Scx& script;
  formats::ScxObject& object;
  formats::ScxCommand& command;
  float dt = 0.0f;
  std::vector<std::string>& warnings;
  ScriptEffects* effects = nullptr;
  RepeatedMessages* repeated = nullptr;  // a line already written is only counted
  bool failed = false;

  bool hasParam(uint32_t k) const;
  uint32_t readParamU32(uint32_t k);
  int32_t readParamS32(uint32_t k) { return static_cast<int32_t>(readParamU32(k)); }
  float readParamFloat(uint32_t k);
  void writeParamU32(uint32_t k, uint32_t value);
  void writeParamFloat(uint32_t k, float value);
  // The node named by parameter k, through the object's node-index cache;
  // -1 (reported) when it cannot be found.
  int resolveNode(uint32_t k);
  bool nodeName(uint32_t k, std::string& out);
  void report(std::string const& text);
};

class SceneScripts : public ScriptHandlers {
 public:
  explicit SceneScripts(ScriptEffects* effects = nullptr);
  SceneScripts(SceneScripts const&) = delete;
  SceneScripts& operator=(SceneScripts const&) = delete;

  void reinitCommand(formats::Scx& script, formats::ScxObject& object, formats::ScxCommand& command) override;
  uint8_t runCommand(formats::Scx& script, formats::ScxObject& object, formats::ScxCommand& command,
                     float dt) override;

  // Each failure line once, in order; repeatedWarnings counts every report.
  std::vector<std::string> const& warnings() const { return warnings_; }
  RepeatedMessages const& repeatedWarnings() const { return repeated_; }
  ScriptEffects& effects() { return *effects_; }

 private:
  ScriptEffects builtIn_;
  ScriptEffects* effects_;
  std::vector<std::string> warnings_;
  RepeatedMessages repeated_;
};

}  // namespace zalvern::game
