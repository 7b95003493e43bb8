#pragma once
// The synthetic game's fights: the duel graph the fighters of the fighting
// duel variant (SyntheticGameVariant::duelFight) step with keys and the AI's
// input words, with its reactions, its knockout and the opponent's profile;
// and the shooting variant's (SyntheticGameVariant::shooting) player graph,
// the enemy's animation class, the navigation map it patrols and the
// shooting mode's effect files.

#include <cstdint>
#include <vector>

#include "tests/support/ctl_writer.h"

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

// ANIMS/HEROANIM.CTL of the shooting variant: the start group's stand offers,
// while their keys are held, the shot (SyntheticGame::kFireInput, the mode
// command "MDSHOOT0") and the turns left and right (kTurnLeftInput,
// kTurnRightInput: "MDRG", "MDRD"); groups 200 (the shooting mode's motion
// cycle), 201 (a fallen player's respawn delay) and 202 (the aim).
std::vector<uint8_t> shootingControlFile();

// The shooting moves of a player graph: the stand `stand` becomes a weapon's
// move that reads the input queue, takes its front off at each round (a key
// no move answers is dropped), and offers the keyed moves (ids from
// `firstKeyed`), which go into `startMoves`; the mode's groups 200, 201 and
// 202 (move ids from `firstGroupMove`) go into `groups`.
void addShootingMoves(CtlMoveSpec& stand, std::vector<CtlMoveSpec>& startMoves, std::vector<CtlGroupSpec>& groups,
                      uint32_t firstKeyed, uint32_t firstGroupMove);

// ANIMS/SOLDIERS.ANI: the enemy's class (id SyntheticGame::kEnemyKind, no
// firearm, a shot every kEnemyShotInterval ticks) with walk, run, idle, aim,
// hurt, death, turn and side-step animations on the character's nodes; and
// the boss's class (id SyntheticGame::kBossKind), whose stance and shoot
// action are grids of nine cells that turn the head to the cell's side.
std::vector<uint8_t> enemyAnimationFile();

// MAP2D/AREA0.MPT: one layer of free cells over area 0's floor with the
// enemy's patrol path (SyntheticGame::kPatrolPath), back and forth.
std::vector<uint8_t> shootingNavMap();

// RADAR/AREA0.WRE of the radar variant: the outline of area 0's floor (x -260
// to 260, z -300 to 110), its vertical axis the way the wireframes store it.
std::vector<uint8_t> areaRadarWireframe();

// SCPTDATA/shoot2.sfx: the shooting mode's effect of a hit (effect 93), a
// burst of the sprite SyntheticGame::kHitSprite; SCPTDATA/shoot2.SCX: that
// sprite, a model of two frames.
std::vector<uint8_t> shootEffectsFile();
std::vector<uint8_t> shootScriptData();

}  // namespace zalvern::testing
