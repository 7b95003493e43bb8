#pragma once
// CharacterControl: the walker of one character's move graph (its control
// file). Each step it turns the host's raw input masks into logical input
// words, queues them, decides whether the current move ends, follows its link
// or gives way to a child move whose input condition matches, starts the next
// move's animation (directly or as a cross-fade) and advances the animation
// by one step. Everything done to the world goes through the ControlHost and
// the character's animator. Walks along runtime links are bounded by the move
// count, so a cyclic graph fails the step with a message instead of hanging.
// Nothing is allocated after construction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "formats/ctl_file.h"
#include "game/characters/character_animator.h"
#include "game/characters/control_host.h"

namespace zalvern::game {

class CharacterControl {
 public:
  using Ref = formats::CtlRef;
  using Move = formats::CtlFile::Move;

  // Control flags.
  enum Flag : uint32_t {
    kInputDisabled = 0x1,
    kBlendingOut = 0x2,
    kInputDriven = 0x4,
    kInputsSwapped = 0x8,
    kContinuing = 0x10,
    kInTransit = 0x20,
    kJumped = 0x40,
    kInputHeld = 0x80,
    kMouseSteering = 0x100,
    kSuspended = 0x200,
    kLevelFilter = 0x400,
    kComboReplaced = 0x800,
  };
  // Input words.
  static constexpr uint32_t kNoInput = 0x40000000;
  static constexpr uint32_t kAnyInput = 0x80000000;
  // findMove's "no requirement".
  static constexpr uint32_t kNoRequirement = 0xFFFFFFFF;
  static constexpr std::size_t kInputCount = 14;
  static constexpr std::size_t kQueueSize = 16;
  static constexpr std::size_t kLatchCount = 20;
  static constexpr uint32_t kPollLimit = 15;

  // Message of a walk that found a cycle of runtime links.
  static constexpr std::string_view kCycleMessage = "Character control: the move graph's links form a cycle";

  // The part of a move the walk may change.
  struct MoveState {
    Ref link;
    float linkFrame = 0.0f;
    uint16_t blendFrames = 0;
  };

  // The file and the animator outlive the control; a null host acts as one
  // with neutral bodies.
  CharacterControl(formats::CtlFile const& ctl, CharacterAnimator& animator, ControlHost* host);
  CharacterControl(CharacterControl const&) = delete;
  CharacterControl& operator=(CharacterControl const&) = delete;

  // Starts at the entry move of the start group.
  bool start(bool inputDriven);
  // Continues from the current move into the entry move of a group; the move
  // it enters is kept in groupStarted.
  bool startMoveGroup(int groupIndex);
  // Whether the current move was entered by a group start that the move
  // events have not yet taken; the start is taken (answered once).
  bool takeGroupStart();
  // Continues at a given move, passing over transit moves.
  bool jumpTo(Ref target, float frame, bool clearHistory);
  // One game step; false without a current move or when a transition or the
  // animation failed (see lastError for a cyclic graph).
  bool step();
  // Replaces the queue by min(16, ids) words flagWord | id.
  void queueMoves(std::vector<int> const& ids, unsigned flagWord);
  void resetQueue();
  void setInputEnabled(bool enabled);
  void setInputHeld(bool held);
  // Sets the runtime blend frames of the transition move the current move
  // links to; false when there is none.
  bool setLinkBlendFrames(unsigned short frames);
  // The current move; null when there is none.
  Move const* currentMove() const {
    if (ctl == nullptr || current.group < 0 || static_cast<std::size_t>(current.group) >= ctl->groups.size())
      return nullptr;
    auto const& moves = ctl->groups[static_cast<std::size_t>(current.group)].moves;
    return current.move >= 0 && static_cast<std::size_t>(current.move) < moves.size()
               ? &moves[static_cast<std::size_t>(current.move)]
               : nullptr;
  }

  // The message of the last failure the walk itself found; empty otherwise.
  std::string_view lastError() const { return lastError_; }
  MoveState const& moveState(Ref r) const { return moveStates[stateIndex(r)]; }
  // Whether r names a move of the file.
  bool contains(Ref r) const;

