/*
 * Describes a camera file as four flat tables linked by id: editings list takes, takes list keys
 * and each key names a state. The ids are written as given, so one without a matching row reaches
 * the file too.
 */
#pragma once
// Writer of scene-script camera files for tests.

#include <array>
#include <cstdint>
#include <vector>

namespace zalvern::testing {

struct ScxCameraSpec {
  struct State {
    uint32_t id = 0;
    std::array<float, 8> values{};
  };
  struct Key {
    uint32_t id = 0;
    uint32_t stateId = 0;
    float time = 0.0f;
  };
  struct Take {
    uint32_t id = 0;
    std::vector<uint32_t> keyIds;
  };
  struct Editing {
    uint8_t id = 0;
    float totalDuration = 0.0f;
    int16_t objectId = 0;
    std::vector<uint32_t> takeIds;
  };

  uint32_t version = 3;
  std::vector<State> states;
  std::vector<Key> keys;
  std::vector<Take> takes;
  std::vector<Editing> editings;
};

std::vector<uint8_t> writeScxCamera(ScxCameraSpec const& spec);

}  // namespace zalvern::testing
