#pragma once
// The Tag machine: a pool of 32 contexts that execute Tag bytecode, handing
// host instructions to a TagHost.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/result.h"
#include "vm/tag_code.h"
#include "vm/tag_context.h"
#include "vm/tag_decoder.h"
#include "vm/tag_host.h"

namespace zalvern::vm {

inline constexpr uint32_t kTagRunBudget = 0x100000;

// The area transition in progress; stages are the area transition's.
struct TagTransition {
  int32_t areaSlot = -1;
  int32_t contextSlot = -1;
  uint32_t contextGeneration = 0;  // with contextSlot, names the context that took the gate
  int32_t stage = 0;
  int32_t previousArea = -1;
  int32_t targetArea = -1;
  int32_t entryActivation = -1;
  int32_t exitActivation = -1;
  uint32_t stageSince = 0;
};

struct TagRunResult {
  enum Code : int { stopped = 0, dialogue = 2, areaGate = 3 };
  uint32_t executed = 0;
  int code = stopped;
};

// What a run at once left: the run's result or error, and the value on top
// of the context's stack when it stopped (none on an empty stack, or when
// the run freed the context itself).
struct TagImmediateRun {
  Result<TagRunResult> run;
  std::optional<int32_t> top;
};

// The machine's state of one game: the area gate, the pending block events,
// the block watch, the marked entry-script slot, the foreground context, the
// last random pick and the area transition in progress. Put back whole by
// TagVm::resetForNewGame.
struct TagVmPlay {
  int32_t transitionSlot_ = -1;
  TagContextRef transitionContext_;  // the context in transitionSlot_ when it took the gate
  int32_t pendingBlockEvents_ = 0;
  bool blockWatch_ = false;
  uint8_t entryScriptSlot_ = 0xFF;
  TagContext* foreground_ = nullptr;
  int32_t lastRandomPick_ = 0;
  TagTransition transition_;
};

class TagVm : private TagVmPlay {
 public:
  explicit TagVm(TagHost& host);
  TagVm(TagVm const&) = delete;
  TagVm& operator=(TagVm const&) = delete;

  // Contexts.
  TagContext* allocateContext(uint8_t ownerKind, std::span<uint8_t const> script, uint32_t entry1,
                              uint32_t entry2, uint32_t entry3);
  void freeContext(TagContext* context);
  void freeContextsOfOwner(int kind);
  void freeAllContexts();
  bool isLive(TagContext const* context) const;
  TagContext* context(int slot);  // null when the slot is empty or out of range
  TagContextRef ref(TagContext const* context) const;
  TagContext* resolve(TagContextRef ref);  // null when that context is gone

  bool postEvent(TagContext& context, int event);
  void serviceContext(TagContext& context);
  Result<TagRunResult> run(TagContext& context, uint32_t budget = kTagRunBudget);
  // Runs the context from its cursor at once, to its end or to its first
  // wait, and frees it, by its reference: a context its own run freed (and
  // whose place another took) is left alone. It is marked as run at once
  // for the run, so it asks for no wake-up.
  TagImmediateRun runAtOnce(TagContext& context, uint32_t budget = kTagRunBudget);
  // Dry run of the activation block; 0 it reached 0x03, 1 it stopped early.
  Result<int> runBlock(TagContext& context, int mode, uint32_t budget = kTagRunBudget);

  // Machine state.
  TagHost& host() { return host_; }
  void setRandom(TagRandomSource* random) { random_ = random; }
  TagRandomSource* random() const { return random_; }
  int32_t transitionSlot() const { return transitionSlot_; }
  // Also names the context in that slot now, as the one the gate waits for.
  void setTransitionSlot(int32_t slot) {
    transitionSlot_ = slot;
    transitionContext_ = ref(context(slot));
  }
  // The context that took the area gate; none when it has gone since (a
  // script that took its place in the pool is not it).
  TagContext* transitionContext() { return resolve(transitionContext_); }
  int32_t pendingBlockEvents() const { return pendingBlockEvents_; }
  void setPendingBlockEvents(int32_t count) { pendingBlockEvents_ = count; }
  bool blockWatch() const { return blockWatch_; }
  void setBlockWatch(bool on) { blockWatch_ = on; }
  uint8_t entryScriptSlot() const { return entryScriptSlot_; }
  void setEntryScriptSlot(uint8_t slot) { entryScriptSlot_ = slot; }
  TagContext* foreground() const { return foreground_; }
  void setForeground(TagContext* context) { foreground_ = context; }
  int32_t lastRandomPick() const { return lastRandomPick_; }
  void setLastRandomPick(int32_t pick) { lastRandomPick_ = pick; }
  TagTransition& transition() { return transition_; }
  TagTransition const& transition() const { return transition_; }
  // Slots and values -1, stage 0, stageSince = now.
  void resetTransition(uint32_t nowMs);
  // A new game's machine: every context freed, the machine's state a fresh
  // session's (the area gate open, no foreground, no marked slot, no pending
  // block event) and the transition record reset at `nowMs`.
  void resetForNewGame(uint32_t nowMs);

 private:
  enum class Step : uint8_t { ok, dialogue, failed };

  // The decoded form of a script, shared with the contexts that already run it.
  std::shared_ptr<TagCode const> codeFor(std::span<uint8_t const> script);
  // The decoded form of the context's script, decoded again if its script changed.
  std::shared_ptr<TagCode const> const& codeOf(TagContext& context);
  Step step(TagContext& context, TagCode const& code, bool blockMode);
  Step hostInstruction(TagContext& context, TagCodeEntry const& entry, bool blockMode);
  void endBlock(TagContext& context);
  bool live(uint8_t slot, uint32_t generation) const {
    return occupied_[slot] && pool_[slot].generation == generation;
  }
  bool resolveLocal(TagContext const& context, int32_t reference, int32_t& out);
  bool jumpTarget(TagContext const& context, TagCodeEntry const& entry, uint32_t position, int32_t& out);
  bool push(TagContext& context, int32_t value);
  bool pop(TagContext& context, int32_t& out);
  bool readVariable(int index, int32_t& out);
  bool writeVariable(int index, int32_t value);
  Step fail(std::string message) {
    error_ = std::move(message);
    return Step::failed;
  }

  // Kept from game to game: the host and the random source, wired once; the
  // context pool, whose contexts a new game frees rather than resets, so
  // that a reference to one of the last game's never matches one of the
  // next; the decoded scripts (shared while a context runs them) and the
  // last error.
  TagHost& host_;
  TagRandomSource* random_ = nullptr;
  // Contexts live in place in the pool and never move; a freed slot keeps its
  // storage until the next allocation.
  std::array<TagContext, kTagContextCount> pool_{};
  std::array<bool, kTagContextCount> occupied_{};
  // The decoded scripts; each lives while a context holds it.
  std::vector<std::weak_ptr<TagCode const>> codes_;
  std::string error_;
};

}  // namespace zalvern::vm
