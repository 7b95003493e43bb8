#pragma once
// SliderDrive: the player flying the current slider. Each step turns the
// input bits into steering, thrust and braking with banking and drift,
// keeps the slider hovering over the traffic lanes, bounces it off the lane
// edges and the walls and off the traffic and the passers, and places the
// slider's object and the player together; parking sets the player down at
// the exit door.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/scene/camera.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/traffic_camera_host.h"

namespace zalvern::game {

struct Perso;

// The drive of one game: whether the player drives, the slider's motion and
// what it was driving before. Put back whole by SliderDrive::resetForNewGame.
struct SliderDrivePlay {
  uint8_t driving = 0;
  uint8_t paused = 1;
  int32_t drivenSlot = -1;
  std::array<float, 3> position{};
  std::array<float, 2> velocity{};  // vx, vz per half step
  float speed = 0.0f;
  float thrust = 0.0f;
  float turnFactor = 0.0f;
  float heading = 0.0f;
  float bank = 0.0f;
  uint32_t input = 0;
  int32_t bounceTimer = 0;
  float bobPhase = 0.0f;
  int32_t crashTimer = 0;
  int32_t hitSlot = -1;
  float lastSpeed = 0.0f;
  float yawRate = 0.0f;
  std::array<float, 2> push{};
  std::array<float, 2> edgeNormal{};
  int32_t reverse = 0;
  int32_t savedPlayerMode = 0;
  int32_t savedSlotMode = 0;
};

class SliderDrive : public SliderDrivePlay {
 public:
  using Vec3 = std::array<float, 3>;

  // Input bits.
  static constexpr uint32_t kTurnLeft = 0x1;
  static constexpr uint32_t kTurnRight = 0x2;
  static constexpr uint32_t kForward = 0x4;
  static constexpr uint32_t kBackward = 0x8;
  static constexpr uint32_t kPark = 0x20;

  // A vehicle or a passer as the drive sees it.
  struct Body {
    Vec3 position{};
    Vec3 direction{};
    float speed = 0.0f;
    float radius = 0.0f;
  };

  // The first surface below a point: the distance down to it and its name.
  struct Ground {
    float height = 0.0f;
    std::string surface;
  };

  SliderDrive(PasserSystem& passers, TrafficCameraHost& host);

  // The player takes the current slider; false without one or without a
  // player.
  bool board();
  void update(float dt);
  // The player stops driving and is set down at the exit door.
  void park();

  // Whether a surface name is a traffic lane.
  static bool isLane(std::string const& surface);

  // A new game's drive is a fresh session's: no one drives, nothing moves.
  void resetForNewGame() { static_cast<SliderDrivePlay&>(*this) = {}; }

  // Kept from game to game: the hooks, the parts and the camera request
  // record it is wired to.
  std::function<bool(float x, float y, float z, Ground&)> queryGround;
  std::function<bool(int slot, Body&)> slotBody;
  std::function<void(int slot, float speed)> setSlotSpeed;
  std::function<bool(int passer, Body&)> passerBody;
  std::function<float()> currentSliderRadius;
  std::function<void(Perso&)> hideRiderModel;
  std::function<void(Perso&)> updateCharacterZones;
  std::function<void(Perso&)> updateFloorHeight;
  std::function<unsigned()> inputMask;
  std::function<bool(std::array<float, 3> const& from, std::array<float, 3> const& to, std::array<float, 3>& hit)>
      raycastScene;
  std::function<bool(std::array<float, 9>&)> currentSliderRotation;
  PasserSystem* passers = nullptr;
  TrafficCameraHost* host = nullptr;
  CameraRequest defaultCameraRequest;

  // The steps of the drive; h is half the step's dt.
  void steer(float h);
  void hover(float h);
  void placeSliderAndPlayer();
  void keepOnLane();
  void collideWithWalls();
  void collideWithTraffic();
  int findOncomingPasser();
  void pushFromPasser(int n);
  std::array<float, 2> findLaneEdge(std::array<float, 2> const& from, std::array<float, 2> const& to);
  bool isOffLane(std::array<float, 2> const& point, std::array<float, 2> const& reaction, bool& hit);

 private:
  CameraRequest& request();
  void sendCamera(int mode, int target, float blend, bool flag);
  bool ground(float x, float y, float z, Ground& out);
};

}  // namespace zalvern::game
