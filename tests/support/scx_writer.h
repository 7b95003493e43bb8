#pragma once
// Writer of scene scripts (.SCX) for tests: each call appends one tagged
// table to the payload and its blocks to the data area, in call order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/scx.h"
#include "tests/support/byte_writer.h"

namespace zalvern::testing {

struct ScxPathSpec {
  std::string name;
  int32_t value = 0;
  std::vector<formats::ScxPathKey> keys;
};

struct ScxPathBlockSpec {
  std::string rowName;
  uint32_t rowValue = 0;
  std::vector<ScxPathSpec> paths;
};

struct ScxBankSpec {
  std::string rowName;
  uint32_t rowValue = 0;
  std::vector<uint8_t> bank;  // the block's data
};

struct ScxDataSpec {
  std::string name;
  uint16_t id = 0;
  std::vector<uint8_t> data;
};

struct ScxSpriteSpec {
  std::string name;
  uint16_t id = 0;
  std::vector<uint8_t> model;
  std::vector<uint8_t> texture;
};

struct ScxObjectSpec {
  std::string name;
  int16_t objectId = 0;
  uint16_t stateFlags = 0;
  uint32_t currentStep = 0;
  int32_t loopLimit = -1;
  uint32_t loopsDone = 0;
  float elapsedTime = 0.0f;
  uint8_t objectFlags = 0;
  uint8_t holdsTurn = 0;
  std::optional<std::string> linkName;
  std::vector<formats::ScxCommand> steps;
  std::vector<formats::ScxCommand> commands;
  std::vector<std::string> nodeNames;
  std::vector<std::string> otherNames;
};

class ScxWriter {
 public:
  static constexpr uint32_t kTagPaths = 0xDEAD0000;
  static constexpr uint32_t kTagBanks = 0xDEAD0001;
  static constexpr uint32_t kTagObjects = 0xDEAD0002;
  static constexpr uint32_t kTagSounds = 0xDEAD0003;
  static constexpr uint32_t kTagSprites = 0xDEAD0004;
  static constexpr uint32_t kTagModels = 0xDEAD0005;
  static constexpr uint32_t kTagNodes = 0xDEAD0006;
  static constexpr uint32_t kTagMessages = 0xDEAD0007;
  static constexpr uint32_t kTagEmpty = 0xDEAD0008;
  static constexpr uint32_t kTagCamera = 0xDEAD000A;
  static constexpr uint32_t kTagEnd = 0xDEADFFFF;

  ScxWriter& paths(std::vector<ScxPathBlockSpec> const& blocks);
  ScxWriter& banks(std::vector<ScxBankSpec> const& banks);
  ScxWriter& objects(std::vector<ScxObjectSpec> const& objects, std::vector<uint32_t> const& pool);
  ScxWriter& sounds(std::vector<ScxDataSpec> const& sounds);
  ScxWriter& sprites(std::vector<ScxSpriteSpec> const& sprites);
  ScxWriter& models(std::vector<std::string> const& names);
  ScxWriter& nodes(uint32_t count);
  ScxWriter& messageNames(std::vector<std::string> const& names);
  ScxWriter& emptyTag();
  ScxWriter& camera(std::vector<uint8_t> const& cameraFile);
  ScxWriter& word(uint32_t value);  // any payload word, such as an unknown tag
  ScxWriter& end();

  ByteWriter& payload() { return payload_; }
  ByteWriter& dataArea() { return data_; }

  // Header (magic, version 5, payload size) + payload + data area.
  std::vector<uint8_t> bytes() const;

 private:
  ByteWriter payload_;
  ByteWriter data_;
};

// The path block data (path count, then the paths) of one 3DP block.
std::vector<uint8_t> writeScxPathBlock(std::vector<ScxPathSpec> const& paths);

}  // namespace zalvern::testing
