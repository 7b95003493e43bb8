#pragma once
// The state shared by all characters for one game step: the step length, the
// input of the step and the menu keys, the text menu, the frozen flag, the
// camera request, the scripted move group a scenario variable waits for, the
// fire acknowledgement and the player's shot, the 2D screen handshake and the
// in-game clock.

#include <cstdint>

#include "game/scene/camera.h"
#include "vm/tag_context.h"

namespace zalvern::game {

class CharacterHost;

// What the character globals hold for one game: put back whole when a new
// game starts (CharacterUpdater::resetForNewGame), so that a field added
// here starts every game as a fresh session starts its first.
struct CharacterGlobalsPlay {
  uint32_t restartCounter = 0;  // shared restart counter of all controls
  uint32_t savedInputMask = 0;   // the input saved while a cutscene image holds it
  uint32_t cutsceneRelease = 0;  // non-zero ends the cutscene image that holds the input
  uint32_t menuKeys = 0;         // menu-key bits the menu mode commands gave in this step
  int32_t textMenuState = 0;     // 0 .. 8
  // The speech-done flag: set when the speech's voice is done, when a dialogue
  // line ends and when the run-time state is reset; cleared once a speech has
  // started. A hidden dialogue line ends on it, and a speaking character goes
  // back to its script.
  int16_t interrupted = 1;
  uint32_t frozen = 0;           // rotations and local moves of the control hosts do nothing
  int32_t pendingGroup = 0;      // move group index + 1 a scenario variable waits for; 0 none; -1 a scene change asked for
  // The script waiting for the screen or the track, told at its end: by its
  // reference, so that a script that took its place in the pool since is
  // never taken for it; none when nobody waits.
  vm::TagContextRef pendingVariable;
  uint8_t fireHandled = 0;       // a pending fire request was acknowledged
  // The player's weapon step asks for a shot; the game loop fires it after the
  // character update. Not the trigger: that is the mode commands' fire request.
  uint8_t fireRequest = 0;
  uint8_t worldShown = 1;        // cleared while a cutscene image covers the world
  uint8_t heldInput = 0;         // the control's held-input state kept across a dialogue
  float clockAccumulator = 0.0f;  // the in-game clock's ticks not yet counted

  uint32_t stepFlags = 0;
  int32_t screenResult = 0;
  int32_t scriptedScreenState = 0;  // CharacterGlobals::ScreenState
  uint8_t voicesPaused = 0;
  uint32_t inputBlockMask = 0;
  uint8_t screenFinished = 0;      // the Sneak main screen finished its close
  // The keys with which a 2D screen closed itself, for as long as they stay
  // down: the characters do not see them, so that the press that closes a
  // screen does nothing more (the Sneak key opens no Sneak as it closes one).
  uint32_t spentKeys = 0;
};

struct CharacterGlobals : CharacterGlobalsPlay {
  // Screen states of the 2D screen handshake.
  enum ScreenState : int32_t {
    kScreenNone = 0,
    kScreenOpening = 1,
    kScreenOpen = 2,
    kScreenClosing = 3,
    kScreenClosingWithoutResult = 4,
  };
  // Input-block mask while a 2D screen is open.
  static constexpr uint32_t kScreenInputBlock = 8255;
  // The in-game clock and the day at the start of a game.
  static constexpr int64_t kClockStart = 2'000'000;
  static constexpr int64_t kDayLength = 3'600'000;
  static constexpr int32_t kFirstDay = 52;

  // Kept from game to game:
  // the step's dt in ticks of 1/30 s (the frames a move advances per step),
  // written by the game loop every step;
  float dt = 1.0f;
  // the pause menu's pause state, which the menu's own close puts back;
  uint8_t textMenuSuspended = 0;
  // the camera request record, which each request leaves cleared and the
  // run-time reset clears (the cleared record, not the zero one);
  CameraRequest cameraRequest;
  // the game day and the in-game clock, which the restart and the load set;
  int32_t day = kFirstDay;
  int64_t clock = kClockStart;
  int64_t dayLength = kDayLength;
  // the character host, wired once;
  CharacterHost* host = nullptr;
  // the step's input and its edge latch, written by the front end and the
  // screens: keys held across the change of game count as held, not as new
  // presses;
  uint32_t inputMask = 0;          // this step's input bits
  uint32_t previousInputMask = 0;  // last step's
  uint32_t edgeKeyMask = 0;        // bits that count only on the step they go down
  uint32_t uiInput = 0;            // the latched input the screens read
  // a counter: grows each time the last open screen closes.
  int32_t screensClosedCount = 0;

  // uiInput = inputMask without the edge keys that were already down last
  // step; then the mask becomes last step's; a spent key let go is free
  // again. Answers uiInput.
  uint32_t latchInputEdges() {
    uiInput = inputMask & ~(edgeKeyMask & previousInputMask);
    spentKeys &= inputMask;
    previousInputMask = inputMask;
    return uiInput;
  }
};

}  // namespace zalvern::game
