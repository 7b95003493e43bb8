#pragma once
// Control files (.CTL): a character's move graph. Moves are grouped; each
// move links to parent and child moves of its group and may link to a move of
// another group; move flags switch optional blocks on; profiles drive fights;
// each move names an animation bank stored once per distinct name. The moves,
// their names and lists, the profiles' items and the banks' tracks lie in one
// arena per file (formats/arena.h), which the records view.

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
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
    // The fighting data of the record: the kind word (byte 0 the kind, bytes
    // 2 and 3 fight flags), a reaction kind and the guard bits.
    uint32_t kindWord = 0;
    int16_t kind = 0;
    uint16_t guardBits = 0;
    std::string_view name;
    std::span<uint32_t const> parents;   // move indices within the group
    std::span<uint32_t const> children;  // move indices within the group
    CtlRef link;
    bool hasRotationBlock = false;
    bool hasSecondBlock = false;
    bool hasParameterBlock = false;
    std::array<float, 5> rotationBlock{};  // the first 20 of its 24 bytes
    std::array<float, 5> secondBlock{};
    std::array<uint32_t, 10> parameterBlock{};
    std::string_view secondName;
    std::span<Voice const> voices;
    int32_t bankIndex = -1;  // into banks

    // A rotation or translation window: active from `start` to `end` (frames),
    // `values` per frame (degrees for a rotation, units for a translation).
    struct Window {
      float start = 0.0f;
      float end = 0.0f;
      std::array<float, 3> values{};
    };

    // What the move graph walk reads, named over the raw record:
    //   word 1         inputCondition (logical input bits the move answers)
    //   words 3-6      moveParameter (s32), windowStart, windowEnd, linkFrame
    //                  (the last three f32 frames)
    //   shorts 0-4     orderAndStep (bit 0x20: children last to first; top
    //                  four bits: frame step; byte 76 bit 3 also marks
    //                  voices), blendFrames, linkFrameOffset, comboPolls, level
    //   second name    modeCommand
    //   rotation block rotation {start, end, angles}, present as hasRotation
    //   second block   translation {start, end, vector}, present as
    //                  hasTranslation
    uint32_t inputCondition() const { return word1; }
    int32_t moveParameter() const { return static_cast<int32_t>(words3to6[0]); }
    float windowStart() const { return std::bit_cast<float>(words3to6[1]); }
    float windowEnd() const { return std::bit_cast<float>(words3to6[2]); }
    float linkFrame() const { return std::bit_cast<float>(words3to6[3]); }
    uint16_t orderAndStep() const { return static_cast<uint16_t>(shorts[0]); }
    uint16_t blendFrames() const { return static_cast<uint16_t>(shorts[1]); }
    uint16_t linkFrameOffset() const { return static_cast<uint16_t>(shorts[2]); }
    uint16_t comboPolls() const { return static_cast<uint16_t>(shorts[3]); }
    uint16_t level() const { return static_cast<uint16_t>(shorts[4]); }
    std::string_view modeCommand() const { return secondName; }
    bool hasRotation() const { return hasRotationBlock; }
    bool hasTranslation() const { return hasSecondBlock; }
    Window rotation() const { return windowOf(rotationBlock); }
    Window translation() const { return windowOf(secondBlock); }
    // The animation frame step: the top four bits of orderAndStep.
    int frameStep() const { return orderAndStep() >> 12; }

    // An attack's parameter block (flag 0x2000000): attack type, damage,
    // strike mask, the frames of the strike, the ids of the defender's two
    // reactions (-1 none) and the thrower's place relative to its victim.
    bool isAttack() const { return (flags & 0x2000000) != 0; }
    uint32_t attackType() const { return parameterBlock[0]; }
    int32_t damage() const { return static_cast<int32_t>(parameterBlock[1]); }
    int32_t strikeMask() const { return static_cast<int32_t>(parameterBlock[2]); }
    float hitWindowStart() const { return std::bit_cast<float>(parameterBlock[3]); }
    float hitWindowEnd() const { return std::bit_cast<float>(parameterBlock[4]); }
    int32_t reaction1() const { return static_cast<int32_t>(parameterBlock[5]); }
    int32_t reaction2() const { return static_cast<int32_t>(parameterBlock[6]); }
    std::array<float, 3> throwOffset() const {
      return {std::bit_cast<float>(parameterBlock[7]), std::bit_cast<float>(parameterBlock[8]),
              std::bit_cast<float>(parameterBlock[9])};
    }

   private:
    static Window windowOf(std::array<float, 5> const& b) { return {b[0], b[1], {b[2], b[3], b[4]}}; }
  };

  struct Group {
    uint32_t id = 0;
    uint32_t flags = 0;  // bit 0: the start group
    std::string_view name;
    std::span<Move const> moves;
  };

  struct ProfileItem {
    uint32_t firstValue = 0;
    uint32_t lastValue = 0;
    std::span<uint32_t const> actions;
  };

  struct ProfileSlot {
    uint32_t value = 0;
    std::span<ProfileItem const> items;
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
  // What the records view: the file's arena, or the arrays of a control file
  // built in memory.
  std::shared_ptr<void const> storage;

  Group const* findGroup(uint32_t groupId) const;
  int32_t startGroupIndex() const;
  Profile const* findProfile(uint32_t profileId) const;
  // The first move of the group with flag 0x20; none for an index out of range.
  CtlRef startMove(int32_t groupIndex) const;
};

Result<CtlFile> parseCtlFile(Bytes bytes);

}  // namespace zalvern::formats
