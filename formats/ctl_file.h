#pragma once
// Control files (.CTL): a character's move graph. Moves are grouped; each
// move links to parent and child moves of its group and may link to a move of
// another group; move flags switch optional blocks on; profiles drive fights;
// each move names an animation bank stored once per distinct name.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

// A move of a control file: group index and move index; (-1, -1) is none.
struct CtlRef {
  int32_t group = -1;
  int32_t move = -1;

  bool valid() const { return group >= 0; }
  friend bool operator==(CtlRef const&, CtlRef const&) = default;
};

struct CtlFile {
  // A voice record, kept in the file's layout.
  struct Voice {
    std::array<uint8_t, 16> head{};
    uint32_t value = 0;
    std::array<int16_t, 2> shorts{};
    std::array<uint8_t, 2> bytes{};
    uint32_t last = 0;
  };

  struct Move {
    uint32_t fileOffset = 0;  // of its 88-byte record
    uint32_t id = 0;
    uint32_t word1 = 0;
    uint32_t flags = 0;
    std::array<uint32_t, 4> words3to6{};
    std::array<int16_t, 5> shorts{};
    std::string name;
    std::vector<uint32_t> parents;   // move indices within the group
    std::vector<uint32_t> children;  // move indices within the group
    CtlRef link;
    bool hasRotationBlock = false;
    bool hasSecondBlock = false;
    bool hasParameterBlock = false;
    std::array<float, 5> rotationBlock{};  // the first 20 of its 24 bytes
    std::array<float, 5> secondBlock{};
    std::array<uint32_t, 10> parameterBlock{};
    std::string secondName;
    std::vector<Voice> voices;
    int32_t bankIndex = -1;  // into banks
  };

  struct Group {
    uint32_t id = 0;
    uint32_t flags = 0;  // bit 0: the start group
    std::string name;
    std::vector<Move> moves;
  };

  struct ProfileItem {
    uint32_t firstValue = 0;
    uint32_t lastValue = 0;
    std::vector<uint32_t> actions;
  };

  struct ProfileSlot {
    uint32_t value = 0;
    std::vector<ProfileItem> items;
  };

  struct Profile {
    uint32_t id = 0;
    std::array<int16_t, 4> values{};
    std::array<ProfileSlot, 12> slots;
  };

  uint32_t headerWord = 0;
  std::vector<Group> groups;
  std::vector<Profile> profiles;
  std::vector<AnimBank> banks;  // in order of first use
  uint64_t dataEnd = 0;         // file offset after the animation banks

  Group const* findGroup(uint32_t groupId) const;
  int32_t startGroupIndex() const;
  Profile const* findProfile(uint32_t profileId) const;
  // The first move of the group with flag 0x20; none for an index out of range.
  CtlRef startMove(int32_t groupIndex) const;
};

Result<CtlFile> parseCtlFile(Bytes bytes);

}  // namespace zalvern::formats
