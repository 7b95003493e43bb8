/*
 * Runs the game loop and the camera together, joined by small hosts. Each loop step advances the
 * camera, and the end of a camera travel goes back through the camera's host to the scenario
 * engine, which wakes the script context waiting for that event. A shake asked for by the scenario
 * goes from the world's listener through the loop's host to the rig in use. The objects refer to
 * each other in a ring, so the fixture sets the remaining pointers in its constructor body.
 */
#include "game/loop/camera_step.h"

#include <gtest/gtest.h>

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/loop/game_character_host.h"
#include "game/loop/game_loop.h"
#include "game/scenario/area_transition.h"
#include "game/scenario/scenario_zones.h"
#include "game/scene/camera.h"
#include "tests/game/scenario/scene_fixture.h"
#include "tests/game/scenario/world_fixture.h"
#include "tests/game/scene/fake_camera_host.h"
#include "vm/tag_vm.h"

namespace zalvern::game {
namespace {

// The camera's wiring as the session makes it: the loop's host steps the
// camera and starts its shakes, the camera's host resumes the scenario.
struct CameraLoopHost : GameLoop::Host {
  void updateCamera() override { underwater = stepCamera(*camera, *globals); }
  void startCameraShake(float duration, int amplitude) override {
    game::startCameraShake(*camera, duration, amplitude);
  }
  Camera* camera = nullptr;
  CharacterGlobals const* globals = nullptr;
  bool underwater = false;
};

struct ResumingCameraHost : testing::FakeCameraHost {
  void cameraMoveFinished(int eventId) override {
    FakeCameraHost::cameraMoveFinished(eventId);
    if (engine != nullptr) engine->resumeCameraWait(eventId);
  }
  ScenarioEngine* engine = nullptr;
};

class CameraStepTest : public ::testing::Test {
 protected:
  CameraStepTest() {
    world.setTransition(&transition);
    world.setSceneSlots(&slots);
    characters.characterUpdater = &updater;
    characters.persos = &persos;
    characters.camera = &camera;
    loopHost.camera = &camera;
    loopHost.globals = &updater.globals;
    // Set here because the loop, and the engine in it, is built after cameraHost.
    cameraHost.engine = &loop.engine();
    cameraHost.place(0, {0, 0, 0});
  }

  World world{worldState()};
  vm::TagVm vm{world};
  FakeSlots slots;
  SceneGraph graph;
  PersoSystem persos;
  AreaTransition transition{vm, slots};
  ScenarioZones zones;
  CharacterUpdater updater;
  GameCharacterHost characters;
  ResumingCameraHost cameraHost;
  Camera camera{cameraHost};
  CameraLoopHost loopHost;
  GameLoop loop{GameParts{&world, &vm, &slots, &graph, &persos, &transition, &zones, &updater, &characters},
                &loopHost};
  std::vector<uint8_t> script{0x02, 0x03};
};

TEST_F(CameraStepTest, TravelEndResumesTheWaitingContext) {
  vm::TagContext* context = vm.allocateContext(0, script, 1, 0, 0);
  ASSERT_NE(context, nullptr);
  context->state = vm::kTagWaitCamera;

  CameraRequest& request = updater.globals.cameraRequest;
  request.mode = 5;
  request.eyeSlot = request.targetSlot = 0;
  request.travelTime = 10.0f;
  request.travelKind = 0;
  int32_t const event = loop.engine().cameraWaitEvent(vm.ref(context));
  // The id ties the travel to the context: the camera hands it back when the travel ends, and the
  // engine resumes the context that waits for it.
  request.eventId = event;
  characters.SetCameraMode(request);
  ASSERT_EQ(camera.travel().active, 1);

  // Ten steps of 2 make 20 units for a travel of 10, so the later steps check that the finish is
  // reported only once.
  for (int i = 0; i < 10; ++i) loop.step(2.0f);
  EXPECT_EQ(camera.dt(), 2.0);
  EXPECT_FLOAT_EQ(camera.swayPhase(), 10 * 2.0f * 0.0004f);
  EXPECT_EQ(cameraHost.finished, std::vector<int>{event});
  EXPECT_NE(context->state, vm::kTagWaitCamera);
  EXPECT_FALSE(loopHost.underwater);
}

TEST_F(CameraStepTest, ScenarioShakeStartsOnTheCurrentRig) {
  characters.SetCameraMode(updater.globals.cameraRequest);  // third person on no one
  camera.rig(camera.currentRig()).shakeElapsed = 1.0f;
  world.listener()->startCameraShake(2.5f, 10);
  CameraRig const& rig = camera.rig(camera.currentRig());
  EXPECT_EQ(rig.shakeDuration, 2.5f);
  // 10 / 2.54 = 3.937008: the scenario's amplitude is divided by 2.54 on its way to the rig.
  EXPECT_FLOAT_EQ(rig.shakeAmplitude, 3.937008f);
  EXPECT_EQ(rig.shakeElapsed, 1.0f);
  // The start left the elapsed time at 1, so two steps bring it to 3, past the duration of 2.5.
  // Counted from zero it would be 2, and the shake would still run.
  loop.step(1.0f);
  loop.step(1.0f);
  EXPECT_EQ(rig.shakeDuration, 0.0f);
}

}  // namespace
}  // namespace zalvern::game
