// A shooting sequence from the scenario's side: its start, the characters
// the scenario puts into it, the scripted combat actions, the player's reset
// after an inventory change or a respawn, and the stop that returns every
// character to its ordinary control.

#include <algorithm>
#include <string>

#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/effect_system.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/traffic/passer_system.h"

namespace zalvern::game {

namespace {

constexpr int kSequenceShootingMode = 3;
constexpr int kFirstWeaponSet = 5;
constexpr int kLastWeaponSet = 14;
constexpr int kDefaultWeaponSet = 11;
constexpr int kSequenceAimGroup = 200;
constexpr int kWeaponHandPart = 8;
constexpr int kCarriedSlots = 48;
constexpr uint32_t kKind7Behaviour = 0x47FBA0;

int16_t operand(vm::TagHostCall const& call, size_t index) { return static_cast<int16_t>(call.args[index]); }

int callerArea(SceneSlots const& slots, vm::TagHostCall const& call) {
  return call.context != nullptr ? slots.areaOf(call.context->ownerKind) : -1;
}

}  // namespace

Result<bool> Shooter::StartTagSpawnSearch(vm::TagHostCall const& call) {
  int const wanted = operand(call, 0);
  if (weaponSet == -1 && wanted != -1 && weaponObjectId) {
    for (int set = kFirstWeaponSet; set <= kLastWeaponSet; ++set) {
      if (weaponObjectId(set) == wanted) {
        weaponSet = set;
        break;
      }
    }
  }
  if (weaponSet == -1) weaponSet = kDefaultWeaponSet;
  weaponChosen = true;
  cycleWeapon = false;
  return start();
}

Result<bool> Shooter::TriggerTagCharacterAction(vm::TagHostCall const& call) {
  auto const slot = sceneSlots.characterSlot(operand(call, 0), callerArea(sceneSlots, call));
  if (!slot.ok()) return Failure{"TriggerTagCharacterAction: " + slot.error()};
  auto const started = StartTagCharacterShooting(slot.value());
  if (!started.ok()) return Failure{"TriggerTagCharacterAction: " + started.error()};
  return false;
}

Result<bool> Shooter::HandleCharactersCombatTag(vm::TagHostCall const& call) {
  auto const slot = sceneSlots.characterSlot(operand(call, 0), callerArea(sceneSlots, call));
  if (!slot.ok()) return Failure{"HandleCharactersCombatTag: " + slot.error()};
  (void)PersoCombatAction(slot.value(), operand(call, 1), operand(call, 2));  // its failures go to messages
  return false;
}

void Shooter::setCombatFlag(bool on) {
  if (!active) return;
  setCombatFlagOnAll(on);
  combatFlagDefault = on;
}

Result<bool> Shooter::start() {
  int const slot = playerSlot();
  Perso* player = persos.perso(slot);
  if (slot < 0 || player == nullptr) return Failure{"Shooter: no player"};
  active = true;
  // The records are written over: what they hold on the map goes back first.
  leaveAllCells();
  records.fill(CombatRecord{});
  aiCharacter = 0;
  (void)readCombatStats(slot);
  CombatRecord& r = records[static_cast<size_t>(slot)];
  r.navLayer = 0xFF;
  r.flags |= kFrozen;
  r.nodeMaskTable = 1;
  if (player->animator) player->animator->groupTable = kNodeGroups;
  // The sequence takes the player from what holds it (a dialogue whose
  // answer started it) and gives that back at its stop.
  if (player->takes.top() != TakeKind::shooting) takeControl(*player, TakeKind::shooting);
  player->controlMode = kSequenceShootingMode;
  player->shootingMarker = 1;
  dropShootEffects();
  dropBossNodes();
  if (readFile) {
    auto bytes = readFile("SCPTDATA\\shoot2.sfx");
    if (!bytes.ok()) {
      addMessage("Shooter: shoot2.sfx: " + bytes.error());
    } else if (auto parsed = formats::parseSfxDescriptors(bytes.value()); !parsed.ok()) {
      addMessage("Shooter: shoot2.sfx: " + parsed.error());
    } else {
      shootEffects = std::move(parsed.value());
      if (installShootEffects) installShootEffects(bytes.value());
    }
  }
  LoadI2DBitmap(slot);
  if (auto failed = setPlayerCameraMode(*player, slot, 0.0f); !failed.empty()) return Failure{failed};
  restartPlayerControls(*player, slot);
  updatePlayerNavigation(*player, slot);
  return false;
}

void Shooter::restartPlayerControls(Perso& player, int slot) {
  setupPlayerMotion(player, slot);
  if (updater.physics != nullptr) updater.physics->scale = 1.0f;
  if (CharacterHost* host = characterHost()) host->ApplyInputBindings(2);
  if (player.control) player.control->resetQueue();
}

void Shooter::dropShootEffects() {
  if (effects != nullptr) effects->clearShooterEffects();
  // Projectiles point at the descriptors: none may fly on without them.
  for (Projectile& p : projectiles) p.active = false;
  shootEffects.clear();
}

void Shooter::dropBossNodes() {
  shootActionActive = false;
  weakPoints = {};
  weakPointsDestroyed = 0;
  backNode = {};
  headNode = {};
}

void Shooter::LoadI2DBitmap(int slot) {
  auto const kind = tags.GetCharacterStat(slot, 7, 0);
  int const screen = kind.ok() && kind.value() == 5 ? 33 : 34;
  if (openShootScreen) openShootScreen(screen);
  else ++unsupportedCalls["LoadI2DBitmap"];
}

void Shooter::setupPlayerMotion(Perso& perso, int slot) {
  auto read = [&](int number, int index) {
    auto const value = tags.GetCharacterStat(slot, number, index);
    return value.ok() ? value.value() : 0;
  };
  PlayerController::Stats stats;
  stats.speed = read(3, 0);
  stats.jump = read(36, 3);
  stats.stepLimit = read(36, 1);
  stats.kind = read(7, 0);
  if (CharacterHost* host = characterHost()) {
    std::array<float, 3> const target = host->getCameraTarget();
    stats.aimBase = {target[0], target[1]};
    stats.aimDistance = target[2];
  }
  updater.player.setup(perso, respawnDuration(perso, kSequenceAimGroup), stats);
  if (perso.control) perso.control->flags |= CharacterControl::kMouseSteering;
  if (perso.bodyPartNodes[kWeaponHandPart] >= 0) spawnAttachedObject(perso);
}

bool Shooter::placeOnNavGrid(int slot, Vec3 const& point, int kind, int excludedLayer) {
  CombatRecord& r = records[static_cast<size_t>(slot)];
  int const layer = kind == 10 ? 1 : nav.layerUnder(point[0], point[1], point[2], excludedLayer);
  r.navLayer = layer < 0 || layer > 0xFE ? 0xFF : static_cast<uint8_t>(layer);
  if (r.navLayer == 0xFF) return false;
  int const code = nav.cellCode(layer, point[0], point[2]);
  if (code == -1) return false;
  int const cx = code & 0xFFFF;
  int const cz = (code >> 16) & 0xFFFF;
  if (r.state == 2 || nav.isBlocked(layer, cx, cz)) return false;
  r.cellX = cx;
  r.cellZ = cz;
  return true;
}

float Shooter::layerFloor(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= nav.data.layers.size()) return 0.0f;
  return nav.data.layers[static_cast<size_t>(layer)].floorY;
}

