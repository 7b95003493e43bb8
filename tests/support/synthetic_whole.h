#pragma once
// The whole synthetic game's order (SyntheticGameVariant::chained): the
// stages that area 0's scripts hold start one after the other, as a game's
// scripts lead a player through them, instead of all at once as loading the
// area starts each stage's own variant. After the dialogue's pause the entry
// script starts the shooting sequence; the script of an enemy down ends it
// and starts the duel with the dialogue's speaker, waited for, then takes the
// knocked-out speaker out of the room and gives the player back its place
// and its following camera for the walk to the door.

#include <cstdint>
#include <vector>

#include "tests/support/tag_assembler.h"

namespace zalvern::testing {

// Appends the start of the shooting sequence: the player armed with its
// weapon (the object of its weapon set), the enemy in the sequence and on
// its patrol path.
void startShootingSequence(TagAssembler& script);

// Appends to area 0's entry script, after the dialogue's start: the pause a
// dialogue takes (a camera travel of `pauseTicks` waited for), then the
// shooting sequence.
void addChainedShooting(TagAssembler& entry, int16_t pauseTicks);

// The script of an enemy down: the player's weapon put away, the shooting
// mode left; then, chained, the key's message, the player put back on the
// duel's mark (kDuelMarkAddress), the duel with the second character,
// waited for, the loser taken out of the area, the player back on the mark
// under the camera that follows it, and the key's message again; otherwise
// the picture kCutsceneImage.
std::vector<uint8_t> enemyDownScript(bool chained);

// The script of the player down: the player's health (statistic 1) back to
// kPlayerHealth for when it gets up, and the picture kPlayerDownImage.
std::vector<uint8_t> playerDownScript();

}  // namespace zalvern::testing
