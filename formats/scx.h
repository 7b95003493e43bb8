#pragma once
// Scene scripts (.SCX): scripted objects with their steps and chained
// commands, the shared parameter pool, keyed paths, animation banks, the
// locations of sound and sprite blocks, name tables and an optional camera
// file. The result keeps no file bytes; sound and sprite data are found
// through the block list. Names, name lists, paths and banks lie in one arena
// per file (formats/arena.h), which the records view; the objects' steps and
// commands, which the scene runtime updates, lie in one array per copy.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/byte_reader.h"
#include "formats/result.h"
#include "formats/scx_camera.h"

namespace zalvern::formats {

// A step or command record, kept as the file has it.
struct ScxCommand {
  uint32_t code = 0;
  uint32_t word1 = 0;
  uint32_t parameterIndex = 0;  // parameter k is parameterPool[parameterIndex + k]
  int32_t next = -1;            // index into the object's commands, -1 ends the chain
  int32_t runLimit = -1;        // -1: no limit
  uint32_t runsDone = 0;
};

struct ScxPathKey {
  float time = 0.0f;
  std::array<float, 3> position{};
  std::array<float, 4> rotation{};  // quaternion, scalar first
};

struct ScxPath {
  std::string_view name;
  int32_t value = 0;
  std::span<ScxPathKey const> keys;

  // The pose at `time` between the first two keys that enclose it: at a
  // key's own time that key's position and rotation; between keys the
  // rotation is blended (sine weights above 0.1 radian, else linear; not
  // renormalised) and, in mode 1 only, the position linearly. `rotation`
  // (row-major 3 x 3) may be null. False, writing nothing, when no pair
  // encloses the time.
  bool sampleAt(float time, std::array<float, 3>& position, std::array<float, 9>* rotation, int mode) const;
};

struct ScxNamedValue {
  std::string_view name;
  uint32_t value = 0;
};

struct ScxNamedId {
  std::string_view name;
  uint16_t id = 0;
};

struct ScxBlock {
  enum Kind : uint8_t { kPath = 0, kAnimBank = 1, kSound = 2, kSprite = 3, kCamera = 5 };
  uint8_t kind = kPath;
  uint32_t headerOffset = 0;  // file offset of the block's first word
  uint32_t size = 0;          // data size (the model size of a sprite)
  uint32_t secondSize = 0;    // texture size of a sprite, else 0
  uint64_t dataOffset = 0;
};

struct ScxObject {
  std::string_view name;
  int16_t objectId = 0;
  uint16_t active = 0;
  uint16_t stateFlags = 0;
  uint32_t currentStep = 0;
  int32_t loopLimit = -1;  // -1: loop for ever
  uint32_t loopsDone = 0;
  float elapsedTime = 0.0f;
  uint8_t objectFlags = 0;  // bit 0 leads its linked pair, bit 2 collision-tested paths
  uint8_t holdsTurn = 0;
  std::array<uint8_t, 4> cameraEditings{};  // 0: empty
  bool hasLink = false;
  std::string_view linkName;
  int32_t partner = -1;
  // In the command array of the list that holds the object.
  std::span<ScxCommand> steps;
  std::span<ScxCommand> commands;
  std::span<std::string_view const> nodeNames;  // commands name nodes by index into it
  std::span<std::string_view const> otherNames;
  std::vector<int32_t> nodeIndexCache;  // left empty by the reader
  // Model-command overrides per node slot, -1 = none; written at run time.
  std::vector<int> nodeParameterOverrides;
};

// The objects of a script, their steps and commands in one array that the
// objects view. A copy gets an array of its own, viewed by its own objects:
// the scene runtime counts the runs of the commands of its working copy.
class ScxObjectList {
 public:
  ScxObjectList() = default;
  ScxObjectList(ScxObjectList const& other);
  ScxObjectList& operator=(ScxObjectList const& other);
  ScxObjectList(ScxObjectList&&) noexcept = default;
  ScxObjectList& operator=(ScxObjectList&&) noexcept = default;

  // Room for `objects` objects with `commands` steps and commands in all.
  void reserve(std::size_t objects, std::size_t commands);
  // Appends `object` with `stepCount` steps and `commandCount` commands of
  // its own, which fill(records) writes (the steps first).
  template <typename Fill>
  ScxObject& add(ScxObject object, std::size_t stepCount, std::size_t commandCount, Fill&& fill) {
    std::size_t const at = commands_.size();
    std::size_t const count = stepCount + commandCount;
    if (at + count > commands_.capacity()) reserve(objects_.size() + 1, std::max(at + count, 2 * commands_.capacity()));
    // Within the capacity: the array stays where it is.
    commands_.resize(at + count);
    fill(std::span<ScxCommand>(commands_.data() + at, count));
    object.steps = {commands_.data() + at, stepCount};
    object.commands = {commands_.data() + at + stepCount, commandCount};
    objects_.push_back(std::move(object));
    return objects_.back();
  }
  // Appends `object` with copies of `steps` and `commands` as its own.
  ScxObject& add(ScxObject object, std::span<ScxCommand const> steps, std::span<ScxCommand const> commands) {
    return add(std::move(object), steps.size(), commands.size(), [&](std::span<ScxCommand> records) {
      std::copy(steps.begin(), steps.end(), records.begin());
      std::copy(commands.begin(), commands.end(), records.begin() + static_cast<std::ptrdiff_t>(steps.size()));
    });
  }

  std::size_t size() const { return objects_.size(); }
  bool empty() const { return objects_.empty(); }
  ScxObject& operator[](std::size_t i) { return objects_[i]; }
  ScxObject const& operator[](std::size_t i) const { return objects_[i]; }
  auto begin() { return objects_.begin(); }
  auto end() { return objects_.end(); }
  auto begin() const { return objects_.begin(); }
  auto end() const { return objects_.end(); }

 private:
  // Points the spans of the objects that view `from`, the `size` records the
  // list's own array was copied from, at the same records of its own array.
  void rebase(ScxCommand const* from, std::size_t size);

  std::vector<ScxObject> objects_;
  std::vector<ScxCommand> commands_;
};

struct Scx {
  ScxObjectList objects;
  std::vector<uint32_t> parameterPool;
  std::vector<ScxNamedValue> pathNames;
  std::vector<ScxNamedValue> bankNames;
  std::vector<ScxNamedId> sounds;
  std::vector<ScxNamedId> sprites;
  std::vector<std::string_view> modelNames;
  uint32_t nodeCount = 0;
  std::vector<std::string_view> messageNames;
  bool hasCamera = false;
  std::shared_ptr<ScxCameraFile const> camera;
  uint32_t payloadSize = 0;
  std::vector<ScxBlock> blocks;
  uint64_t dataEnd = 0;
  std::vector<std::span<ScxPath const>> paths;  // one entry per path block
  std::vector<std::pair<uint32_t, uint32_t>> bankHeaders;  // frame count, track count
  std::vector<std::shared_ptr<AnimBank const>> banks;
  uint32_t skippedTagCount = 0;
  // What the names, paths and banks view: the file's arena, or the arrays of
  // a script built in memory.
  std::shared_ptr<void const> storage;
};

// The whole file; the result does not refer to it.
Result<Scx> parseScx(Bytes bytes);

}  // namespace zalvern::formats