  // The logical word of a raw mask.
  uint32_t mapInput(uint32_t mask) const;
  // Whether a move's condition accepts an input word, honouring the move's
  // exact-match flag.
  static bool matches(Move const& move, uint32_t input);
  // The same test for a bare condition (no exact match); latches use it.
  static bool matchesCondition(uint32_t condition, uint32_t input);
  // Whether a move's window holds over the step [prevFrame, frame].
  bool windowHolds(Move const& move) const;
  // The amount of a window [s, e] covered by the step from p to f (f <= p:
  // the animation started again); false when the step misses the window.
  static bool windowAmount(float s, float e, float p, float f, float& amount);

  std::array<uint32_t, kInputCount> inputMasks{};
  uint32_t flags = 0;
  uint32_t lastInput = 0;
  uint16_t level = 0;
  bool exactFrameEnd = false;
  formats::CtlFile const* ctl = nullptr;
  CharacterAnimator* animator = nullptr;
  ControlHost* host = nullptr;
  std::vector<MoveState> moveStates;
  Ref current;
  Ref previous;
  // The move a group start (startMoveGroup) entered, until the character's
  // move events take it (takeGroupStart) or another move is entered. Groups
  // start between two steps (mode commands, scripts, dialogues, the
  // physics), where the next step's `previous` cannot tell their move from
  // one already shown.
  Ref groupStarted;
  Ref resume;
  float resumeFrame = 0.0f;
  float startFrame = 1.0f;
  Ref combo;
  uint16_t comboCount = 0;
  int32_t repeatCount = 0;
  float endFrame = 0.0f;
  float frame = 0.0f;
  float prevFrame = 0.0f;
  std::array<uint32_t, kQueueSize> queue{};
  int32_t queueCount = 0;
  std::array<uint32_t, kLatchCount> latched{};
  uint32_t ownPollCounter = 0;
  uint32_t ownRestartCounter = 0;
  uint32_t* restartCounter = nullptr;
  uint32_t* pollCounter = nullptr;
  bool comboStarted = false;

 private:
  Move const& moveAt(Ref r) const { return ctl->groups[r.group].moves[r.move]; }
  MoveState& stateAt(Ref r) { return moveStates[stateIndex(r)]; }
  std::size_t stateIndex(Ref r) const { return groupStart_[r.group] + r.move; }
  CharacterAnimator::Bank const* bankOf(Move const& move) const;
  bool suspended() const { return (flags & kSuspended) != 0; }

  bool advance(Ref from, Ref to, float frame);
  bool updateAnimation(float frame, bool zeroMotion);
  Ref findMove(Ref from, uint32_t input, uint32_t requireA, uint32_t requireB, bool checkWindow) const;

  void poll(uint32_t currentFlags);
  void processInput(uint32_t word, uint32_t currentFlags);
  void currentMoveActs(Move const& move);
  void leave(Move const& move);
  void enter(Ref from, Ref to);
  void popQueue();
  // *pollCounter 0 and the queue holding only "no input".
  void resetQueueToNoInput();
  // The queue cleared to no input, the input enabled, resuming at frame 1.
  void restartQueue();
  void latch(uint32_t condition);
  void registerCommand(Move const& move);
  // The first move reached from r along runtime links that is neither a
  // transition nor a transit move; none for a none link or a cycle.
  Ref firstPlainMove(Ref r);
  bool fail(std::string_view message);

  // Makes `to` the current move: a move entered.
  void makeCurrent(Ref to);

  std::vector<std::size_t> groupStart_;
  std::size_t moveCount_ = 0;
  uint32_t entries_ = 0;  // moves entered, for startMoveGroup to see that it entered one
  std::string_view lastError_;
  ControlHost fallbackHost_;
  int motionMode_ = 0;
  std::function<void(CharacterAnimator::Vec3 const&)> motionCallback_;
  std::function<void()> combatCallback_;
  std::function<void()> combatAlwaysCallback_;
  std::function<void(CharacterAnimator::Vec3 const&)> noMotionCallback_;
};

}  // namespace zalvern::game
