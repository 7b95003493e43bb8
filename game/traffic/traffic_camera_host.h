#pragma once
// TrafficCameraHost: how the crowds, the traffic and the slider drive reach
// the player, the camera and the scene. The game session implements it; the
// default bodies answer "no player, no camera, no scene change", which is
// what the passer system uses until the session hands in its host.

#include <array>

#include "game/scene/camera.h"

namespace zalvern::game {

struct Perso;

class TrafficCameraHost {
 public:
  virtual ~TrafficCameraHost() = default;
  // The controlled character's record, null when none.
  virtual Perso* playerPerso() { return nullptr; }
  // The controlled character's slot, -1 none.
  virtual int playerIndex() { return -1; }
  virtual int getCameraMode() { return 0; }
  virtual void setCameraMode(CameraRequest& /*request*/) {}
  // 1 while a called slider approaches, 0 afterwards.
  virtual void setScreenFadeMode(int /*mode*/) {}
  // True holds the player's input-driven moves, false releases them.
  virtual void pausePlayerControl(bool /*paused*/) {}
  virtual void showPlayerModel() {}
  // Moves the player's model by the displacement just applied to its record.
  virtual void setPlayerPosition(std::array<float, 3> const& /*delta*/) {}
  // Copies a 3 x 3 rotation into the player's record and model root.
  virtual void setPlayerTransform(float const* /*rotation*/) {}
  // Finds the floor under the player after a placement.
  virtual void resolvePlayerCollision() {}
  virtual void clearPendingRequest() {}
  // The camera target id of destination n, -1 none.
  virtual int selectDestination(int /*n*/, std::array<float, 3>* /*position*/) { return -1; }
  virtual bool isSceneActive() { return true; }
  virtual int currentAreaCode() { return -1; }
  virtual int areaCodeOf(Perso& /*perso*/) { return -1; }
  virtual void closeScreens() {}
  // The surface under the point is a traffic lane.
  virtual bool isOnGround(std::array<float, 3> const& /*point*/) { return false; }
};

}  // namespace zalvern::game
