#pragma once
// ControlTakes: the takes of one character's control, in the order they
// began. A dialogue, a picture, a 2D screen, a scene object that scripts the
// character, a duel, a shooting sequence and a speech each take the
// character from the mode it is in and later give it back; any of them may
// begin while another holds the character. Each take keeps what it took (the
// control mode and the control's input bits), so that its end gives back
// exactly that, whichever ends first: the last take to end leaves the
// character as it was before the first. A take that ends while a later one
// still holds the character leaves the character to it and hands it what it
// took: that later take's end then gives back the state from before both.
// The record (Perso) owns the stack, so that a reset record holds none.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zalvern::game {

struct Perso;

// Who took the character.
enum class TakeKind : uint8_t {
  dialogue,     // modes 16 and 17
  picture,      // a picture of a command or of a message: mode 10
  screen,       // a 2D screen the character opened: mode 9
  sceneObject,  // a scene object scripts the character: mode 4
  duel,         // mode 2
  shooting,     // the player in a shooting sequence: modes 3 and 15
  speech,       // the character speaks a line: mode 5
};

// What a take took from the character.
struct TakenControl {
  int32_t mode = 0;
  bool hadControl = false;  // the input bits below are only meaningful with a control
  uint32_t inputFlags = 0;  // the control's input bits as they were (ControlTakes::kInputBits)
  // The input bits the take changes, and so gives back; the other parts'
  // own changes (a slider's call pausing the input) are theirs to undo.
  uint32_t changes = 0;
};

struct ControlTake {
  TakeKind kind = TakeKind::dialogue;
  TakenControl taken;
};

// How a take ended.
struct GivenBack {
  enum Where : uint8_t {
    kNotHeld,    // no take of that kind held the character
    kUnder,      // a later take still holds it: that take now gives back what this one took
    kNested,     // it was the latest take and an earlier one still holds the character
    kOutermost,  // it was the only take left
  };
  Where where = kNotHeld;
  TakenControl taken;  // what the take had taken (kNested, kOutermost)
  // Whether the character was still in one of the take's own modes at its
  // end: a mode set since (by the character's own moves, a slider) stays.
  bool stillHeld = false;
  // The take just under it, if any (kNested).
  std::optional<TakeKind> below;
};

class ControlTakes {
 public:
  // A character taken more often than this without being given back loses
  // its oldest take, whose state goes to the next one.
  static constexpr std::size_t kCapacity = 16;

  // The control's input bits a take keeps: input disabled, input-driven
  // moves, input held, suspended.
  static constexpr uint32_t kInputBits = 0x1 | 0x4 | 0x80 | 0x200;

  void push(TakeKind kind, TakenControl const& taken);
  // Ends the latest take of that kind (see GivenBack).
  GivenBack giveBack(TakeKind kind, int32_t currentMode);
  // Ends every take of that kind but the latest, each handing what it took
  // to the take above it.
  void endEarlier(TakeKind kind);
  // Forgets every take: the character's control was reset.
  void clear() { count_ = 0; }

  bool empty() const { return count_ == 0; }
  bool holds(TakeKind kind) const;
  std::size_t count(TakeKind kind) const;
  std::optional<TakeKind> top() const;
  std::span<ControlTake const> entries() const { return {takes_.data(), count_}; }

  // Whether the mode is one the kind holds a character in.
  static bool holdingMode(TakeKind kind, int32_t mode);

 private:
  void removeAt(std::size_t index);

  std::array<ControlTake, kCapacity> takes_{};
  std::size_t count_ = 0;
};

// The character's state now, as a take of that kind takes it.
TakenControl currentControl(Perso const& perso, TakeKind kind);
// The input bits a take of that kind changes.
uint32_t inputBitsTaken(TakeKind kind);
// Takes the character for `kind`: what it has goes on its stack, and its
// previous mode (savedControlMode) notes the mode it leaves.
void takeControl(Perso& perso, TakeKind kind);
// Ends the character's latest take of `kind`. When an earlier take still
// holds the character (kNested), the character gets back what this take
// took: its mode, unless a mode was set since, and its input bits. Otherwise
// the caller applies the take's own end (kOutermost, kNotHeld) or leaves the
// character to the later take (kUnder).
GivenBack giveBackControl(Perso& perso, TakeKind kind);
// Gives the character back what a take took: the mode and the input bits
// it changed (a hold of the input comes back, it is never let go here: a
// hold set meanwhile is its setter's).
void restoreControl(Perso& perso, TakenControl const& taken);

}  // namespace zalvern::game
