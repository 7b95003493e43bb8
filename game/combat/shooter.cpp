// The Shooter's construction, its records' stats and the choice of weapons.

#include "game/combat/shooter.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"

namespace zalvern::game {

namespace {

// Keeps the combat records in step with the character stats and finds the weapon row that belongs
// to the object a character carries. readCombatStats fills a record from the stats, and later
// changes arrive through the callback the constructor installs in tags. A weapon change runs
// through spawnAttachedObject: nextWeaponObject picks a set and creates its object, the object is
// attached, and selectWeapon looks up its row. The choice lives between calls in weaponSet,
// weaponChosen and cycleWeapon. Callbacks into the inventory and the displays are optional and
// tested before use.
constexpr float kShotSpeed = 3.2f * 39.0f;

}  // namespace

// The last two columns are the type and the ammo index. weaponRow finds a row by position, so
// types 1 to 6 must stay in order with -2 last.
std::array<Shooter::Weapon, 7> const Shooter::kPlayerWeapons{{
    {10.0f, kShotSpeed, 5, 1, 0},
    {8.0f, kShotSpeed, 7, 2, 1},
    {2.0f, kShotSpeed, 5, 3, 2},
    {2.0f, kShotSpeed, 7, 4, 3},
    {20.0f, kShotSpeed, 13, 5, 4},
    {25.0f, kShotSpeed, 20, 6, 5},
    {5.0f, 104.0f, 6, -2, 0},
}};

// Same row order as the player's table. Only the first column and the speed of the last row
// differ.
std::array<Shooter::Weapon, 7> const Shooter::kOtherWeapons{{
    {15.0f, kShotSpeed, 5, 1, 0},
    {10.0f, kShotSpeed, 7, 2, 1},
    {4.0f, kShotSpeed, 5, 3, 2},
    {4.0f, kShotSpeed, 7, 4, 3},
    {20.0f, kShotSpeed, 13, 5, 4},
    {25.0f, kShotSpeed, 20, 6, 5},
    {10.0f, 31.2f, 6, -2, 0},
}};

std::array<int32_t, 43> const Shooter::kNodeGroups{1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,
                                                   0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0,
                                                   0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1};
std::array<int32_t, 23> const Shooter::kKind13NodeGroups{1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1,
                                                         1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1};

// Type 3 gives row 2 and type -2 gives row 6; any other value, 0 included, gives null. The rows
// are static, so a record may keep the pointer.
Shooter::Weapon const* Shooter::weaponRow(bool player, int type) {
  auto const& table = player ? kPlayerWeapons : kOtherWeapons;
  if (type >= 1 && type <= 6) return &table[static_cast<size_t>(type - 1)];
  if (type == -2) return &table[6];
  return nullptr;
}

// The words mix integers and raw float bits, so the floats are reinterpreted with bit_cast; a
// plain cast would convert the bit pattern as a number. The view is a copy and does not follow
// later changes to the effect.
Shooter::EffectView Shooter::viewOf(ShootEffect const& effect) {
  auto const f = [&](size_t i) { return std::bit_cast<float>(effect.words[i]); };
  EffectView view;
  view.key = static_cast<int32_t>(effect.words[0]);
  for (size_t i = 0; i < 3; ++i) view.sprites[i] = static_cast<int32_t>(effect.words[1 + i]);
  view.growthRates = {f(4), f(5), f(6)};
  view.growthTime = f(7);
  view.delay = f(kEffectDelayWord);
  return view;
}

Shooter::Shooter(PersoSystem& persoSystem, CharacterUpdater& characterUpdater, TagCharacters& characters,
                 SceneSlots& slots, NavMap& navMap, PasserSystem& passerSystem, SceneObjects& objects)
    : persos(persoSystem),
      updater(characterUpdater),
      tags(characters),
      sceneSlots(slots),
      nav(navMap),
      passers(passerSystem),
      sceneObjects(objects) {
  // The lambda holds this, so the Shooter has to outlive any stat change that tags reports.
  tags.statChanged = [this](int slot, int stat, unsigned value) { onStatChanged(slot, stat, value); };
}

Shooter::~Shooter() = default;

void Shooter::PlayerHost::setCameraTarget(math::Vec3 const& target) {
  if (CharacterHost* host = shooter_->characterHost()) host->setCameraTarget(target);
}

void Shooter::PlayerHost::placeCharacter(Perso& player, math::Vec3 const& motion) {
  shooter_->persos.translateModel(shooter_->persos.slotOf(player), motion);
}

CharacterHost* Shooter::characterHost() const { return updater.globals.host; }

void Shooter::addZone(int kind, int slot) {
  if (CharacterHost* host = characterHost()) host->AddZoneToScene(kind, slot);
}

void Shooter::setHudEvent(uint8_t event) {
  // Event 2 replaces whatever is pending, while others are taken only when nothing is. With 1
  // pending, 3 is dropped but 2 gets through.
  if (event == 2 || hudEvent == 0) hudEvent = event;
}

void Shooter::addMessage(std::string text) { messages.report(text); }

int Shooter::playerSlot() const { return persos.controlledSlot(); }

void Shooter::setCombatFlagOnAll(bool on) {
  for (CombatRecord& r : records) {
    if (on) r.flags |= kCombatFlag;
    else r.flags &= ~uint32_t{kCombatFlag};
  }
}

void Shooter::clearCombatFlagIfDefault() {
  // Damage, an explosion or an alert ends the scripted truce: the characters
  // that enter the sequence afterwards fight as well.
  if (!combatFlagDefault || !active) return;
  setCombatFlagOnAll(false);
  // Also makes later calls return at the guard, and readCombatStats starts new records without the
  // extra flag from here on.
  combatFlagDefault = false;
}

// A failed read is reported and answers 0, so callers cannot tell it from a true 0; an ammunition
// count that fails to read counts as empty.
int Shooter::stat(int slot, int statNumber, int index) {
  auto value = tags.GetCharacterStat(slot, statNumber, index);
  if (value.ok()) return value.value();
  addMessage("Shooter: stat " + std::to_string(statNumber) + " of character " + std::to_string(slot) + ": " +
             value.error());
  return 0;
}

int Shooter::setStat(int slot, int statNumber, unsigned value, char const* context) {
  auto written = tags.SetCharacterStat(slot, statNumber, value);
  if (!written.ok() && context != nullptr) addMessage(std::string(context) + written.error());
  return written.ok() ? 1 : 0;
}

// Stops at the first stat that cannot be read and adds no message. Fields written before that keep
// their new values, so a false answer can leave the record half filled.
bool Shooter::readCombatStats(int slot) {
  CombatRecord* r = record(slot);
  if (r == nullptr) return false;
  auto read = [&](int number, int& out) {
    auto value = tags.GetCharacterStat(slot, number, 0);
    if (!value.ok()) return false;
    out = value.value();
    return true;
  };
  int v = 0;
  if (!read(1, v)) return false;
  // A stat of 0 starts the record with 10 health.
  r->health = v == 0 ? 10 : v;
  if (!read(26, v)) return false;
  r->sightRange = static_cast<float>(v * 39);
  if (!read(27, v)) return false;
  r->fireRange = static_cast<float>(v * 39);
  if (!read(30, v)) return false;
  r->loseRange = static_cast<float>(v * 39);
  if (!read(29, v)) return false;
  // The stat is in degrees: 60 is stored as 0.5, and a wider angle gives a smaller value.
  r->viewCosine = static_cast<float>(std::cos(static_cast<double>(v) * 0.017453292519943295));
  // Assigned whole, which drops flags from earlier use; the bits of stat 37 must therefore be
  // added afterwards.
  r->flags = combatFlagDefault ? 0x8040u : 0x40u;
  r->shotCount = 0;
  if (!read(37, v)) return false;
  unsigned const bits = static_cast<unsigned>(v);
  if (bits & 0x10) r->flags |= kStat37Bit10;
  if (bits & 0x4) r->flags |= kStat37Bit4;
  if (bits & 0x8) r->flags |= kStat37Bit8;
  if (bits & 0x2) r->flags |= kStat37Bit2;
  if (bits & 0x20) r->flags |= kStat37Bit20;
  return true;
}

// An inactive mode or empty hands return before the record is touched, so it keeps its former
// weapon. Past that point the weapon is cleared first, and a failed lookup leaves it null.
Shooter::Weapon const* Shooter::selectWeapon(Perso& perso, CombatRecord& rec, int slot) {
  if (!active || perso.carriedObject < 0) return nullptr;
  rec.weapon = nullptr;
  int const carried = perso.carriedObject;
  auto const& ids = sceneSlots.objectIds();
  int const id = carried < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(carried)] : -1;
  int type = 0;
  std::string name;
  if (objectType) {
    std::optional<int> found = objectType(id);
    if (!found) {
      addMessage("Shooter: weapon object " + std::to_string(id) + " missing from IAM\\OBJECT");
      return nullptr;
    }
    type = *found;
    if (objectFileName) name = objectFileName(id);
  } else {
    formats::SceneObjectDefinition const* definition = sceneObjects.findDefinition(static_cast<int16_t>(id));
    if (definition == nullptr) {
      addMessage("Shooter: weapon object " + std::to_string(id) + " has no definition");
      return nullptr;
    }
    type = definition->values[1];  // the value after the object id
    name = definition->modelName;
  }
  if (type == 1) {
    std::string path = "MESHES\\OBJETS\\" + name + ".3DO";
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The path is built only for this test. Its last four characters are the extension, so the
    // letter tested is the seventh from the end of the name: B123456 turns type 1 into -2.
    // Upper-casing makes the case of the name irrelevant.
    if (path.size() >= 11 && path[path.size() - 11] == 'B') type = -2;
  }
  bool const isPlayer = slot == playerSlot() && slot >= 0;
  rec.weapon = weaponRow(isPlayer, type);
  if (isPlayer && showAmmo) {
    // The ammo index counts from 1 and 0 means no ammunition: type 3 has index 2 and shows entry 1
    // of stat 35. The display gets -1 for a weapon without a count.
    if (rec.weapon != nullptr && rec.weapon->ammoIndex != 0) showAmmo(stat(slot, 35, rec.weapon->ammoIndex - 1));
    else showAmmo(-1);
  }
  return rec.weapon;
}

