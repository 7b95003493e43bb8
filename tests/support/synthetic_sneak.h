#pragma once
// The Sneak and outdoor stages of the synthetic game: the Sneak key's move and
// the slider's moves in the player's control file, the player's belongings (objects, a document,
// money), the shops that area 0's entry script opens, and the outdoor area's
// slider paths, which run along a traffic lane beside the saved game's
// position.

#include <cstdint>
#include <vector>

#include "formats/opt_graph.h"
#include "formats/scenario_state.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/tag_assembler.h"

namespace zalvern::testing {

// The instant move (id `id`) that the Sneak key offers: it runs the mode
// command "MDSNEAK0" at every step the key is held.
CtlMoveSpec sneakKeyMove(uint32_t id);

// The Sneak key's way in through a reach into the bag, in place of the
// instant move: the reach (id `id`, the key's move, of the bank `bank`)
// plays out, then the move it leads to (id `id` + 1, of the same bank), whose
// entry runs "MDSNEAK0" and which goes back to the stand, move `stand`.
std::vector<CtlMoveSpec> sneakReachMoves(uint32_t id, uint32_t stand, std::vector<uint8_t> const& bank);

// The moves by which the player uses a stopped slider, added to a control
// file whose stand is move `stand` and whose start group's moves are
// `moves` (ids from `firstId` on):
// - an instant move on the action key (SyntheticGame::kActionInput), offered
//   by every move of `moves`, that runs the mode command "MDACTION";
// - group 0x3C, the way in: the climb ("GetIn", its root at
//   SyntheticGame::kSliderDoor in the slider's frame), then the seat, whose
//   entry runs "MDSLIDIN";
// - group 0x3D, the way out: the climb down from the same door, then a step
//   whose entry runs "MDSLIDOU" and which goes back to the stand.
void addSliderMoves(std::vector<CtlMoveSpec>& moves, std::vector<CtlGroupSpec>& groups, uint32_t stand,
                    uint32_t firstId, int frames);

// The player's belongings: the purse and the key in object list 0, nothing in
// list 1, the note in list 2 (the documents) and SyntheticGame::kSneakMoney in
// statistic 4 (the money) of the active character.
void giveSneakBelongings(formats::ScenarioState& state);

// Appends to an entry script: the buying shop on object list 3 (the area's
// own objects), then the selling shop, each waited for.
void addShopScript(TagAssembler& entry);

// The outdoor fixture's graph with its slider paths moved along the slider
// lane, path 2 along -z on the lane's middle from
// SyntheticGame::kSliderCallStart, path 3 back along +z nearer its far edge;
// its second passer path runs across area 0's room too.
formats::OptGraph sliderLaneGraph();

}  // namespace zalvern::testing
