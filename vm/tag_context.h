#pragma once
// One script in execution in the Tag machine's pool.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zalvern::vm {

// Context states.
enum TagState : uint16_t {
  kTagIdle = 0,
  kTagRunning = 1,
  kTagWaitDuel = 3,
  kTagWaitActivation = 4,
  kTagSuperseded = 5,
  kTagWaitScreen = 6,
  kTagWaitCamera = 7,
  kTagWaitAreaLoad = 8,
  kTagAtAreaGate = 9,
  kTagWaitTransition = 10,
  kTagTimedOut = 11,
};

// Events posted to a context.
enum TagEvent : uint8_t { kTagEventStart = 1, kTagEventActivation = 2, kTagEventLeave = 3, kTagEventFinish = 4 };

// Context flag bits.
enum TagFlag : uint8_t {
  kTagFlagAreaSwitch = 0x01,
  kTagFlagSelectedRead = 0x02,
  kTagFlagAreaSceneLoad = 0x04,
  kTagFlagSceneRemoved = 0x08,
  kTagFlagForeground = 0x10,
};

inline constexpr int kTagStackSize = 16;
inline constexpr int kTagQueueSize = 4;
inline constexpr int kTagContextCount = 32;

class TagCode;

struct TagContext {
  std::span<uint8_t const> script;
  std::shared_ptr<TagCode const> code;  // the script decoded, shared by the contexts that run it
  std::array<uint32_t, 3> entries{};  // entry points of events 1, 2, 3; 0 = none
  uint32_t cursor = 0;
  std::array<int32_t, kTagStackSize> stack{};
  uint16_t top = 0;
  uint16_t state = kTagIdle;
  std::array<uint8_t, kTagQueueSize> queue{};
  uint16_t queueCount = 0;
  uint8_t slot = 0;
  uint8_t ownerKind = 0;
  int32_t currentEvent = 0;
  int16_t scriptKind = 0;
  std::array<int16_t, 3> locals{};
  bool hasLocals = false;
  uint8_t flags = 0;
  int16_t zoneTag = -1;
  // Run at once by its owner and freed when that run returns (a dialogue's
  // line script, a script of kind 25): it can wait for nothing, so the
  // wake-ups it would ask for go to nobody.
  bool runsAtOnce = false;
  // Counts the allocations of this pool slot; a reference to an earlier
  // occupant of the slot no longer matches once the slot is reused.
  uint32_t generation = 0;
};

// Names a context by its pool slot and generation, so that a context that was
// freed and whose slot was reused is never taken for the old one.
struct TagContextRef {
  uint8_t slot = 0xFF;
  uint32_t generation = 0;
  bool empty() const { return slot == 0xFF; }
  friend bool operator==(TagContextRef const&, TagContextRef const&) = default;
};

}  // namespace zalvern::vm
