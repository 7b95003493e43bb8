#pragma once
// Scene-effect (SFX) files: animation descriptors, animation records, emitter
// slots, emitter entries, paths and node groups. Apart from cutting names,
// no field is interpreted: each table is checked against the file and copied.

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct SceneEffects {
  // Words 0-3 and 5-9 of a 40-byte descriptor row.
  struct AnimationDescriptor {
    std::array<uint32_t, 9> words{};
  };

  // The record's first field is its id, the second the value of the
  // animation bank it runs with; the nine words are its flags and its two
  // effect channels.
  struct AnimationRecord {
    int32_t first = 0;
    int16_t second = 0;
    std::array<uint32_t, 9> words{};

    enum Flag : uint32_t { kChannelAEmits = 0x8, kChannelBEmits = 0x10, kCinematic = 0x80 };
    struct Channel {
      int32_t effectId = 0;
      float start = 0.0f;
      float end = 0.0f;
      int32_t nodeId = 0;
    };
    int32_t id() const { return first; }
    int16_t bankValue() const { return second; }
    uint32_t flags() const { return words[0]; }
    // Channel 0 is A (words 1-4), channel 1 is B (words 5-8).
    Channel channel(int index) const {
      std::size_t const b = index == 0 ? 1 : 5;
      return {static_cast<int32_t>(words[b]), std::bit_cast<float>(words[b + 1]), std::bit_cast<float>(words[b + 2]),
              static_cast<int32_t>(words[b + 3])};
    }
  };

  // An effect definition: a sound, and a burst of sprite particles.
  struct EmitterSlot {
    std::array<uint32_t, 17> words{};
    uint16_t value = 0;
    std::string name;  // up to 8 raw bytes
    uint8_t byte = 0;

    enum Flag : uint32_t {
      kFade = 0x2,
      kGrow = 0x4,
      kRandomAngle = 0x10,
      kJitter = 0x40,
      kExtraDraw = 0x80,
      kLongerLifetime = 0x100,
      kAccelerationSign = 0x600,  // 0 negative, 0x200 positive, else none
      kWiderSpread = 0x1000,
      kShrink = 0x2000,
      kLoopingSound = 0x4000,
    };
    // Sound and sprite ids of -1 or 0xFFFF name nothing.
    static constexpr bool names(int32_t id) { return id != -1 && id != 0xFFFF; }

    int32_t id() const { return static_cast<int32_t>(words[0]); }
    int32_t soundId() const { return static_cast<int32_t>(words[1]); }
    int32_t spriteId() const { return static_cast<int32_t>(words[2]); }
    uint32_t flags() const { return words[3]; }
    std::array<float, 3> direction() const { return {real(4), real(5), real(6)}; }
    float acceleration() const { return real(7); }
    float lifetime() const { return real(8); }
    float soundDelay() const { return real(9); }
    float particleDelay() const { return real(10); }
    uint32_t startColour() const { return words[12]; }
    uint32_t endColour() const { return words[13]; }
    float spriteSize() const { return real(14); }
    float spreadAngle() const { return real(15); }
    float spin() const { return real(16); }
    uint16_t particleCount() const { return value; }
    uint8_t spriteMode() const { return byte; }

   private:
    float real(std::size_t i) const { return std::bit_cast<float>(words[i]); }
  };

  // An emitter placed on the decor nodes whose names begin with a key.
  struct EmitterEntry {
    std::array<uint32_t, 4> words{};

    int32_t effectId() const { return static_cast<int32_t>(words[0]); }
    int32_t nodeKey() const { return static_cast<int32_t>(words[1]); }
    float lifetime() const { return std::bit_cast<float>(words[2]); }
    int32_t period() const { return static_cast<int32_t>(words[3]); }
  };

  // A travelling effect: a mover along a route (a node group).
  struct Path {
    uint32_t id = 0;
    std::string name;                // up to 4 raw bytes
    std::array<uint32_t, 6> words{};  // at 8, 12, 16, 40, 44, 52
    std::array<float, 2> values{};    // at 56, 60
    std::array<uint32_t, 3> tail{};   // at 64, 68, 72

    uint32_t triggerKind() const { return words[0]; }
    int32_t triggerObject() const { return static_cast<int32_t>(words[1]); }
    int32_t routeId() const { return static_cast<int32_t>(words[2]); }
    int32_t referenceType() const { return static_cast<int32_t>(words[3]); }
    int32_t referenceKey() const { return static_cast<int32_t>(words[4]); }
    int32_t effectId() const { return static_cast<int32_t>(words[5]); }
    float startDelay() const { return values[0]; }
    float time() const { return values[1]; }
    int32_t loopCount() const { return static_cast<int32_t>(tail[0]); }
    int32_t loopsDone() const { return static_cast<int32_t>(tail[1]); }
    uint32_t flags() const { return tail[2]; }
  };

  // A route: its points are the nodes.
  struct NodeGroup {
    uint32_t id = 0;
    std::string name;  // up to 4 raw bytes
    uint32_t value = 0;
    std::vector<std::array<uint32_t, 8>> nodes;

    struct Point {
      int32_t index = 0;
      int32_t effectId = 0;
      std::array<float, 3> position{};
      float duration = 0.0f;  // of the segment that starts at the point
      int32_t referenceType = 0;
      int32_t referenceKey = 0;
    };
    static Point point(std::array<uint32_t, 8> const& w) {
      return {static_cast<int32_t>(w[0]),
              static_cast<int32_t>(w[1]),
              {std::bit_cast<float>(w[2]), std::bit_cast<float>(w[3]), std::bit_cast<float>(w[4])},
              std::bit_cast<float>(w[5]),
              static_cast<int32_t>(w[6]),
              static_cast<int32_t>(w[7])};
    }
  };

  std::vector<AnimationRecord> records;
  std::vector<EmitterSlot> slots;
  // The 80 bytes from the emitter entry count on, read as one more slot row
  // (zero past the end of the file).
  EmitterSlot tableRecord;
  std::array<uint8_t, 80> tableBytes{};
  uint64_t tableByteCount = 0;  // how many of those bytes the file held
  std::vector<EmitterEntry> entries;
  std::vector<Path> paths;
  std::vector<NodeGroup> nodeGroups;
  uint8_t descriptorCount = 0;
  uint8_t recordCount = 0;
};

Result<SceneEffects> parseSceneEffects(Bytes bytes);
Result<std::vector<SceneEffects::AnimationDescriptor>> parseSfxDescriptors(Bytes bytes);
SceneEffects::EmitterSlot readSoundEmitter(std::span<uint8_t const, 80> row);

}  // namespace zalvern::formats
