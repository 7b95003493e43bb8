/*
 * Keeps a stack of control snapshots for a character, so that overlapping takes may end in a
 * different order than they began. Taking control pushes the current mode and input bits; giving
 * back pops the latest take of that kind, or folds its snapshot into the take above when it is
 * buried. The state is restored here when another take remains below; for the last take the caller
 * receives the snapshot and applies it. takeControl must run before the new mode is set, because
 * the snapshot is read from the record.
 */
#include "game/characters/control_takes.h"

#include "game/characters/character_control.h"
#include "game/characters/perso.h"

namespace zalvern::game {

void ControlTakes::push(TakeKind kind, TakenControl const& taken) {
  // Full: the oldest take ends under the others, as a take that ends while
  // later ones hold the character does.
  if (count_ == kCapacity) removeAt(0);
  // With 16 takes held, the removal above leaves 15, so this write lands in the last slot.
  takes_[count_++] = {kind, taken};
}

GivenBack ControlTakes::giveBack(TakeKind kind, int32_t currentMode) {
  GivenBack out;
  // Searches from the top down, so with two takes of one kind the newer ends first; index stays
  // one past the match, and 0 means none.
  std::size_t index = count_;
  while (index > 0 && takes_[index - 1].kind != kind) --index;
  if (index == 0) return out;
  std::size_t const at = index - 1;
  if (at + 1 < count_) {
    removeAt(at);
    out.where = GivenBack::kUnder;
    return out;
  }
  out.taken = takes_[at].taken;
  out.stillHeld = holdingMode(kind, currentMode);
  --count_;
  if (count_ > 0) {
    out.where = GivenBack::kNested;
    out.below = takes_[count_ - 1].kind;
  } else {
    out.where = GivenBack::kOutermost;
  }
  return out;
}

void ControlTakes::removeAt(std::size_t index) {
  if (index >= count_) return;
  // The take above gives back, at its end, what this one took, and the
  // input bits this one changed with those it changes itself.
  if (index + 1 < count_) {
    // Joined before the snapshot is overwritten, or the upper take's own bits would be lost. A
    // picture above a dialogue ends up giving back disabled, driven, held and suspended.
    uint32_t const changes = takes_[index + 1].taken.changes | takes_[index].taken.changes;
    takes_[index + 1].taken = takes_[index].taken;
    takes_[index + 1].taken.changes = changes;
  }
  for (std::size_t i = index; i + 1 < count_; ++i) takes_[i] = takes_[i + 1];
  --count_;
}

void ControlTakes::endEarlier(TakeKind kind) {
  while (count(kind) > 1) {
    // The lowest match has another of its kind above it, so removeAt finds a take to inherit its
    // snapshot.
    std::size_t index = 0;
    while (takes_[index].kind != kind) ++index;
    removeAt(index);
  }
}

std::size_t ControlTakes::count(TakeKind kind) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < count_; ++i) n += takes_[i].kind == kind ? 1 : 0;
  return n;
}

bool ControlTakes::holds(TakeKind kind) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (takes_[i].kind == kind) return true;
  }
  return false;
}

std::optional<TakeKind> ControlTakes::top() const {
  if (count_ == 0) return std::nullopt;
  return takes_[count_ - 1].kind;
}

bool ControlTakes::holdingMode(TakeKind kind, int32_t mode) {
  switch (kind) {
    case TakeKind::dialogue: return mode == Perso::kModeDialogue || mode == Perso::kModeDialogueMenu;
    case TakeKind::picture: return mode == Perso::kModeCutscene;
    case TakeKind::screen: return mode == Perso::kModeScriptMachine;
    case TakeKind::sceneObject: return mode == Perso::kModeScripted;
    case TakeKind::duel: return mode == Perso::kModeDuelCamera;
    case TakeKind::shooting: return mode == Perso::kModeNoHudStats || mode == Perso::kModeShooting;
    case TakeKind::speech: return mode == Perso::kModeSpeaking;
  }
  return false;
}

uint32_t inputBitsTaken(TakeKind kind) {
  switch (kind) {
    case TakeKind::dialogue: return CharacterControl::kInputHeld | CharacterControl::kSuspended;
    case TakeKind::picture:
    case TakeKind::duel: return CharacterControl::kInputDisabled | CharacterControl::kInputDriven;
    case TakeKind::sceneObject: return CharacterControl::kInputDisabled;
    default: return 0;
  }
}

TakenControl currentControl(Perso const& perso, TakeKind kind) {
  TakenControl taken;
  taken.mode = perso.controlMode;
  taken.hadControl = perso.control != nullptr;
  if (perso.control) taken.inputFlags = perso.control->flags & ControlTakes::kInputBits;
  taken.changes = inputBitsTaken(kind);
  return taken;
}

void takeControl(Perso& perso, TakeKind kind) {
  perso.takes.push(kind, currentControl(perso, kind));
  perso.savedControlMode = perso.controlMode;
}

void restoreControl(Perso& perso, TakenControl const& taken) {
  perso.controlMode = taken.mode;
  // The mode comes back even without a control; input bits need one both then and now.
  if (!perso.control || !taken.hadControl) return;
  CharacterControl& control = *perso.control;
  uint32_t const changes = taken.changes;
  bool const disabled = (taken.inputFlags & CharacterControl::kInputDisabled) != 0;
  if ((changes & CharacterControl::kInputDisabled) != 0 &&
      disabled != ((control.flags & CharacterControl::kInputDisabled) != 0)) {
    control.setInputEnabled(!disabled);
  }
  if ((changes & CharacterControl::kInputHeld) != 0 && (taken.inputFlags & CharacterControl::kInputHeld) != 0)
    control.setInputHeld(true);
  // These two bits are written directly, after the setter calls, from freshly read flags; bits
  // outside the take's changes keep their present value.
  uint32_t const plain = changes & (CharacterControl::kInputDriven | CharacterControl::kSuspended);
  control.flags = (control.flags & ~plain) | (taken.inputFlags & plain);
}

GivenBack giveBackControl(Perso& perso, TakeKind kind) {
  // The present mode is passed before anything is restored, since stillHeld is judged by it.
  GivenBack const given = perso.takes.giveBack(kind, perso.controlMode);
  if (given.where == GivenBack::kNested) {
    TakenControl taken = given.taken;
    // A mode set since the take began is the character's own now.
    if (!given.stillHeld) taken.mode = perso.controlMode;
    restoreControl(perso, taken);
  }
  return given;
}

}  // namespace zalvern::game
