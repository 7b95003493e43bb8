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


// The bank key of a move name: its raw bytes up to the first NUL with ASCII
// letters upper-cased (NUL-padded), so that names differing in any other byte
// never share a bank.
struct BankKey {
  uint64_t low = 0;   // bytes 0-7
  uint32_t high = 0;  // bytes 8-11
  friend bool operator==(BankKey const&, BankKey const&) = default;
};

struct BankKeyHash {
  std::size_t operator()(BankKey const& key) const { return key.low ^ (uint64_t{key.high} << 21); }
};

// Eight bytes at a time: the bytes from the first NUL on are cleared, and
// each of 'a' to 'z' loses its 0x20 bit.
BankKey bankKey(uint8_t const* field) {
  constexpr uint64_t kLow = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  auto zeroes = [](uint64_t word) { return (word - kLow) & ~word & kHigh; };
  auto upper = [](uint64_t word) {
    uint64_t const seven = word & ~kHigh;
    uint64_t const fromA = seven + (0x80 - 'a') * kLow;
    uint64_t const pastZ = seven + (0x80 - 'z' - 1) * kLow;
    return word ^ ((fromA & ~pastZ & ~word & kHigh) >> 2);
  };
  // The bytes of `word` below its lowest flagged byte.
  auto before = [](uint64_t word, uint64_t flags) {
    return flags == 0 ? word : word & ((flags & (0 - flags)) / 0x80 - 1);
  };
  uint64_t const low = loadU64(field);
  uint64_t const high = loadU32(field + 8);
  uint64_t const lowZeroes = zeroes(low);
  BankKey key;
  key.low = upper(before(low, lowZeroes));
  key.high = lowZeroes != 0 ? 0 : static_cast<uint32_t>(upper(before(high, zeroes(high) & 0x80808080u)));
  return key;
}

// A move while the file is read: its record, where its move goes, and the
// record words that say which sections hold its data.
struct PendingMove {
  uint8_t const* record;
  uint32_t group;
  uint32_t index;  // within the group
  uint32_t flags;
  uint8_t parentCount;
  uint8_t childCount;
  bool hasVoices;  // bit 3 of the record's byte 76
  int32_t bankIndex = -1;
  uint32_t firstOfKey = 0;  // the first named move with the same bank key
  CtlFile::Move* move;      // made by makeMoves

  bool hasName() const { return (flags & kNoNameMask) == 0; }
};

class CtlReader {
 public:
  // The arena holds a copy of the file, which the reader reads: the names
  // and the banks' keys are viewed where they lie in it. With the moves
  // (about three times their records) and the banks' tracks, that is about
  // twice the file.
  explicit CtlReader(Bytes file) : arena_(std::make_shared<Arena>(2 * file.size())) {
    file_ = arena_->copyBytes(file);
    cursor_ = ByteCursor(file_);
  }

  Result<CtlFile> read() {
    uint8_t const* header = file_.data();
    out_.headerWord = loadU32(header + 4);
    uint32_t const groupCount = loadU32(header + 12);
    uint32_t const profileCount = loadU32(header + 76);
    auto groups = tableAt(file_, kCtlHeaderSize, groupCount, kGroupSize, "CTL: truncated group table");
    if (!groups.ok()) return failureOf(groups);
    if (auto s = readMoveArrays(groups.value()); !s.ok()) return failureOf(s);
    if (auto s = locateMoveSections(); !s.ok()) return failureOf(s);
    matchBankKeys();
    // The moves are made in one pass; a link that is not found fails the file
    // only once the sections after the moves have been read.
    std::optional<Failure> linkFailure = makeMoves();
    if (auto s = readProfiles(profileCount); !s.ok()) return failureOf(s);
    if (auto s = readVoices(); !s.ok()) return failureOf(s);
    if (auto s = readBanks(); !s.ok()) return failureOf(s);
    if (linkFailure) return *linkFailure;
    out_.dataEnd = cursor_.position();
    out_.storage = std::move(arena_);
    return std::move(out_);
  }

 private:
  using Status = Result<bool>;

