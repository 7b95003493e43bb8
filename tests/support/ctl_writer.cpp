/*
 * Serialises a control file section by section. The moves of all groups are flattened into one
 * list, and each per-move section walks that list in the same order, because the optional blocks
 * carry no move id and can only be matched by order and by the move's flags. Profiles follow the
 * same pattern: records first, then their items, then the items' actions. Voices and animation
 * banks close the file. The two setters at the end fill a move's raw words from named fields
 * before it is written.
 */
#include "tests/support/ctl_writer.h"

#include <bit>
#include <set>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {
namespace {

uint32_t count(size_t n) { return static_cast<uint32_t>(n); }

// Either bit of 0x8002 leaves the move without a name record, and therefore without a bank of its
// own.
bool named(CtlMoveSpec const& move) { return (move.flags & 0x8002) == 0; }

// Gives the key under which banks are shared. The name is cut at its first NUL or at 12 bytes, the
// width of the written field, so names differing only after that count as equal; without a NUL,
// find() yields npos and the minimum picks 12.
std::string upperAscii(std::string name) {
  name = name.substr(0, std::min<size_t>(12, name.find('\0')));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace

// The header takes 88 bytes, each group row 32 and each move record 88. One group with two moves
// gives 88 + 32 + 176 = 296. Changing a record's layout in writeCtlFile means changing these sizes
// too.
size_t ctlNamesOffset(CtlSpec const& spec) {
  size_t moves = 0;
  for (auto const& group : spec.groups) moves += group.moves.size();
  return 88 + 32 * spec.groups.size() + 88 * moves;
}

std::vector<uint8_t> writeCtlFile(CtlSpec const& spec) {
  // These point into `spec`, which outlives the call's use of them.
  std::vector<CtlMoveSpec const*> moves;
  for (auto const& group : spec.groups) {
    for (auto const& move : group.moves) moves.push_back(&move);
  }

  ByteWriter out;
  out.bytes(std::string_view("CE70")).u32(spec.headerWord).u32(0).u32(count(spec.groups.size()));
  // 16 bytes are written so far, so this padding puts the profile count at offset 76 and ends the
  // header at 88.
  out.zeros(76 - 16).u32(count(spec.profiles.size())).zeros(8);
  for (auto const& group : spec.groups) {
    out.u32(group.id).u32(count(group.moves.size())).u32(group.flags).zeros(8).fixedString(group.name, 12);
  }
  for (auto const* move : moves) {
    int16_t first = move->shorts[0];
    // The bit announces a voice section for this move. It is set on a copy, so the spec stays
    // unchanged.
    if (!move->voices.empty()) first = static_cast<int16_t>(first | 0x8);
    out.u32(move->id).u32(move->word1).u32(move->flags);
    for (uint32_t w : move->words3to6) out.u32(w);
    out.u32(move->kindWord).i16(move->kind).u16(move->guardBits).zeros(4).u32(move->linkId).zeros(32).i16(first);
    for (size_t s = 1; s < 5; ++s) out.i16(move->shorts[s]);
    // Each count is one byte, so a list can describe at most 255 ids. The parent count comes first
    // here, although the child ids precede the parent ids below.
    out.u8(static_cast<uint8_t>(move->parentIds.size())).u8(static_cast<uint8_t>(move->childIds.size()));
  }
  for (auto const* move : moves) {
    if (named(*move)) out.fixedString(move->name, 12);
  }
  for (auto const* move : moves) {
    for (uint32_t id : move->childIds) out.u32(id);
  }
  for (auto const* move : moves) {
    for (uint32_t id : move->parentIds) out.u32(id);
  }
  for (auto const* move : moves) {
    // Either bit of the mask is enough. Five floats and four zero bytes make a 24-byte block; the
    // second block below has no such padding.
    if (move->flags & 0x140) {
      for (float v : move->rotationBlock) out.f32(v);
      out.zeros(4);
    }
  }
  for (auto const* move : moves) {
    if (move->flags & 0x280) {
      for (float v : move->secondBlock) out.f32(v);
    }
  }
  for (auto const* move : moves) {
    if (move->flags & 0x10) out.fixedString(move->secondName, 12);
  }
  for (auto const* move : moves) {
    if (move->flags & 0x2000000) {
      for (uint32_t v : move->parameterBlock) out.u32(v);
    }
  }
  for (auto const& profile : spec.profiles) {
    out.u32(profile.id);
    for (int16_t v : profile.values) out.i16(v);
    // Each slot takes 12 bytes, so a profile record is 4 + 8 + 12 * 12 = 156 bytes. The items
    // themselves follow after the last profile record.
    for (size_t s = 0; s < 12; ++s) out.u32(profile.slotValues[s]).u32(count(profile.slotItems[s].size())).zeros(4);
  }
  for (auto const& profile : spec.profiles) {
    for (auto const& items : profile.slotItems) {
      for (auto const& item : items) {
        out.u32(item.firstValue).u32(count(item.actions.size())).zeros(4).u32(item.lastValue);
      }
    }
  }
  for (auto const& profile : spec.profiles) {
    for (auto const& items : profile.slotItems) {
      for (auto const& item : items) {
        for (uint32_t action : item.actions) out.u32(action);
      }
    }
  }
  for (auto const* move : moves) {
    // A move whose own first short has bit 3 set gets a section even without voices, with a count
    // of 0.
    if (((move->shorts[0] & 0x8) == 0) && move->voices.empty()) continue;
    out.u32(count(move->voices.size())).zeros(4);
    for (auto const& voice : move->voices) {
      out.bytes(voice.head).u32(voice.value).i16(voice.shorts[0]).i16(voice.shorts[1]);
      out.u8(voice.bytes[0]).u8(voice.bytes[1]).zeros(2).u32(voice.last);
    }
  }
  std::set<std::string> written;
  for (auto const* move : moves) {
    // The name test runs first, so an unnamed move does not claim a key. insert() reports false
    // for a key seen before, which leaves the bank to the first move using it.
    if (!named(*move) || !written.insert(upperAscii(move->name)).second) continue;
    // The default bank is 8 bytes long: a frame count of 1 and a track count of 0.
    if (move->bank.empty()) out.u32(8).u32(1).u32(0);
    else out.u32(count(move->bank.size())).bytes(move->bank);
  }
  return std::move(out).take();
}

// Floats are stored as their bit patterns, not converted to integers. Word 2 is left alone because
// it holds the flags. The shorts are replaced as a whole, including any bits set earlier.
void setMoveFields(CtlMoveSpec& move, CtlMoveFields const& fields) {
  move.word1 = fields.inputCondition;
  move.words3to6 = {static_cast<uint32_t>(fields.moveParameter), std::bit_cast<uint32_t>(fields.windowStart),
                    std::bit_cast<uint32_t>(fields.windowEnd), std::bit_cast<uint32_t>(fields.linkFrame)};
  move.shorts = {static_cast<int16_t>(fields.orderAndStep), static_cast<int16_t>(fields.blendFrames),
                 static_cast<int16_t>(fields.linkFrameOffset), static_cast<int16_t>(fields.comboPolls),
                 static_cast<int16_t>(fields.level)};
}

void setAttackFields(CtlMoveSpec& move, CtlAttackFields const& fields) {
  // The flag is added to those already set; without it writeCtlFile would leave the block out.
  move.flags |= 0x2000000;
  move.parameterBlock = {fields.attackType,
                         static_cast<uint32_t>(fields.damage),
                         static_cast<uint32_t>(fields.strikeMask),
                         std::bit_cast<uint32_t>(fields.windowStart),
                         std::bit_cast<uint32_t>(fields.windowEnd),
                         static_cast<uint32_t>(fields.reaction1),
                         static_cast<uint32_t>(fields.reaction2),
                         std::bit_cast<uint32_t>(fields.throwOffset[0]),
                         std::bit_cast<uint32_t>(fields.throwOffset[1]),
                         std::bit_cast<uint32_t>(fields.throwOffset[2])};
}

}  // namespace zalvern::testing
