#pragma once
// The camera block of a scene script: camera states, keys that place a state
// at a time, takes (ordered key lists) and editings (ordered take lists owned
// by a script object). References between records are resolved to indices,
// which lie in one array that the takes and editings view.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/byte_reader.h"
#include "formats/result.h"

namespace zalvern::formats {

struct ScxCameraFile {
  struct State {
    // Eye x, y, z, target x, y, z, then two more values, in file order.
    std::array<float, 8> values{};
  };
  struct Key {
    uint32_t state = 0;  // index into states
    float time = 0.0f;
  };
  struct Editing {
    uint8_t id = 0;
    float totalDuration = 0.0f;
    int16_t objectId = 0;        // the owning script object
    std::span<uint32_t const> takes;  // indices into takes, in reference order
  };

  std::vector<State> states;
  std::vector<Key> keys;
  std::vector<std::span<uint32_t const>> takes;  // key indices, in reference order
  std::vector<Editing> editings;
  // The indices the takes and editings view.
  std::shared_ptr<std::vector<uint32_t> const> references;

  Editing const* findEditing(uint8_t id) const;
};

// The camera block's data, after its 8-byte block header.
Result<ScxCameraFile> parseScxCamera(Bytes bytes);

}  // namespace zalvern::formats