  // The group records and their move arrays; every move by id.
  Status readMoveArrays(TableRows const& groups) {
    out_.groups.resize(groups.count());
    cursor_.seek(static_cast<size_t>(kCtlHeaderSize + kGroupSize * groups.count()));
    uint64_t totalMoves = 0;
    for (uint32_t g = 0; g < groups.count(); ++g) totalMoves += loadU32(groups.row(g) + 4);
    totalMoves = std::min<uint64_t>(totalMoves, file_.size() / kMoveSize);
    pending_.reserve(totalMoves);
    firstById_.reset(totalMoves);
    for (uint32_t g = 0; g < groups.count(); ++g) {
      uint8_t const* record = groups.row(g);
      CtlFile::Group& group = out_.groups[g];
      group.id = loadU32(record);
      uint32_t const moveCount = loadU32(record + 4);
      group.flags = loadU32(record + 8);
      group.name = arena_->textInPlace(record + 20, kNameSize);
      auto moves = takeRows(cursor_, moveCount, kMoveSize, "CTL: truncated move array");
      if (!moves.ok()) return failureOf(moves);
      // Room for the moves, which makeMoves makes.
      std::span<CtlFile::Move> const room = arena_->room<CtlFile::Move>(moveCount);
      group.moves = room;
      for (uint32_t m = 0; m < moveCount; ++m) {
        uint8_t const* p = moves.value().row(m);
        firstById_.add(loadU32(p), static_cast<uint32_t>(pending_.size()));
        pending_.push_back({.record = p,
                            .group = g,
                            .index = m,
                            .flags = loadU32(p + 8),
                            .parentCount = p[86],
                            .childCount = p[87],
                            .hasVoices = (p[76] & 0x8) != 0,
                            .move = &room[m]});
      }
    }
    return true;
  }

  // The sections of the moves' names, child ids, parent ids and optional
  // blocks, each in the order of the moves.
  Status locateMoveSections() {
    uint64_t children = 0;
    uint64_t parents = 0;
    uint64_t blocks[4] = {};
    for (PendingMove const& pending : pending_) {
      namedMoves_ += pending.hasName();
      children += pending.childCount;
      parents += pending.parentCount;
      blocks[0] += (pending.flags & kRotationMask) != 0;
      blocks[1] += (pending.flags & kSecondBlockMask) != 0;
      blocks[2] += (pending.flags & kSecondNameMask) != 0;
      blocks[3] += (pending.flags & kParameterMask) != 0;
    }
    auto section = [this](uint64_t size, char const* name) -> Result<uint8_t const*> {
      if (!cursor_.need(size)) return truncated(name);
      return cursor_.bytes(size).data();
    };
    auto names = section(kNameSize * namedMoves_, "names");
    if (!names.ok()) return failureOf(names);
    auto childIds = section(4 * children, "children");
    if (!childIds.ok()) return failureOf(childIds);
    auto parentIds = section(4 * parents, "parents");
    if (!parentIds.ok()) return failureOf(parentIds);
    auto moveBlocks = section(24 * blocks[0] + 20 * blocks[1] + kNameSize * blocks[2] + 40 * blocks[3], "move blocks");
    if (!moveBlocks.ok()) return failureOf(moveBlocks);
    names_ = names.value();
    childIds_ = childIds.value();
    parentIds_ = parentIds.value();
    rotationBlocks_ = moveBlocks.value();
    secondBlocks_ = rotationBlocks_ + 24 * blocks[0];
    secondNames_ = secondBlocks_ + 20 * blocks[1];
    parameterBlocks_ = secondNames_ + kNameSize * blocks[2];
    return true;
  }

  // Gives each named move the bank of its key: the banks are numbered in the
  // order in which their keys first appear.
  void matchBankKeys() {
    FirstIndex<BankKey, BankKeyHash> byKey;
    byKey.reset(namedMoves_);
    uint8_t const* name = names_;
    for (size_t i = 0; i < pending_.size(); ++i) {
      PendingMove& pending = pending_[i];
      if (!pending.hasName()) continue;
      pending.firstOfKey = byKey.add(bankKey(name), static_cast<uint32_t>(i));
      pending.bankIndex = pending.firstOfKey == i ? bankCount_++ : pending_[pending.firstOfKey].bankIndex;
      name += kNameSize;
    }
  }

