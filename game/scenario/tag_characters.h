#pragma once
// The character operations of the Tag bytecode, reached by the world.

#include "formats/result.h"
#include "vm/tag_host.h"

namespace zalvern::game {

class TagCharacters {
 public:
  virtual ~TagCharacters() = default;
  // One of the character host calls; answers the machine.
  virtual Result<bool> hostCall(vm::TagHostCall const& /*call*/) { return false; }
};

}  // namespace zalvern::game
