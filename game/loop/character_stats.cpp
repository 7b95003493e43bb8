// The statistics, texts and object contents of a character, kept in its
// 276-byte row.

#include <algorithm>
#include <utility>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_tag_characters.h"
#include "game/scenario/scene_slot_services.h"

namespace zalvern::game {

namespace {

std::string number(long long value) { return std::to_string(value); }

// Offsets of the computed statistics and the weapon tables.
constexpr std::size_t kKeys = 226;
// Both value tables run parallel to the four 16-bit keys at 226: the key at 228 belongs to the
// values at 236 and 244.
constexpr std::size_t kValues21 = 234;
constexpr std::size_t kValues22 = 242;
constexpr std::size_t kStat36 = 252;
constexpr std::size_t kAmmunition = 260;
// Each table holds four 16-bit entries, so they lie 8 bytes apart and the last ends at 226, where
// the keys begin.
constexpr std::size_t kWeaponTables[3] = {202, 210, 218};
// Entries of the statistics with several: four weapons, five kinds of
// ammunition (the row's later fields follow them).
constexpr int kWeapons = 4;
constexpr int kAmmunitionKinds = 5;
constexpr int kStatWithTypeLimit = 200;

// Low byte first, then read as signed: bytes FF FF give -1. The index is not checked here, so
// callers test fits() beforehand.
int16_t s16At(std::span<uint8_t const> row, std::size_t offset) {
  return static_cast<int16_t>(row[offset] | (row[offset + 1] << 8));
}
uint16_t u16At(std::span<uint8_t const> row, std::size_t offset) {
  return static_cast<uint16_t>(row[offset] | (row[offset + 1] << 8));
}
// Bits above the low 16 are dropped. SetCharacterStat relies on this for ammunition, whose value
// carries the kind in its upper half.
void put16(std::span<uint8_t> row, std::size_t offset, unsigned value) {
  row[offset] = static_cast<uint8_t>(value & 0xFF);
  row[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
bool fits(std::span<uint8_t const> row, std::size_t offset, std::size_t size) { return offset + size <= row.size(); }

// The number of entries a computed statistic has; 0 for the others.
int entriesOf(int stat) {
  switch (stat) {
    case 34:
    case 36: return kWeapons;
    case 35: return kAmmunitionKinds;
    default: return 0;
  }
}

// The statistics a write limits to 200.
bool limitedTo200(int stat) {
  return stat == 1 || stat == 2 || stat == 3 || (stat >= 16 && stat <= 20);
}

}  // namespace

// An entry is the statistic, its byte offset and its storage: 0 signed 16 bits, 1 unsigned 16
// bits, 2 a 32-bit value in two halves. Unsigned storage lets statistic 4 read back 40000, which
// type 0 would turn into -25536.
std::array<GameTagCharacters::StatField, 24> const GameTagCharacters::CharacterStatTable{{
    {1, 170, 0},  {2, 156, 0},  {3, 158, 0},  {4, 172, 1},  {5, 174, 0},  {7, 176, 2},
    {8, 154, 0},  {16, 160, 0}, {17, 162, 0}, {18, 164, 0}, {19, 166, 0}, {20, 168, 0},
    {23, 200, 0}, {24, 198, 0}, {25, 192, 0}, {26, 180, 0}, {27, 186, 0}, {28, 184, 0},
    {29, 182, 0}, {30, 188, 0}, {31, 190, 0}, {32, 196, 0}, {33, 194, 0}, {37, 250, 0},
}};

// The result is a view into the row, so writes through it change the character itself. Callers
// must expect an empty span.
std::span<uint8_t> GameTagCharacters::rowOfSlot(int slot) {
  // A slot outside the pool, -1 among them, stands for the active character.
  int id = -1;
  if (slot >= 0 && slot < PersoSystem::kSlotCount) {
    id = slots_.characterIdOfSlot(slot);
    // A free slot has no row: it must not reach the active character's.
    if (id == -1) return {};
  }
  return persos_.editableCharacterRow(id);
}

Perso* GameTagCharacters::controlledPerso() { return persos_.controlled(); }

// The constant view of the state selects the read-only record access. A record too short for the
// field counts as health 0.
int16_t GameTagCharacters::activeHealth() const {
  std::span<uint8_t const> const row = std::as_const(state_).activeCharacterRecord();
  return fits(row, kHealthOffset, 2) ? s16At(row, kHealthOffset) : 0;
}

// Looks in the table of plain fields first, then the keyed pair 21 and 22, then the statistics
// with several entries. The index plays no part for plain fields.
Result<int> GameTagCharacters::GetCharacterStat(int slot, int stat, int index) {
  std::span<uint8_t const> const row = rowOfSlot(slot);
  if (row.empty()) return noRecord(slot);
  for (StatField const& field : CharacterStatTable) {
    if (field.stat != stat) continue;
    std::size_t const size = field.type == 2 ? 4 : 2;
    if (!fits(row, field.offset, size)) return noRecord(slot);
    switch (field.type) {
      case 1: return static_cast<int>(u16At(row, field.offset));
      // The low half comes first: 0x5678 at 176 and 0x1234 at 178 give 0x12345678.
      case 2: return static_cast<int>(u16At(row, field.offset) | (u16At(row, field.offset + 2) << 16));
      default: return static_cast<int>(s16At(row, field.offset));
    }
  }
  // Here the index is a key to search for, not a position. The first matching key wins, and its
  // position selects the value; without a match the answer is a fixed 2 or 1 rather than a
  // failure.
  if (stat == 21 || stat == 22) {
    // The 24 bytes span the keys and both value tables, 226 up to 250, so the loop needs no
    // further check.
    if (!fits(row, kKeys, 24)) return noRecord(slot);
    for (std::size_t k = 0; k < 4; ++k) {
      if (s16At(row, kKeys + 2 * k) == index) return static_cast<int>(s16At(row, (stat == 21 ? kValues21 : kValues22) + 2 * k));
    }
    return stat == 21 ? 2 : 1;
  }
  if (int const entries = entriesOf(stat); entries > 0) {
    auto const i = static_cast<std::size_t>(index);
    // The ammunition table lies furthest into the row, so an entry that fits there also fits in
    // the weapon tables and in statistic 36. The sign test comes first because a negative index
    // would be a huge offset.
    if (index < 0 || index >= entries || !fits(row, kAmmunition + 2 * i, 2)) {
      return Failure{"GetCharacterStat: index " + number(index) + " past the record"};
    }
    // Two weapon tables are packed into one answer, the middle one in the upper half: 3 and 10
    // give 3 x 65536 + 10 = 196618.
    if (stat == 34) return static_cast<int>((static_cast<uint32_t>(u16At(row, kWeaponTables[1] + 2 * i)) << 16) |
                                            u16At(row, kWeaponTables[2] + 2 * i));
    if (stat == 35) return static_cast<int>(s16At(row, kAmmunition + 2 * i));
    return static_cast<int>(s16At(row, kStat36 + 2 * i));
  }
  return Failure{"GetCharacterStat: stat " + number(stat) + " is a pointer or does not exist"};
}

// Stores the value in the row, then tells the listeners. A statistic outside both branches below
// is not stored, but is still announced and answered with true.
Result<bool> GameTagCharacters::SetCharacterStat(int slot, int stat, unsigned value) {
  auto refuse = [&] {
    return Failure{"SetCharacterStat: stat " + number(stat) + " of slot " + number(slot) +
                   ": no record or index past the record"};
  };
  std::span<uint8_t> const row = rowOfSlot(slot);
  if (limitedTo200(stat) || stat == 4 || stat == 5) {
    // Statistic 4 is capped at its unsigned 16-bit range and the limited ones at 200, so 250 is
    // stored as 200. Statistic 5 has no cap, and its low 16 bits are stored.
    if (stat == 4) value = std::min(value, 0xFFFFu);
    else if (stat != 5) value = std::min(value, static_cast<unsigned>(kStatWithTypeLimit));
    // The result is used without a test for the end of the table, so a statistic admitted by the
    // condition above must have an entry in CharacterStatTable.
    auto const* field = std::find_if(CharacterStatTable.begin(), CharacterStatTable.end(),
                                     [stat](StatField const& f) { return f.stat == stat; });
    if (!fits(row, field->offset, 2)) return refuse();
    put16(row, field->offset, value);
  } else if (stat == 35) {
    // The upper half names the kind of ammunition and the lower half the amount: 0x0002001E writes
    // 30 for kind 2, at offset 264.
    unsigned const i = value >> 16;
    if (i >= static_cast<unsigned>(kAmmunitionKinds) || !fits(row, kAmmunition + 2 * i, 2)) return refuse();
    put16(row, kAmmunition + 2 * i, value);
  }
  // The listener gets the value after any limit; for statistic 35 it still includes the kind in
  // the upper half.
  if (statChanged) statChanged(slot, stat, value);
  Perso const* controlled = controlledPerso();
  CharacterHost* host = updater_.globals.host;
  // The gauges follow the controlled character alone, and statistics 1, 4 and 5 are left out. This
  // runs after the write, so the health passed along is read from the updated record.
  if (stat != 1 && controlled != nullptr && slot == persos_.controlledSlot() &&
      controlled->controlMode != Perso::kModeNoHudStats && stat != 4 && stat != 5 && host != nullptr) {
    host->UpdateHudGaugesOnStatChange(stat, static_cast<int>(value), activeHealth());
  }
  return true;
}

// Reads one weapon's entry from the three tables in their order: weapon 1 takes offsets 204, 212
// and 220. Checking the last table covers the two before it.
Result<std::array<int16_t, 3>> GameTagCharacters::getWeaponStats(int slot, int weapon) {
  std::span<uint8_t const> const row = rowOfSlot(slot);
  if (row.empty()) return noRecord(slot);
  auto const n = static_cast<std::size_t>(weapon);
  if (weapon < 0 || weapon >= kWeapons || !fits(row, kWeaponTables[2] + 2 * n, 2)) {
    return Failure{"GetCharacterStat: index " + number(weapon) + " past the record"};
  }
  return std::array<int16_t, 3>{s16At(row, kWeaponTables[0] + 2 * n), s16At(row, kWeaponTables[1] + 2 * n),
                                s16At(row, kWeaponTables[2] + 2 * n)};
}

// Fields 14 and 15 come from the state for the active character, whatever the slot; the others are
// zero-terminated texts inside the slot's row. An unknown field or a missing row gives an empty
// text.
std::string GameTagCharacters::characterText(int slot, int field) {
  auto upToNul = [](std::span<uint8_t const> bytes) {
    auto const end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
  };
  if (field == 14) return upToNul(state_.activeCharacterSecondText());
  if (field == 15) return upToNul(state_.activeCharacterFirstText());
  std::size_t offset = 0;
  switch (field) {
    case 0: offset = 108; break;
    case 6: offset = 8; break;
    case 9: offset = 128; break;
    case 10: offset = 136; break;
    case 11: offset = 40; break;
    case 12: offset = 116; break;
    case 13: offset = 124; break;
    default: return {};
  }
  std::span<uint8_t const> const row = rowOfSlot(slot);
  // This also catches the empty row, and it must precede subspan, which is undefined for an offset
  // past the end.
  if (offset >= row.size()) return {};
  return upToNul(row.subspan(offset));
}

// Flag 0x20 selects the statistic by object type and adds weaponAmount; without it the object kind
// selects and amount is added. Types and kinds outside the known ranges change nothing.
void GameTagCharacters::applyObjectToCharacter(int slot, int objectFlags, int16_t objectType, int16_t objectKind,
                                               int16_t amount, int16_t weaponAmount) {
  int stat = 0;
  int index = 0;
  int16_t added = amount;
  if ((objectFlags & 0x20) != 0) {
    added = weaponAmount;
    // Types 2 to 6 and 7 to 11 feed the same five kinds of ammunition: types 4 and 9 both raise
    // kind 2.
    if (objectType >= 2 && objectType <= 6) {
      stat = 35;
      index = objectType - 2;
    } else if (objectType >= 7 && objectType <= 11) {
      stat = 35;
      index = objectType - 7;
    } else if (objectType == 12) {
      stat = 4;
    } else if (objectType == 13) {
      stat = 5;
    } else {
      return;
    }
  } else {
    // Kinds start at 1, so entry 0 is just a filler that the range check keeps out of use. Kind 6,
    // for example, raises statistic 1.
    static constexpr std::array<int, 9> kStatOfKind{0, 2, 3, 16, 17, 18, 1, 19, 20};
    if (objectKind < 1 || objectKind > 8) return;
    stat = kStatOfKind[static_cast<std::size_t>(objectKind)];
  }
  auto const current = GetCharacterStat(slot, stat, index);
  if (!current.ok()) return;  // no row: the object adds nothing
  // The amount is sign-extended before the unsigned addition, so an amount of -10 turns 50 into
  // 40.
  uint32_t const raised = static_cast<uint32_t>(current.value()) + static_cast<uint32_t>(static_cast<int32_t>(added));
  // Without this limit a large sum would spill into the upper half, where the next call puts the
  // ammunition kind.
  uint32_t const limited = std::min<uint32_t>(raised, 0xFFFF);
  // A refused write leaves the statistic as it was; the object is taken anyway.
  (void)SetCharacterStat(slot, stat, (static_cast<uint32_t>(index) << 16) | limited);
}

// Here -1 means the controlled character; another id is looked up among the placements of the
// current scene slot. No value means that the character is not placed there.
std::optional<int> GameTagCharacters::placedSlot(int characterId) {
  if (characterId == -1) return persos_.controlledSlot();
  formats::CharacterPlacement const* placement = slots_.findCharacterPlacement(slots_.currentSlot(), characterId);
  if (placement == nullptr) return std::nullopt;
  return placement->slot;
}

// Reads with index 0, so a statistic with several entries yields its first, and 21 or 22 the value
// for key 0. The variable is written only after a successful read.
Result<bool> GameTagCharacters::ReadTagCharacterStatIntoVar(int characterId, int stat, int variable) {
  std::optional<int> const slot = placedSlot(characterId);
  if (!slot) {
    return Failure{"ReadTagCharacterStatIntoVar: character " + number(characterId) + " not in the active scene entries"};
  }
  auto const value = GetCharacterStat(*slot, stat, 0);
  if (!value.ok()) return failureOf(value);
  if (!state_.setVariable(variable, value.value())) {
    return Failure{"ReadTagCharacterStatIntoVar: variable " + number(variable) + " out of the state"};
  }
  return true;
}

// The variable is read first, so a bad variable number leaves both character and gauges untouched.
Result<bool> GameTagCharacters::AssignTagCharacterStatFromVar(int characterId, int stat, int variable) {
  auto const value = state_.variable(variable);
  if (!value.ok()) return failureOf(value);
  std::optional<int> slot;
  if (characterId == -1) {
    Perso const* controlled = controlledPerso();
    CharacterHost* host = updater_.globals.host;
    // The gauges get the variable's raw value before the write, including for statistic 1, which
    // SetCharacterStat leaves out of its own gauge update.
    if (controlled != nullptr && controlled->controlMode != Perso::kModeNoHudStats && stat != 4 && stat != 5 &&
        host != nullptr) {
      host->UpdateHudGaugesOnStatChange(stat, value.value(), activeHealth());
    }
    slot = persos_.controlledSlot();
  } else {
    slot = placedSlot(characterId);
    if (!slot) {
      return Failure{"AssignTagCharacterStatFromVar: character " + number(characterId) +
                     " not in the active scene entries"};
    }
  }
  // The cast keeps the bits, so for statistic 35 the variable must hold the kind in its upper
  // half; a kind above 4 is refused.
  return SetCharacterStat(*slot, stat, static_cast<unsigned>(value.value()));
}

}  // namespace zalvern::game
