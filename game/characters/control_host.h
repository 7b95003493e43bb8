#pragma once
// ControlHost: the operations through which a character's move-graph walker
// acts on its character. The character updater installs one per controlled
// record; until the walker needs them it has no operations of its own.

namespace zalvern::game {

class ControlHost {
 public:
  virtual ~ControlHost() = default;
};

}  // namespace zalvern::game