  // Makes every move from its record and its sections, a group at a time,
  // and resolves its links. Returns the first link that is not found.
  std::optional<Failure> makeMoves() {
    std::optional<Failure> failure;
    FirstIndex<uint32_t> inGroup;
    PendingMove* pending = pending_.data();
    for (CtlFile::Group const& group : out_.groups) {
      size_t const count = group.moves.size();
      inGroup.reset(count);
      for (size_t m = 0; m < count; ++m) inGroup.add(loadU32(pending[m].record), static_cast<uint32_t>(m));
      for (size_t m = 0; m < count; ++m, ++pending) {
        // Made where it is cheap to start from the defaults, then copied whole.
        std::construct_at(pending->move, makeMove(*pending, group.name, inGroup, failure));
      }
    }
    return failure;
  }

  CtlFile::Move makeMove(PendingMove const& pending, std::string_view groupName, FirstIndex<uint32_t> const& inGroup,
                         std::optional<Failure>& failure) {
    CtlFile::Move move;
    readRecord(pending, move);
    readBlocks(pending.flags, move);
    move.parents = resolve(inGroup, parentIds_, pending.parentCount);
    if (!failure && anyUnresolved(move.parents)) {
      failure = Failure{"CTL: parent not found in table " + std::string(groupName)};
    }
    move.children = resolve(inGroup, childIds_, pending.childCount);
    if (!failure && anyUnresolved(move.children)) {
      failure = Failure{"CTL: child not found in table " + std::string(groupName)};
    }
    uint32_t const linkId = loadU32(pending.record + 40);
    if (linkId == 0) return move;
    std::optional<uint32_t> const target = firstById_.find(linkId);
    if (!target) {
      if (!failure) failure = Failure{"CTL: link not found (move " + std::to_string(move.id) + ")"};
      return move;
    }
    PendingMove const& linked = pending_[*target];
    move.link = {static_cast<int32_t>(linked.group), static_cast<int32_t>(linked.index)};
    return move;
  }

  void readRecord(PendingMove const& pending, CtlFile::Move& move) {
    uint8_t const* p = pending.record;
    move.fileOffset = static_cast<uint32_t>(p - file_.data());
    move.id = loadU32(p);
    move.word1 = loadU32(p + 4);
    move.flags = pending.flags;
    for (size_t w = 0; w < 4; ++w) move.words3to6[w] = loadU32(p + 12 + 4 * w);
    move.kindWord = loadU32(p + 28);
    move.kind = loadI16(p + 32);
    move.guardBits = loadU16(p + 34);
    for (size_t s = 0; s < 5; ++s) move.shorts[s] = loadI16(p + 76 + 2 * s);
    if (pending.hasName()) {
      move.name = arena_->textInPlace(names_, kNameSize);
      names_ += kNameSize;
    }
    move.bankIndex = pending.bankIndex;
  }

  void readBlocks(uint32_t flags, CtlFile::Move& move) {
    if (flags & kRotationMask) {
      move.hasRotationBlock = true;
      for (size_t i = 0; i < 5; ++i) move.rotationBlock[i] = loadF32(rotationBlocks_ + 4 * i);
      rotationBlocks_ += 24;
    }
    if (flags & kSecondBlockMask) {
      move.hasSecondBlock = true;
      for (size_t i = 0; i < 5; ++i) move.secondBlock[i] = loadF32(secondBlocks_ + 4 * i);
      secondBlocks_ += 20;
    }
    if (flags & kSecondNameMask) {
      move.secondName = arena_->textInPlace(secondNames_, kNameSize);
      secondNames_ += kNameSize;
    }
    if (flags & kParameterMask) {
      move.hasParameterBlock = true;
      for (size_t i = 0; i < 10; ++i) move.parameterBlock[i] = loadU32(parameterBlocks_ + 4 * i);
      parameterBlocks_ += 40;
    }
  }

