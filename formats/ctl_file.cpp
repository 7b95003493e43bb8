#include "formats/ctl_file.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "formats/first_index.h"
#include "formats/game_text.h"
#include "formats/table_reader.h"

namespace zalvern::formats {
namespace {

constexpr uint64_t kCtlHeaderSize = 88;
constexpr uint64_t kGroupSize = 32;
constexpr uint64_t kMoveSize = 88;
constexpr uint64_t kNameSize = 12;
constexpr uint64_t kProfileSize = 156;
constexpr uint64_t kItemSize = 16;
constexpr uint64_t kVoiceSize = 32;

constexpr uint32_t kNoNameMask = 0x8002;
constexpr uint32_t kRotationMask = 0x140;
constexpr uint32_t kSecondBlockMask = 0x280;
constexpr uint32_t kSecondNameMask = 0x10;
constexpr uint32_t kParameterMask = 0x2000000;
constexpr uint32_t kStartMoveFlag = 0x20;

Failure truncated(char const* section) {
  return Failure{std::string("CTL: truncated section: ") + section};
}

bool hasName(CtlFile::Move const& move) { return (move.flags & kNoNameMask) == 0; }

// The bank key of a move name: its raw bytes with ASCII letters upper-cased,
// so that names differing in any other byte never share a bank.
std::string bankKey(uint8_t const* field) {
  std::string key = rawField(field, kNameSize);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// A move while the file is read: where it lives and its raw references (its
// parent and child ids lie in the reader's one list of ids).
struct PendingMove {
  CtlFile::Move* move;
  size_t group;
  uint32_t parentsAt = 0;
  uint32_t childrenAt = 0;
  uint32_t linkId;
  std::string bankKey;
};

class CtlReader {
 public:
  explicit CtlReader(Bytes file) : file_(file), cursor_(file) {}

  Result<CtlFile> read() {
    uint8_t const* header = file_.data();
    out_.headerWord = loadU32(header + 4);
    uint32_t const groupCount = loadU32(header + 12);
    uint32_t const profileCount = loadU32(header + 76);
    auto groups = tableAt(file_, kCtlHeaderSize, groupCount, kGroupSize, "CTL: truncated group table");
    if (!groups.ok()) return failureOf(groups);
    if (auto s = readGroups(groups.value()); !s.ok()) return failureOf(s);
    if (auto s = readNames(); !s.ok()) return failureOf(s);
    if (auto s = readMoveIds(true); !s.ok()) return failureOf(s);
    if (auto s = readMoveIds(false); !s.ok()) return failureOf(s);
    if (auto s = readMoveBlocks(); !s.ok()) return failureOf(s);
    if (auto s = readProfiles(profileCount); !s.ok()) return failureOf(s);
    if (auto s = readVoices(); !s.ok()) return failureOf(s);
    if (auto s = readBanks(); !s.ok()) return failureOf(s);
    if (auto s = resolveLinks(); !s.ok()) return failureOf(s);
    out_.dataEnd = cursor_.position();
    return std::move(out_);
  }

 private:
  using Status = Result<bool>;

  Status readGroups(TableRows const& groups) {
    out_.groups.resize(groups.count());
    cursor_.seek(static_cast<size_t>(kCtlHeaderSize + kGroupSize * groups.count()));
    for (uint32_t g = 0; g < groups.count(); ++g) {
      uint8_t const* record = groups.row(g);
      CtlFile::Group& group = out_.groups[g];
      group.id = loadU32(record);
      uint32_t const moveCount = loadU32(record + 4);
      group.flags = loadU32(record + 8);
      group.name = gameTextToUtf8(record + 20, kNameSize);
      size_t const movesAt = cursor_.position();
      auto moves = takeRows(cursor_, moveCount, kMoveSize, "CTL: truncated move array");
      if (!moves.ok()) return failureOf(moves);
      TableRows const& rows = moves.value();
      group.moves.resize(moveCount);
      for (uint32_t m = 0; m < moveCount; ++m) {
        CtlFile::Move& move = group.moves[m];
        move.fileOffset = static_cast<uint32_t>(movesAt + kMoveSize * m);
        uint8_t const* p = rows.row(m);
        move.id = loadU32(p);
        move.word1 = loadU32(p + 4);
        move.flags = loadU32(p + 8);
        for (size_t w = 0; w < 4; ++w) move.words3to6[w] = loadU32(p + 12 + 4 * w);
        move.kindWord = loadU32(p + 28);
        move.kind = loadI16(p + 32);
        move.guardBits = loadU16(p + 34);
        for (size_t s = 0; s < 5; ++s) move.shorts[s] = loadI16(p + 76 + 2 * s);
        parentCounts_.push_back(p[86]);
        childCounts_.push_back(p[87]);
        pending_.push_back({&move, g, 0, 0, loadU32(p + 40), {}});
      }
    }
    return true;
  }

  Status readNames() {
    for (auto& pending : pending_) {
      if (!hasName(*pending.move)) continue;
      if (!cursor_.need(kNameSize)) return truncated("names");
      uint8_t const* field = cursor_.bytes(kNameSize).data();
      pending.move->name = gameTextToUtf8(field, kNameSize);
      pending.bankKey = bankKey(field);
    }
    return true;
  }

  Status readMoveIds(bool children) {
    for (size_t i = 0; i < pending_.size(); ++i) {
      uint8_t const count = children ? childCounts_[i] : parentCounts_[i];
      if (!cursor_.need(4ull * count)) return truncated(children ? "children" : "parents");
      (children ? pending_[i].childrenAt : pending_[i].parentsAt) = static_cast<uint32_t>(ids_.size());
      for (uint8_t k = 0; k < count; ++k) ids_.push_back(cursor_.u32());
    }
    return true;
  }

  // Four passes over the moves, one per optional block.
  Status readMoveBlocks() {
    for (auto& pending : pending_) {
      CtlFile::Move& move = *pending.move;
      if ((move.flags & kRotationMask) == 0) continue;
      if (!cursor_.need(24)) return truncated("move blocks");
      move.hasRotationBlock = true;
      for (auto& v : move.rotationBlock) v = cursor_.f32();
      cursor_.skip(4);
    }
    for (auto& pending : pending_) {
      CtlFile::Move& move = *pending.move;
      if ((move.flags & kSecondBlockMask) == 0) continue;
      if (!cursor_.need(20)) return truncated("move blocks");
      move.hasSecondBlock = true;
      for (auto& v : move.secondBlock) v = cursor_.f32();
    }
    for (auto& pending : pending_) {
      CtlFile::Move& move = *pending.move;
      if ((move.flags & kSecondNameMask) == 0) continue;
      if (!cursor_.need(kNameSize)) return truncated("move blocks");
      move.secondName = gameTextToUtf8(cursor_.bytes(kNameSize).data(), kNameSize);
    }
    for (auto& pending : pending_) {
      CtlFile::Move& move = *pending.move;
      if ((move.flags & kParameterMask) == 0) continue;
      if (!cursor_.need(40)) return truncated("move blocks");
      move.hasParameterBlock = true;
      for (auto& v : move.parameterBlock) v = cursor_.u32();
    }
    return true;
  }

  Status readProfiles(uint32_t profileCount) {
    if (!cursor_.need(extentOf(0, profileCount, kProfileSize))) return truncated("profiles");
    out_.profiles.resize(profileCount);
    std::vector<std::array<uint32_t, 12>> itemCounts(profileCount);
    for (uint32_t p = 0; p < profileCount; ++p) {
      CtlFile::Profile& profile = out_.profiles[p];
      profile.id = cursor_.u32();
      for (auto& v : profile.values) v = cursor_.i16();
      for (size_t s = 0; s < 12; ++s) {
        profile.slots[s].value = cursor_.u32();
        itemCounts[p][s] = cursor_.u32();
        cursor_.skip(4);
      }
    }
    std::vector<std::pair<CtlFile::ProfileItem*, uint32_t>> actionCounts;
    for (uint32_t p = 0; p < profileCount; ++p) {
      for (size_t s = 0; s < 12; ++s) {
        uint32_t const count = itemCounts[p][s];
        if (!cursor_.need(extentOf(0, count, kItemSize))) return truncated("profile items");
        auto& items = out_.profiles[p].slots[s].items;
        items.resize(count);
        for (auto& item : items) {
          item.firstValue = cursor_.u32();
          actionCounts.emplace_back(&item, cursor_.u32());
          cursor_.skip(4);
          item.lastValue = cursor_.u32();
        }
      }
    }
    for (auto& [item, count] : actionCounts) {
      if (!cursor_.need(extentOf(0, count, 4))) return truncated("profile actions");
      item->actions.resize(count);
      for (auto& action : item->actions) action = cursor_.u32();
    }
    return true;
  }

  Status readVoices() {
    for (auto& pending : pending_) {
      CtlFile::Move& move = *pending.move;
      if ((static_cast<uint16_t>(move.shorts[0]) & 0x8) == 0) continue;
      if (!cursor_.need(8)) return truncated("voices");
      uint32_t const count = cursor_.u32();
      cursor_.skip(4);
      if (!cursor_.need(extentOf(0, count, kVoiceSize))) return truncated("voices");
      move.voices.resize(count);
      for (auto& voice : move.voices) {
        Bytes const head = cursor_.bytes(16);
        std::copy(head.begin(), head.end(), voice.head.begin());
        voice.value = cursor_.u32();
        voice.shorts = {cursor_.i16(), cursor_.i16()};
        voice.bytes = {cursor_.u8(), cursor_.u8()};
        cursor_.skip(2);
        voice.last = cursor_.u32();
      }
    }
    return true;
  }

  Status readBanks() {
    // The first named move of each key reads its bank; later ones share it.
    FirstIndex<std::string_view> byKey;
    byKey.reserve(pending_.size());
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (hasName(*pending_[i].move)) byKey.add(pending_[i].bankKey, static_cast<uint32_t>(i));
    }
    byKey.sort();
    for (size_t i = 0; i < pending_.size(); ++i) {
      PendingMove const& pending = pending_[i];
      CtlFile::Move& move = *pending.move;
      if (!hasName(move)) continue;
      uint32_t const first = *byKey.find(pending.bankKey);
      if (first != i) {
        move.bankIndex = pending_[first].move->bankIndex;
        continue;
      }
      if (!cursor_.need(4)) return truncated("animation banks");
      uint32_t const size = cursor_.u32();
      if (!cursor_.need(size)) return truncated("animation banks");
      Bytes const data = cursor_.bytes(size);
      auto shared = std::make_shared<std::vector<uint8_t> const>(data.begin(), data.end());
      auto bank = parseAnimBank(*shared, 0, shared);
      if (!bank.ok()) return truncated("animation banks");
      move.bankIndex = static_cast<int32_t>(out_.banks.size());
      out_.banks.push_back(std::move(bank).value());
    }
    return true;
  }

  Status resolveLinks() {
    // Every move by id (the index of its entry in pending_), and each group's
    // moves by id.
    FirstIndex<uint32_t> firstById;
    firstById.reserve(pending_.size());
    std::vector<FirstIndex<uint32_t>> inGroup(out_.groups.size());
    for (size_t g = 0; g < out_.groups.size(); ++g) {
      auto const& moves = out_.groups[g].moves;
      inGroup[g].reserve(moves.size());
      for (size_t m = 0; m < moves.size(); ++m) inGroup[g].add(moves[m].id, static_cast<uint32_t>(m));
      inGroup[g].sort();
    }
    for (size_t i = 0; i < pending_.size(); ++i) firstById.add(pending_[i].move->id, static_cast<uint32_t>(i));
    firstById.sort();
    for (size_t i = 0; i < pending_.size(); ++i) {
      PendingMove const& pending = pending_[i];
      CtlFile::Move& move = *pending.move;
      FirstIndex<uint32_t> const& index = inGroup[pending.group];
      std::string const& groupName = out_.groups[pending.group].name;
      move.parents.reserve(parentCounts_[i]);
      for (uint32_t k = 0; k < parentCounts_[i]; ++k) {
        uint32_t const* found = index.find(ids_[pending.parentsAt + k]);
        if (found == nullptr) return Failure{"CTL: parent not found in table " + groupName};
        move.parents.push_back(*found);
      }
      move.children.reserve(childCounts_[i]);
      for (uint32_t k = 0; k < childCounts_[i]; ++k) {
        uint32_t const* found = index.find(ids_[pending.childrenAt + k]);
        if (found == nullptr) return Failure{"CTL: child not found in table " + groupName};
        move.children.push_back(*found);
      }
      if (pending.linkId != 0) {
        uint32_t const* found = firstById.find(pending.linkId);
        if (found == nullptr) return Failure{"CTL: link not found (move " + std::to_string(move.id) + ")"};
        PendingMove const& target = pending_[*found];
        move.link = {static_cast<int32_t>(target.group),
                     static_cast<int32_t>(target.move - out_.groups[target.group].moves.data())};
      }
    }
    return true;
  }

  Bytes file_;
  ByteCursor cursor_;
  CtlFile out_;
  std::vector<PendingMove> pending_;  // every move, groups in order
  std::vector<uint8_t> parentCounts_;
  std::vector<uint8_t> childCounts_;
  std::vector<uint32_t> ids_;  // the parent and child ids of every move
};

}  // namespace

CtlFile::Group const* CtlFile::findGroup(uint32_t groupId) const {
  for (auto const& group : groups) {
    if (group.id == groupId) return &group;
  }
  return nullptr;
}

int32_t CtlFile::startGroupIndex() const {
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].flags & 1) return static_cast<int32_t>(g);
  }
  return -1;
}

CtlFile::Profile const* CtlFile::findProfile(uint32_t profileId) const {
  for (auto const& profile : profiles) {
    if (profile.id == profileId) return &profile;
  }
  return nullptr;
}

CtlRef CtlFile::startMove(int32_t groupIndex) const {
  if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= groups.size()) return {};
  auto const& moves = groups[static_cast<size_t>(groupIndex)].moves;
  for (size_t m = 0; m < moves.size(); ++m) {
    if (moves[m].flags & kStartMoveFlag) return {groupIndex, static_cast<int32_t>(m)};
  }
  return {};
}

Result<CtlFile> parseCtlFile(Bytes bytes) {
  if (bytes.size() < kCtlHeaderSize || bytes[0] != 'C' || bytes[1] != 'E' || bytes[2] != '7' ||
      bytes[3] != '0') {
    return Failure{"CTL: missing \"CE70\" magic"};
  }
  return CtlReader(bytes).read();
}

}  // namespace zalvern::formats
