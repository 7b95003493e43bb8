#pragma once
// The interface through which the Tag machine reaches the scenario world.

#include <array>
#include <cstdint>

#include "formats/result.h"
#include "vm/tag_context.h"
#include "vm/tag_decoder.h"

namespace zalvern::vm {

class TagVm;

// Call id of the release of an area-transition wait (event 3 reaching a
// context that waits at the area gate or for the transition).
inline constexpr uint16_t kTagReleaseCallId = 256;

// The call id of a host call made by an opcode.
constexpr uint16_t tagCallId(TagOpcode opcode) { return static_cast<uint16_t>(opcode); }

// The part of the host that serves a call id: the route of its host row;
// HandleAreasTag and the release go to the area transition; any other id to
// the host itself.
inline TagHostRoute tagHostRoute(uint16_t callId) {
  if (callId == kTagReleaseCallId || callId == tagCallId(TagOpcode::HandleAreasTag)) return TagHostRoute::area;
  if (callId > kTagLastOpcode) return TagHostRoute::host;
  TagHostOpcodeRow const* row = findTagHostOpcode(static_cast<uint8_t>(callId));
  return row != nullptr ? row->route : TagHostRoute::host;
}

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
  // For HandleAreasTag a true answer asks the machine to execute the instruction again later.
  virtual Result<bool> hostCall(TagHostCall const& /*call*/) { return false; }
  virtual void flaggedBlockEnded(uint8_t /*ownerKind*/, uint8_t /*opcode*/,
                                 std::array<TagOperand, 4> const& /*operands*/) {}
  virtual void blockEnded(TagContext& /*context*/) {}
  virtual void contextFinished(TagContext& /*context*/) {}
  // The scenario engine's state (3 while a dialogue runs).
  virtual int engineState() { return 1; }
  virtual uint32_t nowMs() { return 0; }
  virtual void waitTimedOut(int32_t /*exitActivation*/, int32_t /*previousArea*/, TagContextRef /*gate*/,
                            int /*flag*/) {}
};

// The random picks of SetTagVariableRandom. Without a source set, that opcode fails.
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
