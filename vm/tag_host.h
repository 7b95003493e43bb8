#pragma once
// The interface through which the Tag machine reaches the scenario world.

#include <array>
#include <cstdint>

#include "formats/result.h"
#include "vm/tag_decoder.h"

namespace zalvern::vm {

struct TagContext;
class TagVm;

// Call id of the release of an area-transition wait (event 3 reaching a
// context that waits at the area gate or for the transition).
inline constexpr uint16_t kTagReleaseCallId = 256;

// One host instruction handed to the host.
struct TagHostCall {
  uint16_t callId = 0;  // the opcode, or kTagReleaseCallId
  TagContext* context = nullptr;
  TagVm* machine = nullptr;
  std::array<int32_t, 4> args{};
  uint8_t argCount = 0;
};

class TagHost {
 public:
  virtual ~TagHost() = default;
  virtual Result<int32_t> readVariable(int /*index*/) { return 0; }
  // False when the index lies outside the scenario state.
  virtual bool writeVariable(int /*index*/, int32_t /*value*/) { return false; }
  // For 0x2F a true answer asks the machine to execute the instruction again later.
  virtual Result<bool> hostCall(TagHostCall const& /*call*/) { return false; }
  virtual void flaggedBlockEnded(uint8_t /*ownerKind*/, uint8_t /*opcode*/,
                                 std::array<TagOperand, 4> const& /*operands*/) {}
  virtual void blockEnded(TagContext& /*context*/) {}
  virtual void contextFinished(TagContext& /*context*/) {}
  // The scenario engine's state (3 while a dialogue runs).
  virtual int engineState() { return 1; }
  virtual uint32_t nowMs() { return 0; }
  virtual void waitTimedOut(int32_t /*exitActivation*/, int32_t /*previousArea*/, int32_t /*contextSlot*/,
                            int /*flag*/) {}
};

// The random picks of opcode 0x78. Without a source set, 0x78 fails.
class TagRandomSource {
 public:
  virtual ~TagRandomSource() = default;
  // Picks a value from low to high that differs from `last`; false when no
  // such pick exists. On success `last` and `out` hold the pick.
  virtual bool pickDifferent(int32_t& /*last*/, int32_t /*low*/, int32_t /*high*/, int32_t& /*out*/) {
    return false;
  }
};

}  // namespace zalvern::vm
