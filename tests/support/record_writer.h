#pragma once
// Rows shared by the record writers: the 44-byte camera record.

#include <array>
#include <cstdint>
#include <vector>

namespace zalvern::testing {

struct CameraRowLayout {
  std::array<int32_t, 3> eye{};     // file units
  std::array<int32_t, 3> target{};  // file units
  int16_t id = 0;
  int16_t mode = 0;
  int16_t roll = 0;                 // file angle units
  int16_t fieldOfView = 0;          // file angle units
  std::array<int16_t, 6> rest{};    // offsets 32 to 42
};

std::vector<uint8_t> cameraRow(CameraRowLayout const& layout);

}  // namespace zalvern::testing
