#include "formats/scx.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "formats/decode_budget.h"
#include "formats/first_index.h"
#include "formats/game_text.h"
#include "formats/scx_cursor.h"
#include "formats/table_reader.h"
#include "math/rotation.h"

namespace zalvern::formats {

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

ScxCommand readCommand(uint8_t const* p) {
  ScxCommand c;
  c.code = loadU32(p);
  c.word1 = loadU32(p + 4);
  c.parameterIndex = loadU32(p + 8);
  c.next = loadI32(p + 12);
  c.runLimit = loadI32(p + 16);
  c.runsDone = loadU32(p + 20);
  return c;
}

class ScxReader {
 public:
  ScxReader(Bytes file, uint32_t payloadSize)
      : file_(file), cursor_(file.subspan(kScxHeaderSize, payloadSize)), data_(kScxHeaderSize + payloadSize) {
    out_.payloadSize = payloadSize;
  }

  Result<Scx> read() {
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
    return extentFits(file_.size(), data_, extentOf(headerSize, 1, dataSize));
  }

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

  Status readPaths() {
    auto table = takeTable("3DP table", 32);
    if (!table.ok()) return failureOf(table);
    table.value().readInto(out_.pathNames, [](uint8_t const* row) {
      return ScxNamedValue{gameTextToUtf8(row, 24), loadU32(row + 28)};
    });
    for (uint64_t i = 0; i < table.value().count(); ++i) {
      uint32_t header[2];
      if (!readFileWords(file_, data_, header, 2) || !blockFits(8, header[1])) {
        return Failure{"SCX: truncated 3DP block"};
      }
      if (header[1] < 4) return Failure{"SCX: empty 3DP block"};
      auto block = readPathBlock(file_.subspan(static_cast<size_t>(data_ + 8), header[1]));
      if (!block.ok()) return failureOf(block);
      paths_.push_back(std::move(block).value());
      addBlock(ScxBlock::kPath, 8, header[1], 0);
    }
    return true;
  }

  static Result<std::vector<ScxPath>> readPathBlock(Bytes block) {
    ByteCursor cursor(block);
    uint32_t const pathCount = cursor.u32();
    std::vector<ScxPath> paths;
    paths.reserve(std::min<uint64_t>(pathCount, cursor.remaining() / 28));
    for (uint32_t i = 0; i < pathCount; ++i) {
      if (!cursor.need(28)) return Failure{"SCX: truncated 3DP path"};
      ScxPath path;
      path.name = gameTextToUtf8(cursor.bytes(20).data(), 20);
      path.value = cursor.i32();
      uint32_t const keyCount = cursor.u32();
      if (!cursor.need(extentOf(0, keyCount, kPathKeySize))) {
        return Failure{"SCX: truncated 3DP path keys"};
      }
      path.keys.resize(keyCount);
      for (auto& key : path.keys) {
        key.time = cursor.f32();
        for (auto& v : key.position) v = cursor.f32();
        for (auto& v : key.rotation) v = cursor.f32();
      }
      paths.push_back(std::move(path));
    }
    if (cursor.remaining() != 0) return Failure{"SCX: 3DP block size does not match its content"};
    return paths;
  }

  Status readBanks() {
    auto table = takeTable("3DA table", 36);
    if (!table.ok()) return failureOf(table);
    table.value().readInto(out_.bankNames, [](uint8_t const* row) {
      return ScxNamedValue{gameTextToUtf8(row, 24), loadU32(row + 32)};
    });
    // Each bank may read on to the end of the file: one budget for them all.
    DecodeBudget budget(file_.size());
    for (uint64_t i = 0; i < table.value().count(); ++i) {
      uint32_t header[2];
      if (!readFileWords(file_, data_, header, 2) || header[1] < 8 || !blockFits(8, header[1])) {
        return Failure{"SCX: truncated 3DA block"};
      }
      uint32_t const size = header[1];
      uint32_t const frameCount = loadU32(file_.data() + data_ + 8);
      uint32_t const trackCount = loadU32(file_.data() + data_ + 12);
      if (size < extentOf(4, trackCount, 40)) {
        return Failure{"SCX: 3DA bank too small for its tracks"};
      }
      out_.bankHeaders.emplace_back(frameCount, trackCount);
      // The bank is bounded by the file, not by its block.
      auto bank = parseAnimBank(file_, data_ + 8, nullptr, &budget);
      if (!bank.ok()) return Failure{"SCX: 3DA bank: " + bank.error()};
      out_.banks.push_back(std::make_shared<AnimBank const>(std::move(bank).value()));
      addBlock(ScxBlock::kAnimBank, 8, size, 0);
    }
    return true;
  }

