#pragma once
// The 44-byte camera record that IAM/GLOBAL, SCENE, AREA and DIALOG records
// embed: eye and target in file distance units, roll and field of view in
// file angle units, and the binding and smoothing values of the camera.

#include <array>
#include <cstdint>
#include <span>

#include "formats/result.h"

namespace zalvern::formats {

struct CameraRecord {
  static constexpr std::size_t kSize = 44;

  std::array<int32_t, 3> eye{};          // world units
  std::array<int32_t, 3> target{};       // world units
  std::array<int32_t, 3> eyeStored{};    // file units
  std::array<int32_t, 3> targetStored{}; // file units
  int16_t id = 0;
  int16_t mode = 0;
  int16_t roll = 0;                      // degrees
  int16_t fieldOfView = 0;               // degrees
  int16_t rollStored = 0;                // file angle units
  int16_t fieldOfViewStored = 0;         // file angle units
  int16_t targetKind = 0;                // target binding kind
  int16_t eyeKind = 0;                   // eye binding kind
  int16_t targetSmoothing = 0;           // ticks
  int16_t eyeSmoothing = 0;              // ticks
  int16_t angleSmoothing = 0;            // ticks
  int16_t value42 = 0;                   // carried, unused
};

// The first 44 bytes of the span.
Result<CameraRecord> readCameraRecord(std::span<uint8_t const> bytes);

}  // namespace zalvern::formats