// Returns the new object's index, or -1 when none was created. With cycleWeapon false the search
// is skipped and the current set's object is created again, provided weaponChosen still holds from
// before.
int Shooter::nextWeaponObject(Perso& perso) {
  int current = weaponSet != -1 && weaponObjectId ? weaponObjectId(weaponSet) : -1;
  int carried = perso.carriedObject >= 0 && perso.carriedObject < 48 ? perso.carriedObject : -1;
  int const slot = persos.slotOf(perso);
  if (cycleWeapon) {
    // Without a starting set (-1), one turn over the sets bounds the search.
    int const start = weaponSet;
    int set = weaponSet;
    bool taken = false;
    for (int turn = 0; turn < 10 && !taken; ++turn) {
      // Sets run from 5 to 14 and wrap. From 7 the search tries 8 to 14, then 5 and 6, and stops
      // on reaching 7 again; from -1 it enters at 5 and the ten turns cover each set once.
      set = set < 5 || set >= 14 ? 5 : set + 1;
      if (set == start) break;
      int const id = weaponObjectId ? weaponObjectId(set) : -1;
      bool const held = inventoryIndexOf && inventoryIndexOf(id) != -1;
      // Sets 5 to 9 also need ammunition, entry set - 5 of stat 35; sets 10 to 14 only have to be
      // in the inventory.
      if (held && (set > 9 || stat(slot, 35, set - 5) > 0)) {
        weaponSet = set;
        current = id;
        weaponChosen = true;
        taken = true;
      }
    }
    if (!taken) {
      // Skips the exchange below, so the object in hand stays and weaponSet is unchanged.
      weaponChosen = false;
      carried = -1;
    }
  }
  int answer = -1;
  if (weaponChosen) {
    if (carried >= 0) {
      sceneSlots.objectIds()[static_cast<size_t>(carried)] = -1;
      (void)sceneObjects.detachFromCharacter(perso, true);  // the slot is freed above either way
    }
    if (objectFileName) {
      answer = sceneObjects.addObjectToEntry(static_cast<int16_t>(current), objectFileName(current) + ".3DO",
                                             perso.sceneEntry);
    }
  }
  // A request to keep the set holds for one call only.
  cycleWeapon = true;
  return answer;
}