Result<bool> Shooter::StartTagCharacterShooting(int slot) {
  Perso* perso = persos.perso(slot);
  CombatRecord* rp = record(slot);
  if (!active || perso == nullptr || rp == nullptr || perso->controlMode != 0) return false;
  CombatRecord& r = *rp;
  auto const kindStat = tags.GetCharacterStat(slot, 7, 0);
  if (!kindStat.ok()) {
    addMessage("StartTagCharacterShooting: " + kindStat.error());
    return false;
  }
  // A record no character uses stays out: the stop walks only the
  // characters in use, so it would keep its cell and its mode.
  if (perso->state == Perso::kFree) return false;
  int const kind = kindStat.value();
  if (perso->animator) perso->animator->setOrientation(perso->useRotationOverride ? perso->rotationOverride : perso->rotation);
  std::shared_ptr<AnimationClass const> cls = passers.findCharacterAnimation(kind);
  if (cls == nullptr) return false;
  r.animationClass = cls;
  r.behaviour = kind == 7 ? kKind7Behaviour : kind == 10 ? kAttackSequence : kind == 13 ? kWeakPoint : kPatrolAndEngage;
  perso->controlMode = kSequenceShootingMode;
  perso->shootingMarker = 1;
  if (perso->reorientRequest == Perso::kReorientTurn) {
    perso->reorientRequest = Perso::kReorientNone;
    perso->angles[1] = perso->targetHeading;
  }
  if ((r.flags & kFilled) == 0) {
    Vec3 const here = perso->position;
    if (!placeOnNavGrid(slot, here, kind, -1)) {
      int const found = r.navLayer == 0xFF ? -1 : r.navLayer;
      Vec3 snapped = here;
      bool const hasSnap = nav.snapToGrid(found, snapped);
      bool placed = hasSnap && placeOnNavGrid(slot, snapped, kind, -1);
      if (!placed) {
        int const excluded = r.navLayer == 0xFF ? -1 : r.navLayer;
        placed = placeOnNavGrid(slot, hasSnap ? snapped : here, kind, excluded);
      }
      // Its cell is the snapped point's, on whichever layer: it stands there.
      if (placed && hasSnap) {
        perso->position[0] = snapped[0];
        perso->position[2] = snapped[2];
        persos.placeModel(slot, perso->position);
      }
      if (!placed) {
        // Out of the sequence again: a character without a cell could never be hit.
        perso->controlMode = 0;
        perso->shootingMarker = 0;
        return Failure{"character " + std::to_string(slot) + ": no walkable cell"};
      }
    }
    r.kind = kind;
    r.nodeMaskTable = kind == 13 ? 2 : 1;
    if (perso->animator) perso->animator->groupTable = nodeGroupsOf(r);
    occupyCell(*perso, r);
    // How far below its root the body reaches: the lowest point of its
    // touch spheres, measured when its model was loaded (0 without spheres).
    r.bodyHeight = perso->boundsMaxY;
    if (r.navLayer != 0xFF) r.floorY = layerFloor(r.navLayer) - r.bodyHeight;
    (void)readCombatStats(slot);
    r.target = playerSlot();
    r.attackCooldown = 0;
    persos.placeModel(slot, {perso->position[0], r.floorY, perso->position[2]});
    r.postX = perso->position[0];
    r.postZ = perso->position[2];
    r.state = 0;
    r.attackAnimationIds = {};
    size_t taken = 0;
    for (Animation const& a : cls->animations) {
      if (taken == r.attackAnimationIds.size()) break;
      if (a.kind == 12) r.attackAnimationIds[taken++] = static_cast<int32_t>(a.id);
    }
    if (kind == 10) {
      startAttackSequence(slot, *perso);
    } else if (kind == 13) {
      initializeShootAction(slot, *perso);
    } else if (Animation const* idle = pickAnimation(r, 11)) {
      playAiAnimation(*perso, r, idle, 0);
    }
  }
  selectWeapon(*perso, r, slot);
  perso->position[1] = persos.modelPosition(slot)[1];
  return true;
}

