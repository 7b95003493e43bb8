/*
 * Toggles `worldShown` for the controlled character and runs a character's default action. The two
 * meet in `pendingGroup`: any value but -1 blocks the toggle, showing the world sets it to 0, and
 * a default action with an object in hand sets it back to -1.
 */
#include "game/characters/character_globals.h"
#include "game/characters/character_host.h"
#include "game/characters/perso_move_groups.h"
#include "game/characters/perso_system.h"

namespace zalvern::game {

namespace {
constexpr int kPutAwayGroup = 150;
constexpr int kDefaultActionGroup = 45;
constexpr int kDefaultActionScript = 26;
constexpr int kPutAwayMessage = 2;
}  // namespace

void PersoSystem::applyPendingSceneChange(CharacterHost& host, CharacterGlobals& globals, bool silent) {
  Perso* p = controlled();
  if (p == nullptr || p->controlMode == Perso::kModeNoHudStats || globals.pendingGroup != -1) return;
  if (globals.worldShown != 0) {
    if (p->carriedObject != -1) {
      startPersoMoveGroup(*p, kPutAwayGroup);
      if (!silent) host.DisplayTextMessage(kPutAwayMessage);
    }
    globals.worldShown = 0;
  } else {
    globals.pendingGroup = 0;
    globals.worldShown = 1;
  }
}

// True says only that no scenario was active, not that a group started; the script is added just
// when the group did start.
bool PersoSystem::runDefaultAction(CharacterHost& host, CharacterGlobals& globals, Perso& perso) {
  if (host.CheckScenarioActive()) return false;
  if (&perso == controlled() && perso.carriedObject != -1) {
    if (perso.controlMode != Perso::kModeNoHudStats) globals.pendingGroup = -1;
  } else if (perso.controlMode == Perso::kModeControlFile && startPersoMoveGroup(perso, kDefaultActionGroup)) {
    host.AddZoneToScene(kDefaultActionScript);
  }
  return true;
}

}  // namespace zalvern::game