void Shooter::spawnAttachedObject(Perso& perso) {
  int const object = nextWeaponObject(perso);
  if (object == -1) return;
  // Attaching comes before selectWeapon, which works from the object the character carries.
  sceneObjects.attachToCharacter(perso, object);
  int const slot = persos.slotOf(perso);
  if (CombatRecord* r = record(slot)) selectWeapon(perso, *r, slot);
  if (slot == playerSlot() && weaponPanelChanged) weaponPanelChanged();
}

void Shooter::onStatChanged(int slot, int statNumber, unsigned value) {
  if (!active) return;
  CombatRecord* r = record(slot);
  if (r == nullptr) return;
  if (statNumber == 1) {
    // Stored as it comes, so 0 stays 0 here, unlike in readCombatStats.
    r->health = static_cast<int32_t>(value);
    if (slot == playerSlot() && showHealth) showHealth(static_cast<int>(value));
  } else if (statNumber == 35) {
    // The value packs the entry in the upper half and the count in the lower: 0x2001E is entry 2
    // with 30 left.
    int const index = static_cast<int>(value >> 16);
    int const count = static_cast<int>(value & 0xFFFF);
    if (r->weapon != nullptr && r->weapon->type > 5 && r->weapon->type == index + 2 && showAmmo) showAmmo(count);
  }
}

}  // namespace zalvern::game
