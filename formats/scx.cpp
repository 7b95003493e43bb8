/*
 * Parses an SCX file, made of a 16-byte header, a payload of tagged tables and, behind the
 * payload, the data blocks that some of those tables announce. ScxReader moves two positions
 * forward together, one through the payload and one through the blocks. A block is found only by
 * adding up the sizes of those before it, so tables and rows must be handled in file order. Names,
 * path keys and banks live in an arena that the result keeps alive. Object records sit in one
 * array that the objects view through spans, which ScxObjectList re-aims when the array moves.
 * ScxPath::sampleAt later interpolates the parsed keys.
 */
#include "formats/scx.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

#include "formats/arena.h"
#include "formats/decode_budget.h"
#include "formats/first_index.h"
#include "formats/scx_cursor.h"
#include "formats/table_reader.h"
#include "math/rotation.h"

namespace zalvern::formats {

// Checks the whole extent before the first load, so on false the caller's words are untouched.
bool readFileWords(Bytes file, uint64_t position, uint32_t* words, size_t count) {
  if (!extentFits(file.size(), position, extentOf(0, count, 4))) return false;
  for (size_t i = 0; i < count; ++i) words[i] = loadU32(file.data() + position + 4 * i);
  return true;
}

Failure scxOverrunError(std::string const& table) {
  return Failure{"SCX: " + table + " overruns the payload"};
}

namespace {

constexpr uint32_t kScxMagic = 0x00DEAD00;
constexpr uint32_t kScxVersion = 5;
constexpr uint64_t kScxHeaderSize = 16;

// ScxReader::read dispatches on these. A value not listed, such as 0xDEAD0009, is counted as
// skipped and does not fail the parse.
constexpr uint32_t kTagPaths = 0xDEAD0000;
constexpr uint32_t kTagBanks = 0xDEAD0001;
constexpr uint32_t kTagObjects = 0xDEAD0002;
constexpr uint32_t kTagSounds = 0xDEAD0003;
constexpr uint32_t kTagSprites = 0xDEAD0004;
constexpr uint32_t kTagModels = 0xDEAD0005;
constexpr uint32_t kTagNodes = 0xDEAD0006;
constexpr uint32_t kTagMessages = 0xDEAD0007;
constexpr uint32_t kTagEmpty = 0xDEAD0008;
constexpr uint32_t kTagCamera = 0xDEAD000A;
constexpr uint32_t kTagEnd = 0xDEADFFFF;

constexpr uint64_t kObjectHeaderSize = 100;
constexpr uint64_t kCommandSize = 24;
constexpr uint64_t kLinkNameSize = 21;
constexpr uint64_t kListNameSize = 21;
constexpr uint64_t kNodeRowSize = 792;
constexpr uint64_t kPathKeySize = 32;

using Status = Result<bool>;

// The records at `rows` into `records`: on a little-endian machine a record's
// layout is the file's.
void readCommands(uint8_t const* rows, std::span<ScxCommand> records) {
  // The bulk copy below is right only while the struct matches the 24-byte file row. The size and
  // the offset of the last field are pinned here, so a changed struct stops the build.
  static_assert(sizeof(ScxCommand) == kCommandSize && offsetof(ScxCommand, runsDone) == 20);
  if constexpr (std::endian::native == std::endian::little) {
    if (!records.empty()) std::memcpy(records.data(), rows, records.size_bytes());
    return;
  }
  for (ScxCommand& c : records) {
    c.code = loadU32(rows);
    c.word1 = loadU32(rows + 4);
    c.parameterIndex = loadU32(rows + 8);
    c.next = loadI32(rows + 12);
    c.runLimit = loadI32(rows + 16);
    c.runsDone = loadU32(rows + 20);
    rows += kCommandSize;
  }
}

// Holds the state of one parse. The cursor walks the payload while data_ walks the blocks,
// starting right after the payload. An instance serves for a single read(), because finish() moves
// the arena and the result out.
class ScxReader {
 public:
  // The arena holds names, paths and banks: about the size of the file.
  ScxReader(Bytes file, uint32_t payloadSize)
      : file_(file),
        cursor_(file.subspan(kScxHeaderSize, payloadSize)),
        data_(kScxHeaderSize + payloadSize),
        arena_(std::make_shared<Arena>(file.size())) {
    out_.payloadSize = payloadSize;
  }

