#pragma once
// ZoneBroadphase: sweep-and-prune over static axis-aligned boxes (the zones of
// the loaded scenes) and a few moving probes (the controlled character). The
// static endpoints of each axis stay sorted in linked lists; a probe keeps its
// position among them and the list of boxes it overlaps, so an update only
// touches the endpoints it passes.

#include <array>
#include <cstdint>
#include <vector>

namespace zalvern::game {

class ZoneBroadphase {
 public:
  using Point = std::array<int32_t, 3>;
  // Subtracted from the lower y bound of every box (y points down: zones
  // reach a little above the ground).
  static constexpr float kMargin = 19.673f;

  ZoneBroadphase(uint16_t boxCapacity, uint16_t probeCapacity);

  // Adds a box over the four corners; id must not be 0. False when all boxes
  // are used.
  bool addBox(int32_t id, std::array<Point, 4> const& corners, uint8_t flag);
  bool removeBox(int32_t id);
  void removeAllBoxes();

  bool addProbe(int32_t id, int& index);
  bool removeProbe(int index);

  // Moves probe `index` to centre +- radius; returns the first pair of its
  // overlap list, or -1 (also for a bad or free probe).
  int updateProbe(int index, std::array<float, 3> const& centre, float radius);
  // Reports the cursor's box and moves the cursor on; false at the end (-1).
  bool nextOverlap(int& cursor, int32_t& boxId, uint8_t& boxFlag) const;

  uint16_t boxCapacity() const { return boxCapacity_; }
  uint16_t probeCapacity() const { return probeCapacity_; }

 private:
  struct Endpoint {
    float value = 0.0f;
    int32_t prev = -1;
    int32_t next = -1;
  };
  struct Box {
    int32_t id = 0;
    uint8_t flag = 0;
  };
  struct Probe {
    int32_t id = 0;
    std::array<Endpoint, 6> ends{};
    int32_t firstOverlap = -1;
    bool dirty = false;
  };
  struct Pair {
    int32_t prev = -1;
    int32_t next = -1;
    bool linked = false;
    uint8_t axisBits = 0;
  };

  static int endIndex(int box, int axis, int upper) { return box * 6 + axis * 2 + upper; }
  void insertEndpoint(int axis, int end);
  void unlinkEndpoint(int axis, int end);
  void resetProbe(Probe& probe, int probeIndex);
  void togglePair(int probeIndex, int box, int axisBit);
  void linkPair(int probeIndex, int pair);
  void unlinkPair(int probeIndex, int pair);
  void markProbesDirty();

  uint16_t boxCapacity_;
  uint16_t probeCapacity_;
  std::vector<Box> boxes_;
  std::vector<Endpoint> ends_;  // boxCapacity x 6 static endpoints
  std::vector<Probe> probes_;
  std::vector<Pair> pairs_;     // box + probe x boxCapacity
  std::array<int32_t, 3> heads_{-1, -1, -1};
};

// Even-odd test of (px, pz) against the quadrilateral of four (x, z) corners;
// half-open on x, so a point on an edge's end belongs to exactly one side.
bool pointInQuadrilateral(float px, float pz, std::array<std::array<float, 2>, 4> const& corners);

}  // namespace zalvern::game