  // The next `count` ids of `ids` as move indices within the group;
  // kUnresolved for an id the group does not have.
  std::span<uint32_t const> resolve(FirstIndex<uint32_t> const& inGroup, uint8_t const*& ids, uint8_t count) {
    std::span<uint32_t const> const indices = arena_->make<uint32_t>(
        count, [&](size_t k) { return inGroup.find(loadU32(ids + 4 * k)).value_or(kUnresolved); });
    ids += 4 * count;
    return indices;
  }

  static bool anyUnresolved(std::span<uint32_t const> indices) {
    return std::find(indices.begin(), indices.end(), kUnresolved) != indices.end();
  }

  Status readProfiles(uint32_t profileCount) {
    if (!cursor_.need(extentOf(0, profileCount, kProfileSize))) return truncated("profiles");
    out_.profiles.resize(profileCount);
    std::vector<std::array<uint32_t, 12>> itemCounts(profileCount);
    uint64_t totalItems = 0;
    for (uint32_t p = 0; p < profileCount; ++p) {
      CtlFile::Profile& profile = out_.profiles[p];
      profile.id = cursor_.u32();
      for (auto& v : profile.values) v = cursor_.i16();
      for (size_t s = 0; s < 12; ++s) {
        profile.slots[s].value = cursor_.u32();
        itemCounts[p][s] = cursor_.u32();
        totalItems += itemCounts[p][s];
        cursor_.skip(4);
      }
    }
    // The items that fit in the bytes left, in one reserve.
    std::vector<std::pair<CtlFile::ProfileItem*, uint32_t>> actionCounts;
    actionCounts.reserve(std::min<uint64_t>(totalItems, cursor_.remaining() / kItemSize));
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
    for (PendingMove const& pending : pending_) {
      if (!pending.hasVoices) continue;
      if (!cursor_.need(8)) return truncated("voices");
      uint32_t const count = cursor_.u32();
      cursor_.skip(4);
      if (!cursor_.need(extentOf(0, count, kVoiceSize))) return truncated("voices");
      pending.move->voices = arena_->make<CtlFile::Voice>(count, [this](size_t) {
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

  // The first named move of each bank key reads its bank; later ones share it.
  Status readBanks() {
    out_.banks.reserve(bankCount_);
    for (size_t i = 0; i < pending_.size(); ++i) {
      PendingMove const& pending = pending_[i];
      if (!pending.hasName() || pending.firstOfKey != i) continue;
      if (!cursor_.need(4)) return truncated("animation banks");
      uint32_t const size = cursor_.u32();
      if (!cursor_.need(size)) return truncated("animation banks");
      // The bank keeps its bytes, so that its keys are read where they lie.
      Bytes const data = cursor_.bytes(size);
      DecodeBudget budget(data.size());
      auto bank = readAnimBank(*arena_, data, 0, KeepBytes::kYes, budget);
      if (!bank.ok()) return truncated("animation banks");
      out_.banks.push_back(std::move(bank).value());
      out_.banks.back().storage = arena_;
    }
    return true;
  }

  // A move index no group reaches: marks an id that was not found.
  static constexpr uint32_t kUnresolved = UINT32_MAX;

  std::shared_ptr<Arena> arena_;
  Bytes file_;  // the arena's copy
  ByteCursor cursor_{Bytes{}};
  CtlFile out_;
  std::vector<PendingMove> pending_;  // every move, groups in order
  FirstIndex<uint32_t> firstById_;    // every move by id: its entry in pending_
  size_t namedMoves_ = 0;
  int32_t bankCount_ = 0;
  // The next entry of each section of the moves.
  uint8_t const* names_ = nullptr;
  uint8_t const* childIds_ = nullptr;
  uint8_t const* parentIds_ = nullptr;
  uint8_t const* rotationBlocks_ = nullptr;
  uint8_t const* secondBlocks_ = nullptr;
  uint8_t const* secondNames_ = nullptr;
  uint8_t const* parameterBlocks_ = nullptr;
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
