/*
 * Building a world writes the graph, loads it and connects the recording host. A test then empties
 * the path lists, places the objects it needs and steps the traffic. Calls from the traffic land
 * in the host's logs, while the host's plain fields set what it answers.
 */
#pragma once
// The outdoor area loaded into a PasserSystem, with helpers that empty the
// paths and place chosen objects on them, and a host that records what the
// traffic asks of the player and the camera.

#include <string>
#include <vector>

#include "game/characters/perso.h"
#include "tests/game/traffic/passer_fixture.h"

namespace zalvern::game {

// Camera requests, player moves and the remaining recorded calls go into three separate logs, so
// order can be checked only within one log. A recorded call changes nothing on the player.
struct RecordingTrafficHost : TrafficCameraHost {
  Perso* playerPerso() override { return player; }
  int playerIndex() override { return player != nullptr ? 0 : -1; }
  int getCameraMode() override { return cameraMode; }
  void setCameraMode(CameraRequest& request) override {
    requests.push_back(request);
    // Later getCameraMode() calls answer with the mode last requested.
    cameraMode = request.mode;
  }
  void setScreenFadeMode(int mode) override { calls.push_back("fade " + std::to_string(mode)); }
  void pausePlayerControl(bool paused) override { calls.push_back(paused ? "pause" : "release"); }
  void showPlayerModel() override { calls.push_back("show"); }
  void setPlayerPosition(std::array<float, 3> const& delta) override { moved.push_back(delta); }
  void setPlayerTransform(float const*) override { calls.push_back("transform"); }
  void resolvePlayerCollision() override { calls.push_back("floor"); }
  // The position array is left unwritten; n = -1 gives 0x20000000 - 1.
  int selectDestination(int n, std::array<float, 3>*) override { return 0x20000000 + n; }
  void closeScreens() override { calls.push_back("close"); }
  bool isOnGround(std::array<float, 3> const&) override { return onLane; }
  int currentAreaCode() override { return areaCode; }

  Perso* player = nullptr;
  int areaCode = -1;
  int cameraMode = 1;
  bool onLane = false;
  std::vector<CameraRequest> requests;
  std::vector<std::string> calls;
  std::vector<std::array<float, 3>> moved;
};

struct TrafficWorld : PasserFixture {
  using Vec3 = PasserSystem::Vec3;

  explicit TrafficWorld(formats::OptGraph const& graph = zalvern::testing::outdoorGraph()) {
    write(graph);
    load();
    // Set after load(), so this first load records nothing here; a later load() runs with the host
    // connected.
    passers.host = &host;
  }

  // No object on any path: every object free, every list empty.
  void emptyPaths() {
    for (PasserSystem::TrafficObject& o : passers.objects) o.flags = 0;
    // A negative index ends a list, so the links are cleared along with the heads.
    for (PasserSystem::ListNode& n : passers.nodes) n.next = -1;
    std::fill(passers.pathHeads.begin(), passers.pathHeads.end(), -1);
    std::fill(passers.pointHeads.begin(), passers.pointHeads.end(), -1);
    std::fill(passers.linkHeads.begin(), passers.linkHeads.end(), -1);
  }

  // Puts `object` on segment `segment` of `path`, `along` units from the
  // segment's start, at the head of the segment's list.
  PasserSystem::TrafficObject& place(int object, int path, int segment, float along, float speed = 256.0f,
                                     float radius = 10.0f) {
    formats::OptGraph const& g = *passers.graph;
    formats::OptGraph::Path const& p = g.paths[static_cast<std::size_t>(path)];
    // Segments are stored as vectors, so segment 2 starts at startPoint plus segments 0 and 1.
    Vec3 from = p.startPoint;
    for (int k = 0; k < segment; ++k) {
      Vec3 const& v = g.points[static_cast<std::size_t>(p.firstPoint + k)].segment;
      for (int c = 0; c < 3; ++c) from[c] += v[c];
    }
    Vec3 const& v = g.points[static_cast<std::size_t>(p.firstPoint + segment)].segment;
    // Must not be zero, since the direction is divided by it.
    float const length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    PasserSystem::TrafficObject& o = passers.objects[static_cast<std::size_t>(object)];
    o.flags = PasserSystem::kInUse | PasserSystem::kPlaced;
    o.path = path;
    o.link = p.firstLink;
    o.target = segment + 1;
    o.from = from;
    o.direction = {v[0] / length, v[1] / length, v[2] / length};
    o.lead = {from[0] + o.direction[0] * along, from[1] + o.direction[1] * along, from[2] + o.direction[2] * along};
    o.body = o.lead;
    // Distance left, times 256: length 100 with along 10 gives 23040.
    o.remaining = (length - along) * 256.0f;
    o.speed = speed;
    o.baseSpeed = speed;
    o.radius = radius;
    // The first segment's list hangs on the path, later ones on the point before: firstPoint 12
    // and segment 2 use pointHeads[13].
    int& head = segment == 0 ? passers.pathHeads[static_cast<std::size_t>(path)]
                             : passers.pointHeads[static_cast<std::size_t>(p.firstPoint + segment - 1)];
    // Nothing here takes the node off an earlier list, so call emptyPaths() before placing.
    passers.pushToList(head, o.node);
    return o;
  }

  // The objects of a list, head first.
  std::vector<int> list(int head) const {
    std::vector<int> out;
    // The cap of 300 ends the walk even if the links form a loop.
    for (int n = head; n >= 0 && out.size() < 300; n = passers.nodes[static_cast<std::size_t>(n)].next) {
      out.push_back(passers.nodes[static_cast<std::size_t>(n)].object);
    }
    return out;
  }

  RecordingTrafficHost host;
};

}  // namespace zalvern::game