  Result<Scx> read() {
    // Each table reader leaves the cursor just past its own table, where the next tag is expected.
    // Success comes only through the end tag; running out of payload, or having 1 to 3 bytes left,
    // falls through to the failure below.
    while (cursor_.remaining() >= 4) {
      uint32_t const tag = cursor_.u32();
      Status status = true;
      switch (tag) {
        case kTagPaths: status = readPaths(); break;
        case kTagBanks: status = readBanks(); break;
        case kTagObjects: status = readObjects(); break;
        case kTagSounds: status = readSounds(); break;
        case kTagSprites: status = readSprites(); break;
        case kTagModels: status = readModels(); break;
        case kTagNodes: status = readNodes(); break;
        case kTagMessages: status = readMessages(); break;
        case kTagEmpty: break;
        case kTagCamera: status = readCameraBlock(); break;
        case kTagEnd: return finish();
        // Only the tag's own four bytes are consumed, since an unknown table has no known length.
        // Its body is then read as further tags: 8 bytes that match no known tag add two more to
        // the count.
        default: ++out_.skippedTagCount; break;
      }
      if (!status.ok()) return failureOf(status);
    }
    return Failure{"SCX: payload ends before 0xDEADFFFF"};
  }

 private:
  // A table's count and its rows of `rowSize` bytes.
  Result<TableRows> takeTable(char const* table, uint64_t rowSize) {
    return takeCountedRows(cursor_, rowSize, [table] { return scxOverrunError(table); });
  }

  // The block header at D: `words` u32, then `dataSize` bytes of data.
  bool blockFits(uint64_t headerSize, uint64_t dataSize) const {
    // The data size is 64-bit so that a sprite's two u32 sizes can be added by the caller without
    // wrapping.
    return extentFits(file_.size(), data_, extentOf(headerSize, 1, dataSize));
  }

  // Tables with blocks announce one block per row.
  void reserveBlocks(TableRows const& table) { out_.blocks.reserve(out_.blocks.size() + table.count()); }

  // Records the block at the current position and then steps over it, so whatever is read relative
  // to data_ must be read before this call. With data_ at 1000, a 12-byte header and sizes 50 and
  // 30, the data offset is 1012 and the next block starts at 1092.
  void addBlock(uint8_t kind, uint64_t headerSize, uint32_t size, uint32_t secondSize) {
    ScxBlock block;
    block.kind = kind;
    block.headerOffset = static_cast<uint32_t>(data_);
    block.size = size;
    block.secondSize = secondSize;
    block.dataOffset = data_ + headerSize;
    out_.blocks.push_back(block);
    data_ += headerSize + size + static_cast<uint64_t>(secondSize);
  }

  // The names come from the payload rows and the keys from the blocks. Row i belongs to the i-th
  // block read here, which keeps pathNames and paths in the same order.
  Status readPaths() {
    auto table = takeTable("3DP table", 32);
    if (!table.ok()) return failureOf(table);
    reserveBlocks(table.value());
    table.value().readInto(out_.pathNames, [this](uint8_t const* row) {
      return ScxNamedValue{arena_->text(row, 24), loadU32(row + 28)};
    });
    out_.paths.reserve(out_.paths.size() + table.value().count());
    for (uint64_t i = 0; i < table.value().count(); ++i) {
      uint32_t header[2];
      if (!readFileWords(file_, data_, header, 2) || !blockFits(8, header[1])) {
        return Failure{"SCX: truncated 3DP block"};
      }
      // readPathBlock reads its path count without a check of its own and relies on these four
      // bytes being there.
      if (header[1] < 4) return Failure{"SCX: empty 3DP block"};
      auto block = readPathBlock(file_.subspan(static_cast<size_t>(data_ + 8), header[1]));
      if (!block.ok()) return failureOf(block);
      out_.paths.push_back(block.value());
      addBlock(ScxBlock::kPath, 8, header[1], 0);
    }
    return true;
  }

