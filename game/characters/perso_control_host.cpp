/*
 * Carries out requests on one character slot: moves and turns, root motion, mode commands, duel
 * calls, fire requests and mouse steering. Each call finds the character again through its slot,
 * so most do nothing once it is gone. Moves change the character's position and shift its scene
 * model by a matching call, and the two must be kept in step. The fire request is shared state in
 * the updater: once taken or dropped, a later combat update no longer sees it.
 */
#include <cmath>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scenario/combat_services.h"
#include "math/rotation.h"

namespace zalvern::game {

namespace {

// The shooting mode 15 is left out, as dropFireInMode15 deals with its requests; duel and slider
// modes are out too.
bool combatCapable(int mode) {
  switch (mode) {
    case 1:
    case 3:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16: return true;
    default: return false;
  }
}

// Brings an angle into 0 .. 360 by whole turns.
float wholeTurns(float a) {
  // std::fmod keeps the sign of its input, hence the added turn: 730 gives 10 and -30 gives 330. A
  // tiny negative angle can round to exactly 360.
  float const r = std::fmod(a, 360.0f);
  return r < 0.0f ? r + 360.0f : r;
}

// Only the first two angles are wrapped; the third grows freely. The rotation matrix is not
// rebuilt here, so moveLocal goes on using the old facing until it is.
void addAngles(Perso& p, ControlHost::Vector const& d) {
  p.angles[0] = wholeTurns(p.angles[0] + d[0]);
  p.angles[1] = wholeTurns(p.angles[1] + d[1]);
  p.angles[2] += d[2];
}

}  // namespace

Perso* PersoControlHost::perso() {
  return updater_.persos != nullptr ? updater_.persos->perso(slot_) : nullptr;
}

unsigned PersoControlHost::nextInputMask() {
  return updater_.globals.host != nullptr ? updater_.globals.host->nextInputMask() : 0;
}

float PersoControlHost::stepLength() { return updater_.globals.dt; }

// The vector is a whole displacement in the character's own axes, not a speed: dt only decides
// whether to move at all.
void PersoControlHost::moveLocal(Vector const& v) {
  Perso* p = perso();
  if (p == nullptr || updater_.globals.dt == 0.0f || updater_.globals.frozen != 0) return;
  math::Vec3 const d = math::vectorTimesMatrix({v[0], v[1], v[2]}, p->rotation);
  for (size_t i = 0; i < 3; ++i) p->position[i] += d[i];
  updater_.persos->translateModel(slot_, d);
}

void PersoControlHost::rotate(Vector const& degrees) {
  Perso* p = perso();
  if (p == nullptr || updater_.globals.dt == 0.0f || updater_.globals.frozen != 0) return;
  addAngles(*p, degrees);
}

// Here the amounts are rates: 90 with a step of 0.5 turns by 45 degrees. A zero step needs no
// test, as it adds nothing.
void PersoControlHost::rotateByStep(Vector const& degrees) {
  Perso* p = perso();
  if (p == nullptr || updater_.globals.frozen != 0) return;
  float const s = updater_.globals.dt;
  addAngles(*p, {degrees[0] * s, degrees[1] * s, degrees[2] * s});
}

bool PersoControlHost::registerModeCommand(std::string const& name) {
  PersoSystem* persos = updater_.persos;
  if (persos == nullptr) return false;
  return updater_.registry.registerCommand(perso(), persos->controlled(), name);
}

void PersoControlHost::applyRootMotion(Vector const& motion) {
  Perso* p = perso();
  if (p == nullptr) return;
  Vector m = motion;
  // Only the controlled character's motion is scaled, and only horizontally: a scale of 0.5 turns
  // {4, 1, 8} into {2, 1, 4}.
  if (updater_.rootMotionScaling && slot_ == updater_.persos->controlledSlot()) {
    // The scale belongs to the approach's moves: an approach cut short (a
    // hit, a fall, a script's move) ends it with them.
    if (p->control && p->control->current.group != updater_.rootMotionGroup) {
      updater_.rootMotionScaling = false;
      updater_.rootMotionScale = 1.0f;
    } else {
      m[0] *= updater_.rootMotionScale;
      m[2] *= updater_.rootMotionScale;
    }
  }
  int const mode = p->controlMode;
  p->position[0] += m[0];
  p->position[2] += m[2];
  // Outside modes 11 to 14 the height change goes to the model but not to the position, so the two
  // can differ in height until syncModelPosition.
  if (mode >= 11 && mode <= 14) p->position[1] += m[1];
  updater_.persos->translateModel(slot_, {m[0], m[1], m[2]});
  if (mode < Perso::kModeSliderEnter || mode > Perso::kModeSliderExit) return;
  // In the slider modes the last valid position travels along, so this motion does not widen its
  // distance from the position.
  p->lastValidPosition[0] += m[0];
  p->lastValidPosition[2] += m[2];
  if (mode == Perso::kModeSlider) return;
  CharacterHost* host = updater_.globals.host;
  if (host == nullptr || !host->isSliderSelected()) return;
  // While getting in or out, the slider's animation is driven by the character's own frame, which
  // keeps the two together.
  float const frame = p->animator ? p->animator->frame : 0.0f;
  host->BindInstanceAnimationTrack(mode == Perso::kModeSliderExit, frame);
  if (mode == Perso::kModeSliderExit) {
    host->SetScreenFadeMode(0);
    host->SetPersoVisibility(*p, false);
  }
}

// Returns 0 outside the duel mode, 1 in it without a duel entry or duel service, 2 while the duel
// runs and 3 while it is frozen.
int PersoControlHost::duelState() {
  Perso* p = perso();
  if (p == nullptr || p->controlMode != Perso::kModeDuelCamera) return 0;
  if (p->duelIndex < 0 || updater_.duel == nullptr) return 1;
  return updater_.globals.frozen != 0 ? 3 : 2;
}

bool PersoControlHost::followsMoveGraph() {
  Perso* p = perso();
  if (p == nullptr) return false;
  switch (p->controlMode) {
    case 0:
    case 4:
    case 5:
    case 9:
    case 10:
    case 17: return false;
    // A mode not listed above follows the graph, so a new mode that must not do so has to be added
    // to the list. Dialogue mode 16 follows it, the dialogue menu 17 does not.
    default: return true;
  }
}

void PersoControlHost::applyOpponentPose() {
  Perso* p = perso();
  // The duel index is passed on unchecked and may be -1; a duelState of 2 or 3 tells that it is a
  // real entry.
  if (p != nullptr && updater_.duel != nullptr) updater_.duel->applyOpponentPose(p->duelIndex);
}

void PersoControlHost::detectHits() {
  Perso* p = perso();
  if (p != nullptr && updater_.duel != nullptr) updater_.duel->detectHits(p->duelIndex);
}

void PersoControlHost::takeFireRequest() {
  Perso* p = perso();
  if (p != nullptr && combatCapable(p->controlMode)) takeFireRequestAlways();
}

void PersoControlHost::updateCombat() {
  Perso* p = perso();
  if (p != nullptr && combatCapable(p->controlMode)) updateCombatAlways();
}

// There is no check of slot or mode: the first caller consumes the one pending request, and
// fireHandled records that it was taken.
void PersoControlHost::takeFireRequestAlways() {
  ModeCommandState& s = updater_.modeState;
  if (s.fireRequest == 0) return;
  updater_.globals.fireHandled = 1;
  s.fireRequest = 0;
}

void PersoControlHost::updateCombatAlways() {
  Perso* p = perso();
  if (p == nullptr || updater_.globals.host == nullptr) return;
  bool fire = updater_.modeState.fireRequest != 0;
  updater_.globals.host->updateCombat(*p, fire);
  // The flag is written back after the call, so the combat update can clear the request or leave
  // it pending for a later step.
  updater_.modeState.fireRequest = fire ? 1 : 0;
}

// Neither a frozen game nor a zero step stops this move. The model also receives v[1], which the
// position ignores.
void PersoControlHost::moveHorizontal(Vector const& v) {
  Perso* p = perso();
  if (p == nullptr) return;
  p->position[0] += v[0];
  p->position[2] += v[2];
  updater_.persos->translateModel(slot_, {v[0], v[1], v[2]});
}

bool PersoControlHost::dropFireInMode15() {
  Perso* p = perso();
  if (p == nullptr || p->controlMode != Perso::kModeShooting) return false;
  // The request is discarded without setting fireHandled, unlike takeFireRequestAlways; the result
  // tells the caller whether mode 15 applied.
  updater_.modeState.fireRequest = 0;
  return true;
}

void PersoControlHost::syncModelPosition() {
  Perso* p = perso();
  // Placing the model absolutely removes any drift left by the relative shifts of the other moves.
  if (p != nullptr) updater_.persos->placeModel(slot_, p->position);
}

void PersoControlHost::steerFromMouse() {
  if (updater_.globals.host == nullptr) return;
  int32_t dx = 0;
  int32_t dy = 0;
  updater_.globals.host->GetMouseDeltas(dx, dy);
  // Steering goes to the updater's one player controller, whichever slot this host serves. The
  // deltas are fetched even when frozen, and the controller is told of the freeze.
  updater_.player.steer(dx, dy, updater_.globals.dt, updater_.globals.frozen != 0);
}

}  // namespace zalvern::game
