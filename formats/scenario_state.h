#pragma once
// ScenarioState: the whole persistent state of a game in progress, in the
// game's own 8,192-byte layout. A new game's state comes from IAM/START, a
// saved game's from a save slot. It is a plain value: copied whole, owned by
// one part at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/result.h"

namespace zalvern::formats {

class ScenarioState {
 public:
  static constexpr std::size_t kSize = 8192;
  static constexpr std::size_t kStartFileSize = 0x1636;
  static constexpr std::size_t kCharacterRecordSize = 276;
  static constexpr std::size_t kTextSize = 256;

  using Image = std::array<uint8_t, kSize>;

  // What a save records of the player: position in world units, heading in degrees.
  struct SavePose {
    bool present = false;
    float x = 0, y = 0, z = 0;
    float heading = 0;
  };

  // An all-zero image (no sections: every indexed accessor refuses).
  ScenarioState() : image_{} {}

  // The layout check: sections in order, padded, inside the image, and the
  // current area inside the area table.
  Result<bool> validate() const;

  std::span<uint8_t const> bytes() const { return image_; }

  // Indexed reads.
  Result<int32_t> variable(int n) const;
  Result<int16_t> linkedScene(int area) const;
  Result<int> placementState(unsigned n) const;  // 0..3
  Result<int> characterPlaced(int n) const;      // 0 or 1
  Result<int> addressEnabled(int n) const;       // 0 or 1
  Result<int> zoneEnabled(unsigned n) const;     // 0 or 1; n & 0x7FFF
  // The u16 entry, or -1 for a list other than 0..2 or an index past its size.
  int objectListEntry(int list, std::size_t index) const;

  // Fixed fields.
  uint16_t currentArea() const;
  uint16_t currentLinkedScene() const;
  uint16_t activeCharacterId() const;  // 0xFFFF = none
  std::span<uint8_t const> activeCharacterRecord() const;
  // The same 276 bytes for writing (the active character's statistics).
  std::span<uint8_t> activeCharacterRecord();
  std::span<uint8_t const> activeCharacterFirstText() const;
  std::span<uint8_t const> activeCharacterSecondText() const;
  // The saved position in file distance units; axis 0..2 (x, y, z), 0 for any other axis.
  int32_t activeCharacterPosition(int axis) const;
  int32_t activeCharacterAngle() const;
  // The u16 count of a kind 0..9 kept at bytes 256 + 2 x kind of the active
  // character's record; 0 for any other kind.
  uint16_t activeCharacterKindCount(int kind) const;

  // Indexed writes: false (nothing written) when the index is outside its section.
  bool setVariable(int n, int32_t value);
  bool setLinkedScene(int area, int16_t scene);
  bool setPlacementState(unsigned n, int value);  // value & 3
  bool setCharacterPlaced(int n, int value);      // value & 1
  bool setAddressEnabled(int n, bool on);
  bool setZoneEnabled(unsigned n, bool on);       // n & 0x7FFF
  // Writes the low 16 bits; ignored when out of range.
  void setObjectListEntry(int list, std::size_t index, int value);

  // Makes another character the active one: record bytes 8..275 and the texts
  // to be set (raw Windows-1252, under 256 bytes each). False, writing nothing,
  // when the record is short or a text too long.
  bool storeActiveCharacter(std::span<uint8_t const> record, std::string const& first, bool setFirst,
                            std::string const& second, bool setSecond);

  // Writes the area and its linked scene (and the pose, when present) into
  // the live state and returns a copy of the whole image.
  Image snapshotForSave(int16_t area, int16_t linkedScene, SavePose const& pose);

  // The byte offset of element `index` of a section of `bits`-bit elements.
  Result<std::size_t> sectionElement(int section, int index, int bits) const;

 private:
  friend Result<ScenarioState> parseScenarioState(std::span<uint8_t const> bytes);

  uint32_t sectionOffset(int section) const;
  uint16_t sectionCount(int section) const;
  Result<int> readBit(int section, int index) const;
  bool writeBit(int section, int index, bool on);

  Image image_;
};

// Exactly 8,192 bytes, validated.
Result<ScenarioState> parseScenarioState(std::span<uint8_t const> bytes);
// The 5,686 bytes of IAM/START made into a new game's state (zero-filled tail).
Result<ScenarioState> parseStartFile(std::span<uint8_t const> bytes);

}  // namespace zalvern::formats
