#include "formats/ctl_file.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "formats/arena.h"
#include "formats/first_index.h"
#include "formats/table_reader.h"

namespace zalvern::formats {
namespace {

constexpr uint64_t kHeaderSize = 88;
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


// The bank key of a move name: its raw bytes up to the first NUL with ASCII
// letters upper-cased (NUL-padded), so that names differing in any other byte
// never share a bank.
struct BankKey {
  std::array<uint32_t, 3> words{};
  friend bool operator==(BankKey const&, BankKey const&) = default;
};

struct BankKeyHash {
  std::size_t operator()(BankKey const& key) const {
    return (uint64_t{key.words[0]} | uint64_t{key.words[1]} << 32) ^ key.words[2];
  }
};

BankKey bankKey(uint8_t const* field) {
  std::array<uint8_t, kNameSize> bytes{};
  for (size_t n = 0; n < kNameSize && field[n] != 0; ++n) {
    bytes[n] = field[n] >= 'a' && field[n] <= 'z' ? static_cast<uint8_t>(field[n] - 'a' + 'A') : field[n];
  }
  BankKey key;
  for (size_t w = 0; w < 3; ++w) key.words[w] = loadU32(bytes.data() + 4 * w);
  return key;
}

// A move while the file is read: where it lives, the record words that say
// which sections hold its data, and what the sections give that is written
// to the move with its links (its parent and child ids lie in the reader's
// one list of ids). The sections are read from these, without a pass over
// the moves each.
struct PendingMove {
  CtlFile::Move* move;
  uint32_t group;
  uint32_t flags;
  uint16_t order;  // the first s16: bit 3 marks voices
  uint8_t parentCount;
  uint8_t childCount;
  uint32_t parentsAt = 0;
  uint32_t childrenAt = 0;
  uint32_t linkId;
  int32_t bankIndex = -1;
  BankKey bankKey;
  uint32_t firstOfKey = 0;  // the first named move with the same bank key
  std::string_view name;

  bool hasName() const { return (flags & kNoNameMask) == 0; }
};

class CtlReader {
 public:
  // The arena holds the moves (about three times their records), the banks'
  // bytes and their tracks: about twice the file.
  explicit CtlReader(Bytes file) : file_(file), cursor_(file), arena_(std::make_shared<Arena>(2 * file.size())) {}

  Result<CtlFile> read() {
    uint8_t const* header = file_.data();
    out_.headerWord = loadU32(header + 4);
    uint32_t const groupCount = loadU32(header + 12);
    uint32_t const profileCount = loadU32(header + 76);
    auto groups = tableAt(file_, kHeaderSize, groupCount, kGroupSize, "CTL: truncated group table");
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
    out_.storage = std::move(arena_);
    return std::move(out_);
  }

 private:
  using Status = Result<bool>;

  Status readGroups(TableRows const& groups) {
    out_.groups.resize(groups.count());
    cursor_.seek(static_cast<size_t>(kHeaderSize + kGroupSize * groups.count()));
    uint64_t totalMoves = 0;
    for (uint32_t g = 0; g < groups.count(); ++g) totalMoves += loadU32(groups.row(g) + 4);
    pending_.reserve(std::min<uint64_t>(totalMoves, file_.size() / kMoveSize));
    uint64_t idCount = 0;
    for (uint32_t g = 0; g < groups.count(); ++g) {
      uint8_t const* record = groups.row(g);
      CtlFile::Group& group = out_.groups[g];
      group.id = loadU32(record);
      uint32_t const moveCount = loadU32(record + 4);
      group.flags = loadU32(record + 8);
      group.name = arena_->text(record + 20, kNameSize);
      size_t const movesAt = cursor_.position();
      auto moves = takeRows(cursor_, moveCount, kMoveSize, "CTL: truncated move array");
      if (!moves.ok()) return failureOf(moves);
      TableRows const& rows = moves.value();
      std::span<CtlFile::Move> const groupMoves = arena_->room<CtlFile::Move>(moveCount);
      group.moves = groupMoves;
      for (uint32_t m = 0; m < moveCount; ++m) {
        uint8_t const* p = rows.row(m);
        CtlFile::Move& move = *std::construct_at(&groupMoves[m]);
        move.fileOffset = static_cast<uint32_t>(movesAt + kMoveSize * m);
        move.id = loadU32(p);
        move.word1 = loadU32(p + 4);
        move.flags = loadU32(p + 8);
        for (size_t w = 0; w < 4; ++w) move.words3to6[w] = loadU32(p + 12 + 4 * w);
        move.kindWord = loadU32(p + 28);
        move.kind = loadI16(p + 32);
        move.guardBits = loadU16(p + 34);
        for (size_t s = 0; s < 5; ++s) move.shorts[s] = loadI16(p + 76 + 2 * s);
        pending_.push_back({.move = &move,
                            .group = g,
                            .flags = move.flags,
                            .order = static_cast<uint16_t>(move.shorts[0]),
                            .parentCount = p[86],
                            .childCount = p[87],
                            .linkId = loadU32(p + 40)});
        idCount += p[86] + p[87];
      }
    }
    ids_.reserve(idCount);
    return true;
  }

