/*
 * Sends camera descriptions through writeScxCamera and parseScxCamera and checks the linked
 * records that come out. In the file, keys name states, takes name keys and editings name takes by
 * id; after parsing, those references are positions in the target list. sampleCamera supplies one
 * well-formed camera, and the failure cases damage copies of its bytes or ids until a particular
 * check answers.
 */
#include "formats/scx_camera.h"

#include <gtest/gtest.h>

#include "tests/support/byte_writer.h"
#include "tests/support/record_store.h"
#include "tests/support/scx_camera_writer.h"

namespace zalvern::formats {
namespace {

using testing::ByteWriter;
using testing::ScxCameraSpec;
using testing::valuesOf;
using testing::writeScxCamera;

// State id 10, key id 100 and take id 7 occur twice, so a lookup that took the last match would
// give other indices. Take 8 and editing 4 refer to nothing, which covers empty reference lists.
ScxCameraSpec sampleCamera() {
  ScxCameraSpec spec;
  spec.states = {{10, {1, 2, 3, 4, 5, 6, 7, 8}}, {20, {}}, {10, {9, 9, 9, 9, 9, 9, 9, 9}}};
  spec.keys = {{100, 10, 0.0f}, {101, 20, 1.5f}, {100, 20, 3.0f}};
  spec.takes = {{7, {101, 100}}, {8, {}}, {7, {100}}};
  spec.editings = {{3, 12.5f, 42, {8, 7}}, {4, 1.0f, -1, {}}};
  return spec;
}

TEST(ScxCameraTest, ResolvesIdsToTheFirstRecord) {
  auto result = parseScxCamera(writeScxCamera(sampleCamera()));
  ASSERT_TRUE(result.ok()) << result.error();
  ScxCameraFile const& camera = result.value();
  ASSERT_EQ(camera.states.size(), 3u);
  EXPECT_EQ(camera.states[0].values, (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(camera.keys.size(), 3u);
  EXPECT_EQ(camera.keys[0].state, 0u);  // the first state with id 10
  EXPECT_EQ(camera.keys[1].state, 1u);
  EXPECT_EQ(camera.keys[1].time, 1.5f);
  std::vector<std::vector<uint32_t>> takes;
  for (auto take : camera.takes) takes.push_back(valuesOf(take));
  // Take 7 names keys 101 and 100: 101 is at index 1, and 100 is found at index 0 although index 2
  // has that id too.
  EXPECT_EQ(takes, (std::vector<std::vector<uint32_t>>{{1, 0}, {}, {0}}));
  ASSERT_EQ(camera.editings.size(), 2u);
  EXPECT_EQ(camera.editings[0].id, 3);
  EXPECT_EQ(camera.editings[0].totalDuration, 12.5f);
  EXPECT_EQ(camera.editings[0].objectId, 42);
  EXPECT_EQ(valuesOf(camera.editings[0].takes), (std::vector<uint32_t>{1, 0}));
  EXPECT_TRUE(camera.editings[1].takes.empty());
  // The result points into the editings list itself, so it must not outlive the camera.
  EXPECT_EQ(camera.findEditing(4), &camera.editings[1]);
  EXPECT_EQ(camera.findEditing(5), nullptr);
}

TEST(ScxCameraTest, HeaderAloneIsAnEmptyCamera) {
  auto result = parseScxCamera(writeScxCamera({}));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().states.empty());
  EXPECT_TRUE(result.value().editings.empty());
}

TEST(ScxCameraTest, Failures) {
  auto const good = writeScxCamera(sampleCamera());
  // The bytes arrive by value, so good stays intact for the next case.
  auto patched = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    ByteWriter w;
    w.bytes(bytes).patchU32(at, value);
    return std::move(w).take();
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  ScxCameraSpec missingState = sampleCamera();
  missingState.keys[2].stateId = 30;
  ScxCameraSpec missingKey = sampleCamera();
  missingKey.takes[2].keyIds = {100, 102};
  ScxCameraSpec missingTake = sampleCamera();
  missingTake.editings[1].takeIds = {9};
  // Six take references (to key 0) read from the all-zero editing record,
  // which then no longer fits.
  ScxCameraSpec pushed;
  // State and key have id 0 because the references are read from zero bytes: they resolve, and the
  // failure comes from the editing. Six references take 24 of its 32 bytes and leave 8.
  pushed.states = {{0, {}}};
  pushed.keys = {{0, 0, 0.0f}};
  pushed.takes = {{1, {}}};
  pushed.editings = {{0, 0.0f, 0, {}}};
  auto const pushedBytes = patched(writeScxCamera(pushed), 36 + 52 + 28 + 14, 6);

  struct Case {
    char const* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // The fixed-size records add up to 36 + 156 + 84 + 72 + 64 = 412 bytes, so 411 fails as a whole
  // file. The references bring good to 432; cut to 428 it passes that total and fails at an
  // editing instead.
  std::vector<Case> const cases = {
      {"35 bytes", std::vector<uint8_t>(35), "SCX: camera file too short"},
      {"version 2", patched(good, 0, 2), "SCX: camera file version 2 (expected 3)"},
      {"records past the end", cut(good, 36 + 52 * 3 + 28 * 3 + 24 * 3 + 32 * 2 - 1), "SCX: truncated camera file"},
      // 52 x 0x04EC4EC5 wraps to 4 in 32 bits.
      {"wrapping state count", patched(good, 4, 0x04EC4EC5), "SCX: truncated camera file"},
      {"huge editing count", patched(good, 16, 0xFFFFFFFF), "SCX: truncated camera file"},
      {"key to a missing state", writeScxCamera(missingState), "SCX: camera key refers to a missing state"},
      {"take to a missing key", writeScxCamera(missingKey), "SCX: camera take refers to a missing key"},
      {"take references past the end", patched(good, 36 + 52 * 3 + 28 * 3 + 14, 0xFFFF),
       "SCX: truncated camera take"},
      {"take references push the editings out", pushedBytes, "SCX: truncated camera editing"},
      {"editing references past the end", cut(good, good.size() - 4), "SCX: truncated camera editing"},
      {"editing to a missing take", writeScxCamera(missingTake), "SCX: camera editing refers to a missing take"},
  };
  for (auto const& c : cases) {
    auto result = parseScxCamera(c.bytes);
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace zalvern::formats