  Result<std::span<ScxPath const>> readPathBlock(Bytes block) {
    ByteCursor cursor(block);
    uint32_t const pathCount = cursor.u32();
    // Every path takes at least 28 bytes: more than fit fail before they are read.
    std::span<ScxPath> const paths = arena_->make<ScxPath>(std::min<uint64_t>(pathCount, cursor.remaining() / 28));
    // The loop runs to the announced count although the span may be shorter. Each path uses at
    // least 28 bytes, so the check fails before an index leaves the span: with 60 bytes left and a
    // count of 5, the span holds 2 paths and the third check finds at most 4 bytes.
    for (uint32_t i = 0; i < pathCount; ++i) {
      if (!cursor.need(28)) return Failure{"SCX: truncated 3DP path"};
      ScxPath& path = paths[i];
      path.name = arena_->text(cursor.bytes(20).data(), 20);
      path.value = cursor.i32();
      uint32_t const keyCount = cursor.u32();
      // Tested before the keys are allocated, so an oversized key count fails without claiming
      // memory for it.
      if (!cursor.need(extentOf(0, keyCount, kPathKeySize))) {
        return Failure{"SCX: truncated 3DP path keys"};
      }
      uint8_t const* keys = cursor.bytes(kPathKeySize * keyCount).data();
      // On a little-endian machine a key's layout is the file's.
      static_assert(sizeof(ScxPathKey) == kPathKeySize && offsetof(ScxPathKey, rotation) == 16);
      if constexpr (std::endian::native == std::endian::little) {
        path.keys = arena_->copyOf<ScxPathKey>(keys, keyCount);
      } else {
        path.keys = arena_->make<ScxPathKey>(keyCount, [keys](size_t k) {
          uint8_t const* p = keys + kPathKeySize * k;
          return ScxPathKey{loadF32(p),
                            {loadF32(p + 4), loadF32(p + 8), loadF32(p + 12)},
                            {loadF32(p + 16), loadF32(p + 20), loadF32(p + 24), loadF32(p + 28)}};
        });
      }
    }
    // The paths must use up the block exactly; leftover bytes count as an error, not as padding.
    if (cursor.remaining() != 0) return Failure{"SCX: 3DP block size does not match its content"};
    return std::span<ScxPath const>(paths);
  }

  Status readBanks() {
    auto table = takeTable("3DA table", 36);
    if (!table.ok()) return failureOf(table);
    reserveBlocks(table.value());
    table.value().readInto(out_.bankNames, [this](uint8_t const* row) {
      return ScxNamedValue{arena_->text(row, 24), loadU32(row + 32)};
    });
    out_.bankHeaders.reserve(out_.bankHeaders.size() + table.value().count());
    banks_.reserve(banks_.size() + table.value().count());
    // Each bank may read on to the end of the file: one budget for them all.
    DecodeBudget budget(file_.size());
    for (uint64_t i = 0; i < table.value().count(); ++i) {
      uint32_t header[2];
      // The order matters: header is filled by the first call and only then tested. At least 8
      // data bytes are required because the frame and track counts are loaded from them just
      // below.
      if (!readFileWords(file_, data_, header, 2) || header[1] < 8 || !blockFits(8, header[1])) {
        return Failure{"SCX: truncated 3DA block"};
      }
      uint32_t const size = header[1];
      uint32_t const frameCount = loadU32(file_.data() + data_ + 8);
      uint32_t const trackCount = loadU32(file_.data() + data_ + 12);
      // A bank needs 4 bytes plus 40 for each track, so 3 tracks need a size of at least 124.
      if (size < extentOf(4, trackCount, 40)) {
        return Failure{"SCX: 3DA bank too small for its tracks"};
      }
      out_.bankHeaders.emplace_back(frameCount, trackCount);
      // The bank is bounded by the file, not by its block.
      auto bank = readAnimBank(*arena_, file_, data_ + 8, KeepBytes::kNo, budget);
      if (!bank.ok()) return Failure{"SCX: 3DA bank: " + bank.error()};
      banks_.push_back(std::move(bank).value());
      // Each bank shares ownership of the arena, so one that is held after the Scx is gone still
      // has its data.
      banks_.back().storage = arena_;
      // The step to the next block uses the size in the block header, however far the bank itself
      // read.
      addBlock(ScxBlock::kAnimBank, 8, size, 0);
    }
    return true;
  }

