#pragma once
// SCENE and AREA records: a scene is an entry script with tables of character
// and object placements, zones, object definitions, characters, points,
// cameras and Tag addresses; an area carries the same body 32 bytes further
// in, plus its own names and settings.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/camera_record.h"
#include "formats/result.h"

namespace zalvern::formats {

// One 276-byte character row of a SCENE or AREA entry.
struct CharacterRecord {
  static constexpr std::size_t kSize = 276;

  int32_t textOffset1 = 0;
  int32_t textOffset2 = 0;
  std::string text1;     // UTF-8, from the entry at textOffset1
  std::string text2;
  std::string rawText1;  // unconverted bytes up to the first NUL
  std::string rawText2;
  std::string text8;     // row offset 8, 32 bytes
  std::string text40;    // row offset 40, 32 bytes
  std::string animationSet;  // row offset 72: the "ANIMS/" bank and ".CTL" name
  std::string text81;
  std::string text90;
  std::string text108;
  std::string text116;
  std::string text124;
  std::string text128;
  std::string text136;
  std::string modelName;     // row offset 144: the ".3DO" model name
  int16_t value270 = 0;
  uint16_t characterId = 0;  // row offset 272
  // The raw row; the character's statistics and held object are written
  // into it while the record is loaded, the record otherwise shared read-only.
  mutable std::array<uint8_t, kSize> row{};

  // Whether the row names a text 1 or 2 (offset 0 names none).
  bool hasText1() const { return textOffset1 != 0; }
  bool hasText2() const { return textOffset2 != 0; }

  // The s32 at a byte offset of the raw row; 0 when it does not fit.
  int32_t rawInt(std::size_t offset) const;

  // Control-file name 0 to 2 (row offsets 72, 81 and 90); the first is the
  // animation set. Empty outside 0..2.
  std::string const& controlFileName(int index) const;
  // The object the character holds (row offset 270).
  int16_t heldObject() const { return value270; }
};

struct CharacterPlacement {
  // Written by the characters when they place one, and both by a hand-over
  // of control; the records are otherwise shared read-only.
  mutable int16_t slot = 0;
  mutable int16_t characterId = 0;
  std::array<int32_t, 3> position{};  // world units
  int16_t heading = 0;                // degrees
  int16_t placedBit = 0;              // scenario state section 3
};

struct ObjectPlacement {
  // The scene-object slot, written by the scene objects when they place
  // the object; the records are otherwise shared read-only.
  mutable int16_t slot = 0;
  int16_t objectId = 0;
  std::array<int32_t, 3> position{};  // world units
  std::array<int16_t, 3> angles{};    // degrees
  int16_t placementIndex = 0;         // scenario state section 2
};

struct SceneZone {
  std::array<uint32_t, 3> scripts{};                   // 0 = none
  std::array<std::array<int32_t, 3>, 4> corners{};    // world units; y lowered by 9
  uint16_t facingCentre = 0;                           // degrees
  uint16_t facingWidth = 0;                            // degrees; 0 = no window
  int16_t tag = 0;
  int16_t value = 0;
};

struct SceneObjectDefinition {
  std::array<int16_t, 7> values{};  // the first is the object id
  std::string modelName;            // UTF-8
  int16_t objectId() const { return values[0]; }
};

struct ScenePoint {
  std::array<int32_t, 3> position{};  // AREA: world units; SCENE: as stored
  int16_t angle = 0;                  // AREA: degrees; SCENE: as stored
  int16_t value = 0;
};

struct SceneAddress {
  uint32_t offset = 0;  // of the bytecode; 0 = none
  int16_t number = 0;
  int16_t value = 0;
};

struct Scene {
  uint32_t entryScript = 0;  // 0 = none
  std::vector<CharacterPlacement> characterPlacements;  // table 1
  std::vector<ObjectPlacement> objectPlacements;        // table 2
  std::vector<SceneZone> zones;                         // table 3
  std::vector<SceneObjectDefinition> objectDefinitions; // table 4
  std::vector<CharacterRecord> characters;              // table 5
  std::vector<ScenePoint> points;                       // table 6
  std::vector<CameraRecord> cameras;                    // table 7
  std::vector<SceneAddress> addresses;                  // table 8
  std::vector<uint8_t> bytes;  // the whole entry; its scripts run on it
};

struct Area {
  Scene scene;
  std::array<uint8_t, 32> raw8{};  // entry offsets 8 to 39, kept
  std::string decorName;           // + ".3DO"
  std::string scriptName;          // + ".SCX"
  std::string navMapName;          // + ".MPT"
  std::string pathGraphName;       // + ".OPT"
  std::string animationSetName;    // + ".ANI"
  std::string skyName;
  uint16_t musicTrack = 0;         // 0 = none
  std::array<uint32_t, 4> ambientColours{};
  uint32_t fogDistance = 0;
  std::array<uint32_t, 2> pedestrianSkins{};
  std::array<uint16_t, 2> vehicleSkins{};
  uint16_t weather = 0;
  uint16_t ambientMode = 0;
};

Result<Scene> parseSceneRecord(std::span<uint8_t const> entry, unsigned base, unsigned minimumSize,
                               bool convertPoints);
Result<Scene> parseScene(std::span<uint8_t const> entry);
Result<Area> parseArea(std::span<uint8_t const> entry);

// The row's own fields (the two texts are filled by the reader).
CharacterRecord toCharacterRecord(std::span<uint8_t const> row);

// A NUL-terminated text of the entry, as UTF-8; offset 0 gives "".
Result<std::string> readRecordText(std::span<uint8_t const> entry, unsigned offset);

}  // namespace zalvern::formats
