#pragma once
// A scripted camera host for the camera tests: characters, objects, sliders
// and addresses are set per slot, ray casts and ground probes answer through
// replaceable functions, and every call the camera makes back is recorded;
// with helpers that build requests and fixed camera states.

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "game/scene/camera.h"

namespace zalvern::testing {
using namespace zalvern::game;

struct FakeCameraHost : CameraHost {
  using RayCast = std::function<bool(Vec3 const& from, Vec3 const& to, Vec3& hit, bool& water)>;
  using GroundProbe = std::function<bool(Vec3 const& position, float& height, bool& water)>;

  bool sceneScriptCamera(SceneScriptCamera& out, double) override {
    if (!sceneCamera) return false;
    out = *sceneCamera;
    return true;
  }
  PersoPose persoPose(int slot) override {
    auto const found = persos.find(slot);
    return found == persos.end() ? PersoPose{} : found->second;
  }
  PersoPose playerPose() override { return persoPose(player); }
  AimPoints persoAimPoints(int slot) override {
    auto const found = aims.find(slot);
    return found == aims.end() ? AimPoints{} : found->second;
  }
  bool objectPose(int slot, Vec3& position, Vec3& angles) override {
    auto const found = objects.find(slot);
    if (found == objects.end()) return false;
    position = found->second.first;
    angles = found->second.second;
    return true;
  }
  int playerSlot() override { return player; }
  bool isSlotShown(int entry) override { return hiddenEntries.count(entry) == 0; }
  bool groundHeight(Vec3 const& position, float& height, bool& water) override {
    groundProbes.push_back(position);
    for (float v : position)
      if (!std::isfinite(v)) ++nonFiniteQueries;
    return ground ? ground(position, height, water) : false;
  }
  bool raycast(Vec3 const& from, Vec3 const& to, Vec3& hit, bool& water) override {
    rays.push_back({from, to});
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(from[i]) || !std::isfinite(to[i])) ++nonFiniteQueries;
    return ray ? ray(from, to, hit, water) : false;
  }
  void cameraCut() override { ++cuts; }
  void cameraMoveFinished(int eventId) override { finished.push_back(eventId); }
  void setPlayerUnderwater(bool on) override { underwaterCalls.push_back(on); }
  bool trafficObjectPosition(int id, Vec3& position) override {
    auto const found = sliderPositions.find(id);
    if (found == sliderPositions.end()) return false;
    position = found->second;
    return true;
  }
  bool trafficObjectDirection(int id, Vec3& direction) override {
    auto const found = sliderDirections.find(id);
    if (found == sliderDirections.end()) return false;
    direction = found->second;
    return true;
  }
  bool addressPose(int id, Vec3& position, int16_t& angle) override {
    auto const found = addresses.find(id);
    if (found == addresses.end()) return false;
    position = found->second.first;
    angle = found->second.second;
    return true;
  }
  bool isDuelActive() override { return duelActive; }
  bool duelCameraPoints(Vec3& eye, Vec3& target) override {
    if (!duelPoints) return false;
    eye = duelPoints->first;
    target = duelPoints->second;
    return true;
  }

  // A character standing at the position, with a root node 50 units up.
  PersoPose& place(int slot, Vec3 position, float heading = 0.0f, float height = 60.0f) {
    PersoPose& pose = persos[slot];
    pose.present = true;
    pose.position = position;
    pose.angles = {0.0f, heading, 0.0f};
    pose.heading = heading;
    pose.height = height;
    pose.hasRoot = true;
    pose.rootPosition = {position[0], position[1] - 50.0f, position[2]};
    return pose;
  }

  std::optional<SceneScriptCamera> sceneCamera;
  std::map<int, PersoPose> persos;
  std::map<int, AimPoints> aims;
  std::map<int, std::pair<Vec3, Vec3>> objects;
  std::map<int, Vec3> sliderPositions;
  std::map<int, Vec3> sliderDirections;
  std::map<int, std::pair<Vec3, int16_t>> addresses;
  std::set<int> hiddenEntries;
  int player = -1;
  RayCast ray;
  GroundProbe ground;
  bool duelActive = false;
  std::optional<std::pair<Vec3, Vec3>> duelPoints;

  std::vector<std::pair<Vec3, Vec3>> rays;
  std::vector<Vec3> groundProbes;
  std::vector<int> finished;
  std::vector<bool> underwaterCalls;
  int cuts = 0;
  int nonFiniteQueries = 0;  // ray casts and probes given a coordinate that is not finite
};

// A request of the mode with one slot for the eye and the target.
inline CameraRequest cameraRequest(int mode, int slot = -1, float travelTime = 0.0f, int travelKind = -1,
                                   int eventId = -1) {
  CameraRequest r;
  r.mode = static_cast<int16_t>(mode);
  r.eyeSlot = r.targetSlot = slot;
  r.travelTime = travelTime;
  r.travelKind = travelKind;
  r.eventId = eventId;
  return r;
}

// A camera state with a fixed eye and target.
inline CameraEntity fixedCamera(int id, Vec3 eye, Vec3 target = {0, 0, 0}, int mode = 12) {
  CameraEntity e;
  e.id = id;
  e.mode = static_cast<int16_t>(mode);
  e.eye = eye;
  e.target = target;
  e.fieldOfView = 60.0f;
  return e;
}

}  // namespace zalvern::testing
