#pragma once
// Writer of control files (.CTL) for tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ctl_file.h"

namespace zalvern::testing {

struct CtlMoveSpec {
  uint32_t id = 0;
  uint32_t flags = 0;
  std::string name;  // raw bytes; written when flags & 0x8002 is 0
  std::vector<uint32_t> parentIds;
  std::vector<uint32_t> childIds;
  uint32_t linkId = 0;
  uint32_t word1 = 0;
  std::array<uint32_t, 4> words3to6{};
  uint32_t kindWord = 0;
  int16_t kind = 0;
  uint16_t guardBits = 0;
  std::array<int16_t, 5> shorts{};  // bit 3 of the first is set when voices are given
  std::array<float, 5> rotationBlock{};  // written when flags & 0x140
  std::array<float, 5> secondBlock{};    // written when flags & 0x280
  std::string secondName;                // written when flags & 0x10
  std::array<uint32_t, 10> parameterBlock{};  // written when flags & 0x2000000
  std::vector<formats::CtlFile::Voice> voices;
  // The bank written for the first move of each bank key; empty: a bank of
  // one frame and no tracks.
  std::vector<uint8_t> bank;
};

// The named move fields the move-graph walk reads, for writing them into the
// raw words of a CtlMoveSpec.
struct CtlMoveFields {
  uint32_t inputCondition = 0;
  int32_t moveParameter = 0;
  float windowStart = 0.0f;
  float windowEnd = 0.0f;
  float linkFrame = 0.0f;
  uint16_t orderAndStep = 0;
  uint16_t blendFrames = 0;
  uint16_t linkFrameOffset = 0;
  uint16_t comboPolls = 0;
  uint16_t level = 0;
};

// Stores the fields in word 1, words 3-6 and the five shorts.
void setMoveFields(CtlMoveSpec& move, CtlMoveFields const& fields);

// The fields of an attack's parameter block.
struct CtlAttackFields {
  uint32_t attackType = 0;
  int32_t damage = 0;
  int32_t strikeMask = 0;
  float windowStart = 0.0f;
  float windowEnd = 0.0f;
  int32_t reaction1 = -1;
  int32_t reaction2 = -1;
  std::array<float, 3> throwOffset{};
};

// Marks the move as an attack (flag 0x2000000) and stores the fields in its
// parameter block.
void setAttackFields(CtlMoveSpec& move, CtlAttackFields const& fields);

struct CtlGroupSpec {
  uint32_t id = 0;
  uint32_t flags = 0;
  std::string name;
  std::vector<CtlMoveSpec> moves;
};

struct CtlItemSpec {
  uint32_t firstValue = 0;
  uint32_t lastValue = 0;
  std::vector<uint32_t> actions;
};

struct CtlProfileSpec {
  uint32_t id = 0;
  std::array<int16_t, 4> values{};
  std::array<uint32_t, 12> slotValues{};
  std::array<std::vector<CtlItemSpec>, 12> slotItems;
};

struct CtlSpec {
  uint32_t headerWord = 0;
  std::vector<CtlGroupSpec> groups;
  std::vector<CtlProfileSpec> profiles;
};

// The sections in file order; moves sharing a name (ASCII case ignored) share
// the bank of the first of them.
std::vector<uint8_t> writeCtlFile(CtlSpec const& spec);

// Offset of the section that follows the move records.
size_t ctlNamesOffset(CtlSpec const& spec);

}  // namespace zalvern::testing
