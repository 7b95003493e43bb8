#pragma once
// The synthetic game's fights: the duel graph the fighters of the fighting
// duel variant (SyntheticGameVariant::duelFight) step with keys and the AI's
// input words, with its reactions, its knockout and the opponent's profile.

#include <cstdint>
#include <vector>

namespace zalvern::testing {

// ANIMS/HERODUEL.CTL of the fighting duel: group 100 (the start group) holds
// the guard stance, which reads the input queue and offers the punch while
// SyntheticGame::kPunchInput is held; the punch (kPunchDamage, striking with
// the left hand in frames 2 to 6) plays out and goes back to the stance.
// Group 200 holds the reactions (high and low hits go back to the stance;
// the knockout and the falls stay down) and the file has the AI profile 1,
// whose action lists hold no word the graph answers: the opponent guards and
// waits.
std::vector<uint8_t> duelFightControlFile();

}  // namespace zalvern::testing
