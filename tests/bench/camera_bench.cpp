// One camera step: a third-person camera that follows a walking character
// past a wall, and the same while travelling from the previous camera.
#include <benchmark/benchmark.h>

#include "game/scene/camera.h"
#include "tests/game/scene/fake_camera_host.h"

namespace {

using zalvern::game::Camera;
using zalvern::game::Vec3;
using zalvern::testing::cameraRequest;
using zalvern::testing::FakeCameraHost;

struct WalkingHost : FakeCameraHost {
  WalkingHost() {
    place(0, {0, 0, 0});
    player = 0;
    ray = [this](Vec3 const& from, Vec3 const& to, Vec3& hit, bool&) {
      if ((++casts & 8) == 0) return false;
      for (int i = 0; i < 3; ++i) hit[i] = from[i] + (to[i] - from[i]) * 0.5f;
      return true;
    };
  }
  // Ray casts skip the fake's call log, so that the camera step is measured alone.
  bool raycast(Vec3 const& from, Vec3 const& to, Vec3& hit, bool& water) override { return ray(from, to, hit, water); }
  int casts = 0;
};

void BM_CameraFollow(benchmark::State& state) {
  WalkingHost host;
  Camera camera(host);
  camera.SetCameraMode(cameraRequest(0, 0));
  float x = 0.0f;
  for (auto _ : state) {
    host.persos[0].position[0] = x += 0.5f;
    camera.update(1.0f);
    camera.advanceSwayPhase(1.0f);
    benchmark::DoNotOptimize(camera.view());
  }
}
BENCHMARK(BM_CameraFollow);

void BM_CameraTravel(benchmark::State& state) {
  WalkingHost host;
  Camera camera(host);
  camera.SetCameraMode(cameraRequest(0, 0));
  camera.SetCameraMode(cameraRequest(6, 0, 1.0e9f, 1));
  float x = 0.0f;
  for (auto _ : state) {
    host.persos[0].position[0] = x += 0.5f;
    camera.update(1.0f);
    benchmark::DoNotOptimize(camera.view());
  }
}
BENCHMARK(BM_CameraTravel);

}  // namespace