  // The payload holds all the object headers first, then the parameter pool, then one
  // variable-length body per object. The pool has to be loaded before the bodies, because
  // readObject checks parameter indices against its size.
  Status readObjects() {
    if (!cursor_.need(4)) return scxOverrunError("object table");
    uint32_t const count = cursor_.u32();
    auto headerTable = takeRows(cursor_, count, kObjectHeaderSize, [] { return scxOverrunError("object headers"); });
    if (!headerTable.ok()) return failureOf(headerTable);
    TableRows const& headers = headerTable.value();
    auto pool = takeTable("parameter pool", 4);
    if (!pool.ok()) return failureOf(pool);
    pool.value().readInto(out_.parameterPool, [](uint8_t const* row) { return loadU32(row); });

    // The steps and commands of all the objects, as far as the payload holds them.
    uint64_t records = 0;
    // Step and command counts sit at header offsets 32 and 44. They are summed in 64 bits, since
    // each alone may be near the u32 limit.
    for (uint32_t i = 0; i < count; ++i) {
      records += uint64_t{loadU32(headers.row(i) + 32)} + loadU32(headers.row(i) + 44);
    }
    // The counts come from the file, so the reservation is capped by how many 24-byte records the
    // remaining payload could hold. The records of earlier object tables are added because reserve
    // takes a total, not an increase.
    out_.objects.reserve(out_.objects.size() + count,
                         std::min<uint64_t>(records, cursor_.remaining() / kCommandSize) + commandCount_);
    for (uint32_t i = 0; i < count; ++i) {
      if (auto s = readObject(headers.row(i)); !s.ok()) return s;
    }
    return true;
  }