Result<bool> Shooter::ResetTagInventory() {
  int const slot = playerSlot();
  Perso* player = persos.perso(slot);
  if (slot < 0 || player == nullptr) return Failure{"ResetTagInventory: no player"};
  if (player->carriedObject >= 0 && player->carriedObject < kCarriedSlots) {
    sceneSlots.objectIds()[static_cast<size_t>(player->carriedObject)] = -1;
    (void)sceneObjects.detachFromCharacter(*player, true);  // the slot is freed above either way
  }
  for (Projectile& p : projectiles) p.active = false;
  persos.setModelHiddenUnlessPinned(slot, false);
  if (player->ctlFile != nullptr && player->control) player->control->startMoveGroup(player->ctlFile->startGroupIndex());
  releasePlayerController();
  if (updater.physics != nullptr) updater.physics->scale = 1.0f;
  CharacterHost* host = characterHost();
  if (host != nullptr) host->DispatchObjectTick();
  controlSuspended = true;
  if (host != nullptr) host->ApplyInputBindings(0);
  return false;
}

Result<bool> Shooter::ResetTagSpawn() {
  int const slot = playerSlot();
  Perso* player = persos.perso(slot);
  if (slot < 0 || player == nullptr) return Failure{"ResetTagSpawn: no player"};
  cycleWeapon = false;
  weaponChosen = player->carriedObject < 0 || player->carriedObject >= kCarriedSlots;
  if (!active) return Failure{"RestoreTagSpawnCamera: no player or no combat array"};
  player->controlMode = kSequenceShootingMode;
  CombatRecord& r = records[static_cast<size_t>(slot)];
  r.nodeMaskTable = 1;
  if (player->animator) player->animator->groupTable = kNodeGroups;
  LoadI2DBitmap(slot);
  if (auto failed = setPlayerCameraMode(*player, slot, 0.0f); !failed.empty()) return Failure{failed};
  restartPlayerControls(*player, slot);
  controlSuspended = false;
  return false;
}

void Shooter::leaveCellsOutOfScene() {
  for (int slot = 0; slot < kRecordCount; ++slot) {
    Perso const* perso = persos.perso(slot);
    if (perso != nullptr && perso->state != Perso::kPlaced) leaveCell(records[static_cast<size_t>(slot)]);
  }
}

void Shooter::stopShooting() {
  dropShootEffects();
  if (active) {
    // Every cell a record holds goes back, whoever holds it: an enemy still
    // in a passage gives back the end cell it took ahead, a player down in a
    // door leaves the door. A mark left behind would stay a wall to the next
    // sequence in the area, and its door would open or shut for nobody.
    leaveAllCells();
    int const player = playerSlot();
    for (int slot = 0; slot < kRecordCount; ++slot) {
      Perso* perso = persos.perso(slot);
      if (perso == nullptr || perso->state == Perso::kFree) continue;
      CombatRecord& r = records[static_cast<size_t>(slot)];
      if (slot == player) {
        GivenBack const given = giveBackControl(*perso, TakeKind::shooting);
        if (given.where == GivenBack::kOutermost || given.where == GivenBack::kNotHeld) perso->controlMode = 1;
      } else if (perso->controlMode == kSequenceShootingMode) {
        perso->controlMode = 0;
        r.flags &= ~uint32_t{kFilled};
        nav.releasePath(r.path);
        r.path = {};
        r.route = {};
      }
    }
  }
  active = false;
  // A boss's weak points end with its fight: the next area's tree may take
  // the entry their nodes were found in.
  dropBossNodes();
  if (int const player = playerSlot(); player >= 0) persos.setModelHiddenUnlessPinned(player, false);
  releasePlayerController();
}

}  // namespace zalvern::game