  Status readObjects() {
    if (!cursor_.need(4)) return scxOverrunError("object table");
    uint32_t const count = cursor_.u32();
    auto headerTable = takeRows(cursor_, count, kObjectHeaderSize, [] { return scxOverrunError("object headers"); });
    if (!headerTable.ok()) return failureOf(headerTable);
    TableRows const& headers = headerTable.value();
    auto pool = takeTable("parameter pool", 4);
    if (!pool.ok()) return failureOf(pool);
    pool.value().readInto(out_.parameterPool, [](uint8_t const* row) { return loadU32(row); });

    size_t const first = out_.objects.size();
    out_.objects.resize(first + count);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t const* h = headers.row(i);
      ScxObject& object = out_.objects[first + i];
      object.name = gameTextToUtf8(h + 4, 20);
      object.objectId = loadI16(h + 26);
      object.stateFlags = static_cast<uint16_t>(loadU16(h + 30) & ~0xFu);
      object.currentStep = loadU32(h + 36);
      object.loopLimit = loadI32(h + 52);
      object.loopsDone = loadU32(h + 56);
      object.elapsedTime = loadF32(h + 88);
      object.objectFlags = h[92];
      object.holdsTurn = h[93];
    }
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t const* h = headers.row(i);
      if (auto s = readObjectBody(out_.objects[first + i], loadU32(h + 32), loadU32(h + 44)); !s.ok()) {
        return s;
      }
    }
    return true;
  }

  Status readObjectBody(ScxObject& object, uint32_t stepCount, uint32_t commandCount) {
    if (!cursor_.need(1)) return scxOverrunError("object link");
    if (cursor_.u8() != 0) {
      if (!cursor_.need(kLinkNameSize)) return scxOverrunError("parent object name");
      object.hasLink = true;
      object.linkName = gameTextToUtf8(cursor_.bytes(kLinkNameSize).data(), kLinkNameSize);
    }
    uint64_t const recordCount = static_cast<uint64_t>(stepCount) + commandCount;
    auto recordTable =
        takeRows(cursor_, recordCount, kCommandSize, [] { return scxOverrunError("steps and commands"); });
    if (!recordTable.ok()) return failureOf(recordTable);
    TableRows const& records = recordTable.value();
    object.steps.resize(stepCount);
    object.commands.resize(commandCount);
    for (uint64_t r = 0; r < recordCount; ++r) {
      ScxCommand const c = readCommand(records.row(r));
      bool const valid = c.parameterIndex < out_.parameterPool.size() &&
                         (c.next == -1 || (c.next >= 0 && static_cast<uint32_t>(c.next) < commandCount));
      if (!valid) {
        return Failure{"SCX: object \"" + object.name + "\": parameter or command index out of range"};
      }
      if (r < stepCount) object.steps[r] = c;
      else object.commands[r - stepCount] = c;
    }
    if (auto s = readNameList(object.nodeNames); !s.ok()) return s;
    return readNameList(object.otherNames);
  }

  Status readNameList(std::vector<std::string>& names) {
    auto table = takeTable("object name table", 8);
    if (!table.ok()) return failureOf(table);
    names.reserve(std::min<uint64_t>(table.value().count(), cursor_.remaining() / kListNameSize));
    for (uint64_t i = 0; i < table.value().count(); ++i) {
      if (!cursor_.need(kListNameSize)) return scxOverrunError("script object names");
      names.push_back(gameTextToUtf8(cursor_.bytes(kListNameSize).data(), kListNameSize));
    }
    return true;
  }

  Status readSounds() {
    auto table = takeTable("WAV table", 26);
    if (!table.ok()) return failureOf(table);
    table.value().readInto(out_.sounds, [](uint8_t const* row) {
      return ScxNamedId{gameTextToUtf8(row, 22), loadU16(row + 24)};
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
    table.value().readInto(out_.sprites, [](uint8_t const* row) {
      return ScxNamedId{gameTextToUtf8(row, 23), loadU16(row + 32)};
    });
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
    table.value().readInto(out_.modelNames, [](uint8_t const* row) { return gameTextToUtf8(row, 24); });
    if (table.value().count() != 0) return Failure{"SCX: scene 3DO models not supported"};
    return true;
  }

  Status readNodes() {
    auto table = takeTable("node table", kNodeRowSize);
    if (!table.ok()) return failureOf(table);
    out_.nodeCount = static_cast<uint32_t>(table.value().count());
    return true;
  }

  Status readMessages() {
    auto table = takeTable("message names", 32);
    if (!table.ok()) return failureOf(table);
    table.value().readInto(out_.messageNames, [](uint8_t const* row) { return gameTextToUtf8(row, 32); });
    return true;
  }

  Status readCameraBlock() {
    uint32_t header[2];
    if (!readFileWords(file_, data_, header, 2) || !blockFits(8, header[1])) {
      return Failure{"SCX: truncated camera block"};
    }
    out_.hasCamera = true;
    addBlock(ScxBlock::kCamera, 8, header[1], 0);
    return true;
  }

  Result<Scx> finish() {
    if (cursor_.remaining() != 0) return Failure{"SCX: bytes after 0xDEADFFFF in the payload"};
    out_.dataEnd = data_;
    linkObjects();
    for (auto const& block : out_.blocks) {
      if (block.kind != ScxBlock::kCamera) continue;
      auto camera = parseScxCamera(file_.subspan(static_cast<size_t>(block.dataOffset), block.size));
      if (!camera.ok()) return failureOf(camera);
      out_.camera = std::make_shared<ScxCameraFile const>(std::move(camera).value());
      attachEditings(*out_.camera);
    }
    out_.paths = std::make_shared<std::vector<std::vector<ScxPath>> const>(std::move(paths_));
    return std::move(out_);
  }

  // Pairs each object that names a link with the first object of that name.
  // A later link to an already paired object re-pairs it; its earlier partner
  // keeps pointing at it.
  void linkObjects() {
    FirstIndex<std::string_view> byName;
    byName.reserve(out_.objects.size());
    for (size_t i = 0; i < out_.objects.size(); ++i) byName.add(out_.objects[i].name, static_cast<uint32_t>(i));
    byName.sort();
    for (size_t a = 0; a < out_.objects.size(); ++a) {
      ScxObject& objectA = out_.objects[a];
      if (!objectA.hasLink) continue;
      uint32_t const* found = byName.find(objectA.linkName);
      if (found == nullptr) continue;
      size_t const b = *found;
      ScxObject& objectB = out_.objects[b];
      objectA.partner = -1;
      objectB.partner = -1;
      if (b == a) continue;
      objectA.partner = static_cast<int32_t>(b);
      objectB.partner = static_cast<int32_t>(a);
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
    byId.reserve(out_.objects.size());
    for (size_t i = 0; i < out_.objects.size(); ++i) byId.add(out_.objects[i].objectId, static_cast<uint32_t>(i));
    byId.sort();
    for (auto const& editing : camera.editings) {
      uint32_t const* found = byId.find(editing.objectId);
      if (found == nullptr) continue;
      auto& slots = out_.objects[*found].cameraEditings;
      bool present = false;
      for (uint8_t id : slots) present = present || id == editing.id;
      if (present) continue;
      for (auto& slot : slots) {
        if (slot == 0) { slot = editing.id; break; }
      }
    }
  }

  Bytes file_;
  ByteCursor cursor_;
  uint64_t data_;  // the data position D
  Scx out_;
  std::vector<std::vector<ScxPath>> paths_;
};

}  // namespace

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

bool ScxPath::sampleAt(float time, std::array<float, 3>& position, std::array<float, 9>* rotation,
                       int mode) const {
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    ScxPathKey const& a = keys[i];
    ScxPathKey const& b = keys[i + 1];
    if (!(a.time <= time && time <= b.time)) continue;
    for (ScxPathKey const* exact : {&a, &b}) {
      if (time != exact->time) continue;
      position = exact->position;
      if (rotation != nullptr) *rotation = math::quaternionToMatrix(exact->rotation);
      return true;
    }
    float const d = (time - a.time) / (b.time - a.time);
    if (mode == 1) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        position[axis] = a.position[axis] + (b.position[axis] - a.position[axis]) * d;
      }
    }
    if (rotation != nullptr) {
      double cosine = 0.0;
      for (std::size_t c = 0; c < 4; ++c) cosine += static_cast<double>(a.rotation[c]) * b.rotation[c];
      double const angle = std::acos(std::clamp(cosine, -1.0, 1.0));
      double u = 1.0 - d;
      double w = d;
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