  Status readNames() {
    for (auto& pending : pending_) {
      if (!pending.hasName()) continue;
      if (!cursor_.need(kNameSize)) return truncated("names");
      uint8_t const* field = cursor_.bytes(kNameSize).data();
      pending.name = arena_->text(field, kNameSize);
      pending.bankKey = bankKey(field);
      ++namedMoves_;
    }
    return true;
  }

  Status readMoveIds(bool children) {
    for (auto& pending : pending_) {
      uint8_t const count = children ? pending.childCount : pending.parentCount;
      if (!cursor_.need(4ull * count)) return truncated(children ? "children" : "parents");
      (children ? pending.childrenAt : pending.parentsAt) = static_cast<uint32_t>(ids_.size());
      for (uint8_t k = 0; k < count; ++k) ids_.push_back(cursor_.u32());
    }
    return true;
  }

  // Four sections, one per optional block, each in the order of the moves:
  // read together in one pass over the moves, from where each section starts.
  Status readMoveBlocks() {
    uint64_t counts[4] = {};
    for (PendingMove const& pending : pending_) {
      counts[0] += (pending.flags & kRotationMask) != 0;
      counts[1] += (pending.flags & kSecondBlockMask) != 0;
      counts[2] += (pending.flags & kSecondNameMask) != 0;
      counts[3] += (pending.flags & kParameterMask) != 0;
    }
    uint64_t const size = 24 * counts[0] + 20 * counts[1] + kNameSize * counts[2] + 40 * counts[3];
    if (!cursor_.need(size)) return truncated("move blocks");
    uint8_t const* rotation = file_.data() + cursor_.position();
    uint8_t const* second = rotation + 24 * counts[0];
    uint8_t const* secondName = second + 20 * counts[1];
    uint8_t const* parameters = secondName + kNameSize * counts[2];
    cursor_.skip(size);
    for (PendingMove const& pending : pending_) {
      CtlFile::Move& move = *pending.move;
      if (pending.flags & kRotationMask) {
        move.hasRotationBlock = true;
        for (size_t i = 0; i < 5; ++i) move.rotationBlock[i] = loadF32(rotation + 4 * i);
        rotation += 24;
      }
      if (pending.flags & kSecondBlockMask) {
        move.hasSecondBlock = true;
        for (size_t i = 0; i < 5; ++i) move.secondBlock[i] = loadF32(second + 4 * i);
        second += 20;
      }
      if (pending.flags & kSecondNameMask) {
        move.secondName = arena_->text(secondName, kNameSize);
        secondName += kNameSize;
      }
      if (pending.flags & kParameterMask) {
        move.hasParameterBlock = true;
        for (size_t i = 0; i < 10; ++i) move.parameterBlock[i] = loadU32(parameters + 4 * i);
        parameters += 40;
      }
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
        std::span<CtlFile::ProfileItem> const items = arena_->make<CtlFile::ProfileItem>(count);
        out_.profiles[p].slots[s].items = items;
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
      item->actions = arena_->make<uint32_t>(count, [this](size_t) { return cursor_.u32(); });
    }
    return true;
  }

  Status readVoices() {
    for (auto& pending : pending_) {
      if ((pending.order & 0x8) == 0) continue;
      CtlFile::Move& move = *pending.move;
      if (!cursor_.need(8)) return truncated("voices");
      uint32_t const count = cursor_.u32();
      cursor_.skip(4);
      if (!cursor_.need(extentOf(0, count, kVoiceSize))) return truncated("voices");
      move.voices = arena_->make<CtlFile::Voice>(count, [this](size_t) {
        CtlFile::Voice voice;
        Bytes const head = cursor_.bytes(16);
        std::copy(head.begin(), head.end(), voice.head.begin());
        voice.value = cursor_.u32();
        voice.shorts = {cursor_.i16(), cursor_.i16()};
        voice.bytes = {cursor_.u8(), cursor_.u8()};
        cursor_.skip(2);
        voice.last = cursor_.u32();
        return voice;
      });
    }
    return true;
  }