  // An object: its header's fields, then its body from the payload.
  Status readObject(uint8_t const* h) {
    ScxObject object;
    object.name = arena_->text(h + 4, 20);
    object.objectId = loadI16(h + 26);
    // The low four bits are dropped, so 0x1237 is kept as 0x1230.
    object.stateFlags = static_cast<uint16_t>(loadU16(h + 30) & ~0xFu);
    object.currentStep = loadU32(h + 36);
    object.loopLimit = loadI32(h + 52);
    object.loopsDone = loadU32(h + 56);
    object.elapsedTime = loadF32(h + 88);
    object.objectFlags = h[92];
    object.holdsTurn = h[93];
    uint32_t const stepCount = loadU32(h + 32);
    uint32_t const commandCount = loadU32(h + 44);

    // One byte tells whether a parent name follows. The name is only stored here; linkObjects
    // resolves it once all objects are known, so an object may name one that comes later in the
    // file.
    if (!cursor_.need(1)) return scxOverrunError("object link");
    if (cursor_.u8() != 0) {
      if (!cursor_.need(kLinkNameSize)) return scxOverrunError("parent object name");
      object.hasLink = true;
      object.linkName = arena_->text(cursor_.bytes(kLinkNameSize).data(), kLinkNameSize);
    }
    uint64_t const recordCount = static_cast<uint64_t>(stepCount) + commandCount;
    auto recordTable =
        takeRows(cursor_, recordCount, kCommandSize, [] { return scxOverrunError("steps and commands"); });
    if (!recordTable.ok()) return failureOf(recordTable);
    uint8_t const* const rows = recordTable.value().row(0);
    // The records go straight from the payload into the list's shared array. The returned
    // reference is used for the rest of this method, so nothing may be added to the list before it
    // ends.
    ScxObject& added = out_.objects.add(std::move(object), stepCount, commandCount,
                                        [rows](std::span<ScxCommand> records) { readCommands(rows, records); });
    // Checked in the copy; a script that fails is dropped whole.
    std::size_t const poolSize = out_.parameterPool.size();
    bool valid = true;
    for (std::span<ScxCommand const> records : {added.steps, added.commands}) {
      for (ScxCommand const& record : records) {
        // A record's next is either -1 or an index into the object's commands, for steps as well
        // as for commands. With 3 commands, -1 and 0 to 2 pass, while 3 and -2 fail. With an empty
        // pool no parameter index is valid, so an object that has records then fails.
        valid &= record.parameterIndex < poolSize &&
                 (record.next == -1 || (record.next >= 0 && static_cast<uint32_t>(record.next) < commandCount));
      }
    }
    if (!valid) {
      return Failure{"SCX: object \"" + std::string(added.name) + "\": parameter or command index out of range"};
    }
    // Counted only after validation, for the reservation made if another object table follows.
    commandCount_ += recordCount;
    auto nodeNames = readNameList();
    if (!nodeNames.ok()) return failureOf(nodeNames);
    added.nodeNames = nodeNames.value();
    auto otherNames = readNameList();
    if (!otherNames.ok()) return failureOf(otherNames);
    added.otherNames = otherNames.value();
    return true;
  }

  // The 8-byte table rows supply only their count; their contents are not used. The names follow
  // the table as 21-byte fields, and the result views the arena.
  Result<std::span<std::string_view const>> readNameList() {
    auto table = takeTable("object name table", 8);
    if (!table.ok()) return failureOf(table);
    uint64_t const count = table.value().count();
    // Names past the payload fail before they are read.
    std::span<std::string_view> const names =
        arena_->make<std::string_view>(std::min<uint64_t>(count, cursor_.remaining() / kListNameSize));
    // As in readPathBlock, the size check fails before an index can pass the end of a shortened
    // span.
    for (uint64_t i = 0; i < count; ++i) {
      if (!cursor_.need(kListNameSize)) return scxOverrunError("script object names");
      names[i] = arena_->text(cursor_.bytes(kListNameSize).data(), kListNameSize);
    }
    return std::span<std::string_view const>(names);
  }

  // Sound data is not decoded: the block is only located and measured, and its bytes stay in the
  // file.
  Status readSounds() {
    auto table = takeTable("WAV table", 26);
    if (!table.ok()) return failureOf(table);
    reserveBlocks(table.value());
    table.value().readInto(out_.sounds, [this](uint8_t const* row) {
      return ScxNamedId{arena_->text(row, 22), loadU16(row + 24)};
    });
    for (uint64_t i = 0; i < table.value().count(); ++i) {
      uint32_t header[2];
      if (!readFileWords(file_, data_, header, 2) || !blockFits(8, header[1])) {
        return Failure{"SCX: truncated WAV block"};
      }
      addBlock(ScxBlock::kSound, 8, header[1], 0);
    }
    return true;
  }

  Status readSprites() {
    auto table = takeTable("sprite table", 36);
    if (!table.ok()) return failureOf(table);
    reserveBlocks(table.value());
    table.value().readInto(out_.sprites, [this](uint8_t const* row) {
      return ScxNamedId{arena_->text(row, 23), loadU16(row + 32)};
    });
    // A sprite block has a three-word header and two runs of data, whose sizes are the second and
    // third words. Both must fit before the block is recorded.
    for (uint64_t i = 0; i < table.value().count(); ++i) {
      uint32_t header[3];
      if (!readFileWords(file_, data_, header, 3) ||
          !blockFits(12, static_cast<uint64_t>(header[1]) + header[2])) {
        return Failure{"SCX: truncated sprite block"};
      }
      addBlock(ScxBlock::kSprite, 12, header[1], header[2]);
    }
    return true;
  }

