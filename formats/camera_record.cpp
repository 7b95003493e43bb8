/*
 * Decodes a camera record from fixed offsets after a single size check, keeping distances and
 * angles both as stored and converted through the math helpers.
 */
#include "formats/camera_record.h"

#include "formats/byte_reader.h"
#include "math/units.h"

namespace zalvern::formats {

Result<CameraRecord> readCameraRecord(std::span<uint8_t const> bytes) {
  // This one test covers all the unchecked loads below, the last of which reads bytes 42 and 43.
  if (bytes.size() < CameraRecord::kSize) return Failure{"Camera: record too short"};
  uint8_t const* p = bytes.data();
  CameraRecord camera;
  for (int axis = 0; axis < 3; ++axis) {
    camera.eyeStored[axis] = loadI32(p + 4 * axis);
    camera.targetStored[axis] = loadI32(p + 12 + 4 * axis);
    camera.eye[axis] = math::fileDistanceToWorld(camera.eyeStored[axis]);
    camera.target[axis] = math::fileDistanceToWorld(camera.targetStored[axis]);
  }
  camera.id = loadI16(p + 24);
  camera.mode = loadI16(p + 26);
  camera.rollStored = loadI16(p + 28);
  camera.fieldOfViewStored = loadI16(p + 30);
  // The cast leaves whole degrees in 16 bits; rollStored keeps the exact file value.
  camera.roll = static_cast<int16_t>(math::fileAngleToDegrees(camera.rollStored));
  camera.fieldOfView = static_cast<int16_t>(math::fileAngleToDegrees(camera.fieldOfViewStored));
  camera.targetKind = loadI16(p + 32);
  camera.eyeKind = loadI16(p + 34);
  camera.targetSmoothing = loadI16(p + 36);
  camera.eyeSmoothing = loadI16(p + 38);
  camera.angleSmoothing = loadI16(p + 40);
  camera.value42 = loadI16(p + 42);
  return camera;
}

}  // namespace zalvern::formats