  Status readBanks() {
    // The first named move of each key reads its bank; later ones share it.
    // The keys are matched before any bank is copied, while their table is
    // still in the cache.
    {
      FirstIndex<BankKey, BankKeyHash> byKey;
      byKey.reset(namedMoves_);
      for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].hasName()) pending_[i].firstOfKey = byKey.add(pending_[i].bankKey, static_cast<uint32_t>(i));
      }
    }
    out_.banks.reserve(namedMoves_);
    for (size_t i = 0; i < pending_.size(); ++i) {
      PendingMove& pending = pending_[i];
      if (!pending.hasName()) continue;
      if (pending.firstOfKey != i) {
        pending.bankIndex = pending_[pending.firstOfKey].bankIndex;
        continue;
      }
      if (!cursor_.need(4)) return truncated("animation banks");
      uint32_t const size = cursor_.u32();
      if (!cursor_.need(size)) return truncated("animation banks");
      // The bank keeps its bytes, so that its keys are read where they lie.
      Bytes const data = arena_->copyBytes(cursor_.bytes(size));
      DecodeBudget budget(data.size());
      auto bank = readAnimBank(*arena_, data, 0, KeepBytes::kYes, budget);
      if (!bank.ok()) return truncated("animation banks");
      pending.bankIndex = static_cast<int32_t>(out_.banks.size());
      out_.banks.push_back(std::move(bank).value());
      out_.banks.back().storage = arena_;
    }
    return true;
  }

  // Resolves the links of every move, and gives it its name and bank.
  Status resolveLinks() {
    // Every move by id (the index of its entry in pending_); then, a group at
    // a time, the group's moves by id.
    FirstIndex<uint32_t> firstById;
    firstById.reset(pending_.size());
    for (size_t i = 0; i < pending_.size(); ++i) firstById.add(pending_[i].move->id, static_cast<uint32_t>(i));
    FirstIndex<uint32_t> inGroup;
    PendingMove const* pending = pending_.data();
    for (CtlFile::Group const& group : out_.groups) {
      inGroup.reset(group.moves.size());
      for (size_t m = 0; m < group.moves.size(); ++m) inGroup.add(group.moves[m].id, static_cast<uint32_t>(m));
      auto resolve = [&](uint32_t at, uint8_t count) {
        return arena_->make<uint32_t>(count, [&](size_t k) { return inGroup.find(ids_[at + k]).value_or(kUnresolved); });
      };
      for (size_t m = 0; m < group.moves.size(); ++m, ++pending) {
        CtlFile::Move& move = *pending->move;
        move.name = pending->name;
        move.bankIndex = pending->bankIndex;
        move.parents = resolve(pending->parentsAt, pending->parentCount);
        if (std::find(move.parents.begin(), move.parents.end(), kUnresolved) != move.parents.end()) {
          return Failure{"CTL: parent not found in table " + std::string(group.name)};
        }
        move.children = resolve(pending->childrenAt, pending->childCount);
        if (std::find(move.children.begin(), move.children.end(), kUnresolved) != move.children.end()) {
          return Failure{"CTL: child not found in table " + std::string(group.name)};
        }
        if (pending->linkId != 0) {
          std::optional<uint32_t> const found = firstById.find(pending->linkId);
          if (!found) return Failure{"CTL: link not found (move " + std::to_string(move.id) + ")"};
          PendingMove const& target = pending_[*found];
          move.link = {static_cast<int32_t>(target.group),
                       static_cast<int32_t>(target.move - out_.groups[target.group].moves.data())};
        }
      }
    }
    return true;
  }

  // A move index no group reaches: marks an id that was not found.
  static constexpr uint32_t kUnresolved = UINT32_MAX;

  Bytes file_;
  ByteCursor cursor_;
  std::shared_ptr<Arena> arena_;
  CtlFile out_;
  std::vector<PendingMove> pending_;  // every move, groups in order
  std::vector<uint32_t> ids_;         // the parent and child ids of every move
  size_t namedMoves_ = 0;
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
  if (bytes.size() < kHeaderSize || bytes[0] != 'C' || bytes[1] != 'E' || bytes[2] != '7' ||
      bytes[3] != '0') {
    return Failure{"CTL: missing \"CE70\" magic"};
  }
  return CtlReader(bytes).read();
}

}  // namespace zalvern::formats