  Status readModels() {
    auto table = takeTable("model table", 28);
    if (!table.ok()) return failureOf(table);
    table.value().readInto(out_.modelNames, [this](uint8_t const* row) { return arena_->text(row, 24); });
    // An empty model table is accepted; a single row fails the whole parse.
    if (table.value().count() != 0) return Failure{"SCX: scene 3DO models not supported"};
    return true;
  }

  Status readNodes() {
    auto table = takeTable("node table", kNodeRowSize);
    if (!table.ok()) return failureOf(table);
    // The rows are stepped over and only counted. A second node table would replace the count, not
    // add to it.
    out_.nodeCount = static_cast<uint32_t>(table.value().count());
    return true;
  }

  // Messages have no blocks, so the data position does not move here.
  Status readMessages() {
    auto table = takeTable("message names", 32);
    if (!table.ok()) return failureOf(table);
    table.value().readInto(out_.messageNames, [this](uint8_t const* row) { return arena_->text(row, 32); });
    return true;
  }

  // The camera tag has no table in the payload, just one block. Parsing waits until finish(),
  // because the editings are attached to objects that may be read after this tag.
  Status readCameraBlock() {
    uint32_t header[2];
    if (!readFileWords(file_, data_, header, 2) || !blockFits(8, header[1])) {
      return Failure{"SCX: truncated camera block"};
    }
    out_.hasCamera = true;
    addBlock(ScxBlock::kCamera, 8, header[1], 0);
    return true;
  }

  // Runs the steps that need the complete file: links between objects, then cameras, then the
  // hand-over of banks and arena. The end tag must be the last thing in the payload.
  Result<Scx> finish() {
    if (cursor_.remaining() != 0) return Failure{"SCX: bytes after 0xDEADFFFF in the payload"};
    out_.dataEnd = data_;
    linkObjects();
    // With several camera blocks the last one stays in out_.camera, while the editings of each are
    // attached to their objects.
    for (auto const& block : out_.blocks) {
      if (block.kind != ScxBlock::kCamera) continue;
      auto camera = parseScxCamera(file_.subspan(static_cast<size_t>(block.dataOffset), block.size));
      if (!camera.ok()) return failureOf(camera);
      out_.camera = std::make_shared<ScxCameraFile const>(std::move(camera).value());
      attachEditings(*out_.camera);
    }
    // The banks in one shared array; each pointer shares its ownership.
    auto banks = std::make_shared<std::vector<AnimBank> const>(std::move(banks_));
    out_.banks.reserve(banks->size());
    for (AnimBank const& bank : *banks) out_.banks.emplace_back(banks, &bank);
    out_.storage = std::move(arena_);
    return std::move(out_);
  }

  // Pairs each object that names a link with the first object of that name.
  // A later link to an already paired object re-pairs it; its earlier partner
  // keeps pointing at it.
  void linkObjects() {
    FirstIndex<std::string_view> byName;
    byName.reset(out_.objects.size());
    for (size_t i = 0; i < out_.objects.size(); ++i) byName.add(out_.objects[i].name, static_cast<uint32_t>(i));
    for (size_t a = 0; a < out_.objects.size(); ++a) {
      ScxObject& objectA = out_.objects[a];
      if (!objectA.hasLink) continue;
      std::optional<uint32_t> const found = byName.find(objectA.linkName);
      if (!found) continue;
      size_t const b = *found;
      ScxObject& objectB = out_.objects[b];
      // Both sides are cleared before the self-link test, so an object that names itself ends with
      // no partner.
      objectA.partner = -1;
      objectB.partner = -1;
      if (b == a) continue;
      objectA.partner = static_cast<int32_t>(b);
      objectB.partner = static_cast<int32_t>(a);
      // The object that names the link holds the turn by default. Bit 0 of objectFlags overrides
      // this, and the linking object is asked first: if only B has the bit, B gets the turn and A
      // loses it; if both have it, A keeps it and B's bit is cleared. At most one of the pair is
      // left with the bit.
      objectA.holdsTurn = 1;
      objectB.holdsTurn = 0;
      ScxObject* leader = nullptr;
      ScxObject* other = nullptr;
      if (objectA.objectFlags & 1) { leader = &objectA; other = &objectB; }
      else if (objectB.objectFlags & 1) { leader = &objectB; other = &objectA; }
      if (leader != nullptr) {
        leader->holdsTurn = 1;
        leader->objectFlags |= 1;
        other->objectFlags &= static_cast<uint8_t>(~1u);
        other->holdsTurn = 0;
      }
    }
  }

