#pragma once
// Small operations on one character that start a move group of its move
// graph by group id, hand the character to a dialogue and back, play a
// scripted move group whose end a scenario variable waits for, and ask the
// camera to follow a jump or a fall.

#include <cstdint>

#include "vm/tag_context.h"

namespace zalvern::game {

class CharacterHost;
class CharacterUpdater;
class PersoSystem;
struct CharacterGlobals;
struct Perso;

// Starts the group with that id of the character's control file; false
// without a control, a control file or such a group.
bool startPersoMoveGroup(Perso& perso, int groupId);
// As startPersoMoveGroup, except in the duel and player modes 2, 3 and 15.
void startMoveGroupUnlessBusy(Perso& perso, int groupId);

// A dialogue takes the character: its held input is kept and it enters the
// dialogue mode (16, or 17 from the script state machine).
void FlushInputBuffers(Perso& perso, CharacterHost& host, CharacterGlobals& globals);
// The dialogue gives the character back.
void restorePersoAfterDialogue(Perso& perso, CharacterHost& host, CharacterGlobals& globals);

// Plays the move group with that id and, for a script that waits for its
// end (`variable`, by its reference), records the group (index + 1, 0 when
// absent) and the script.
void startScriptedMoveGroup(Perso& perso, CharacterUpdater& updater, int& fallSuppression, int groupId,
                            vm::TagContextRef variable);

// The camera of a character's jump or fall, by camera kind (0, 16, 18, 19).
void requestCharacterCamera(PersoSystem& persos, CharacterHost& host, CharacterUpdater& updater, Perso& perso,
                            int16_t kind, bool flag);

}  // namespace zalvern::game