  // Records each editing's id in the first four free editing bytes of the
  // object that owns it; a fifth distinct editing is dropped.
  void attachEditings(ScxCameraFile const& camera) {
    FirstIndex<int16_t> byId;
    byId.reset(out_.objects.size());
    for (size_t i = 0; i < out_.objects.size(); ++i) byId.add(out_.objects[i].objectId, static_cast<uint32_t>(i));
    for (auto const& editing : camera.editings) {
      std::optional<uint32_t> const found = byId.find(editing.objectId);
      if (!found) continue;
      // A zero byte marks a free slot. An id already present is not stored twice, and an editing
      // whose id is 0 changes nothing.
      auto& slots = out_.objects[*found].cameraEditings;
      bool present = false;
      for (uint8_t id : slots) present = present || id == editing.id;
      if (present) continue;
      for (auto& slot : slots) {
        if (slot == 0) { slot = editing.id; break; }
      }
    }
  }

  // The whole file and not just the payload, because the blocks lie behind the payload.
  Bytes file_;
  ByteCursor cursor_;
  uint64_t data_;  // the data position D
  std::shared_ptr<Arena> arena_;
  Scx out_;
  // Banks are collected here and moved into the shared array only when complete, since pointers
  // taken earlier would break as the vector grows.
  std::vector<AnimBank> banks_;
  uint64_t commandCount_ = 0;  // steps and commands of the objects read so far
};

}  // namespace

// Checks the header in order, each test relying on the one before. The payload must be known to
// fit before ScxReader is built, because its constructor cuts the payload out of the file
// unchecked.
Result<Scx> parseScx(Bytes bytes) {
  if (bytes.size() < kScxHeaderSize) return Failure{"SCX: file too short"};
  if (loadU32(bytes.data()) != kScxMagic) return Failure{"SCX: missing 0x00DEAD00 magic (Bad Format)"};
  uint32_t const version = loadU32(bytes.data() + 4);
  if (version != kScxVersion) {
    return Failure{"SCX: version " + std::to_string(version) + " (expected 5)"};
  }
  uint32_t const payloadSize = loadU32(bytes.data() + 12);
  if (!extentFits(bytes.size(), kScxHeaderSize, payloadSize)) return Failure{"SCX: truncated payload"};
  return ScxReader(bytes, payloadSize).read();
}

// Copying the vectors copies spans that still point into the other list's commands, so they are
// re-aimed at this list's own array.
ScxObjectList::ScxObjectList(ScxObjectList const& other) : objects_(other.objects_), commands_(other.commands_) {
  rebase(other.commands_.data(), other.commands_.size());
}

ScxObjectList& ScxObjectList::operator=(ScxObjectList const& other) {
  // Goes through a temporary copy, whose spans are already rebased. Assigning a list to itself is
  // skipped.
  if (this != &other) *this = ScxObjectList(other);
  return *this;
}

// Grows the command array without leaving spans dangling. The records are copied to a larger array
// and swapped in, and the old array stays alive in the local variable while rebase measures
// offsets against it. Letting the vector reallocate by itself would free the old one first.
void ScxObjectList::reserve(std::size_t objects, std::size_t commands) {
  objects_.reserve(objects);
  if (commands <= commands_.capacity()) return;
  std::vector<ScxCommand> larger;
  larger.reserve(commands);
  larger.assign(commands_.begin(), commands_.end());
  larger.swap(commands_);
  rebase(larger.data(), larger.size());
}

// Re-aims every span that starts inside the old array at the same index in commands_: a span that
// began 10 records after from begins 10 records into the new array. The new array must already
// hold the same records in the same order.
void ScxObjectList::rebase(ScxCommand const* from, std::size_t size) {
  // std::less gives a total order even for pointers into different arrays, where a plain <
  // promises none.
  std::less<ScxCommand const*> const before;
  auto moved = [&](std::span<ScxCommand> records) {
    ScxCommand const* first = records.data();
    // Null spans are left alone. A start equal to the end of the old array still counts as inside,
    // so an empty span at the end is moved too.
    if (first == nullptr || before(first, from) || before(from + size, first)) return records;
    return std::span<ScxCommand>(commands_.data() + (first - from), records.size());
  };
  for (ScxObject& object : objects_) {
    object.steps = moved(object.steps);
    object.commands = moved(object.commands);
  }
}

// Finds the first pair of neighbouring keys that encloses the time and writes the pose there.
// Returns false, with the outputs untouched, when the time lies outside the keys or there are
// fewer than two of them.
bool ScxPath::sampleAt(float time, std::array<float, 3>& position, std::array<float, 9>* rotation,
                       int mode) const {
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    ScxPathKey const& a = keys[i];
    ScxPathKey const& b = keys[i + 1];
    // Written as a negation so that a NaN time matches no segment.
    if (!(a.time <= time && time <= b.time)) continue;
    // A time equal to a key's returns that key unblended, whatever the mode. This also protects
    // the division below: if both keys share one time, a time between them equals it and returns
    // here.
    for (ScxPathKey const* exact : {&a, &b}) {
      if (time != exact->time) continue;
      position = exact->position;
      if (rotation != nullptr) *rotation = math::quaternionToMatrix(exact->rotation);
      return true;
    }
    // The fraction of the segment covered: keys at 2 and 4 with a time of 2.5 give 0.25.
    float const d = (time - a.time) / (b.time - a.time);
    // In other modes position is not written between two keys, so the caller's value stays.
    if (mode == 1) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        position[axis] = a.position[axis] + (b.position[axis] - a.position[axis]) * d;
      }
    }
    if (rotation != nullptr) {
      double cosine = 0.0;
      for (std::size_t c = 0; c < 4; ++c) cosine += static_cast<double>(a.rotation[c]) * b.rotation[c];
      // Rounding can push the dot product slightly past 1, where acos would give NaN, hence the
      // clamp.
      double const angle = std::acos(std::clamp(cosine, -1.0, 1.0));
      double u = 1.0 - d;
      double w = d;
      // Nearly equal rotations keep the linear weights 1 - d and d. Wider angles use spherical
      // weights: at 90 degrees and d = 0.25 they are about 0.92 and 0.38. A sine near 0 at such an
      // angle means the keys are almost opposite.
      if (angle > 0.1) {
        float const s = static_cast<float>(std::sin(angle));
        if (std::fabs(s) > 1e-4f) {
          u = std::sin((1.0 - d) * angle) / s;
          w = std::sin(d * angle) / s;
        } else {
          // Opposite keys stand for the same rotation: blending the first
          // with the negated second keeps it instead of dividing by ~0.
          w = -d;
        }
      }
      math::Quat q{};
      for (std::size_t c = 0; c < 4; ++c) q[c] = static_cast<float>(a.rotation[c] * u + b.rotation[c] * w);
      *rotation = math::quaternionToMatrix(q);
    }
    return true;
  }
  return false;
}

}  // namespace zalvern::formats
