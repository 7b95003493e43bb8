/*
 * Finds the static boxes a moving probe overlaps by walking only the endpoints it passes. addBox
 * and removeBox keep one sorted endpoint list per axis; updateProbe moves the probe's six
 * endpoints along those lists and flips an axis bit in the box's Pair when it crosses an endpoint
 * of the opposite kind. A pair with all three bits set joins the probe's overlap list, which
 * nextOverlap reads one box at a time. Adding or removing a box marks the probes dirty, so their
 * next update restarts from the list heads. An id of 0 marks a free slot.
 */
#include "game/scenario/zone_broadphase.h"

#include <algorithm>

namespace zalvern::game {

ZoneBroadphase::ZoneBroadphase(uint16_t boxCapacity, uint16_t probeCapacity)
    : boxCapacity_(boxCapacity),
      probeCapacity_(probeCapacity),
      boxes_(boxCapacity),
      ends_(static_cast<size_t>(boxCapacity) * 6),
      probes_(probeCapacity),
      pairs_(static_cast<size_t>(boxCapacity) * probeCapacity) {}

// The prev and next a probe stores index the axis lists, which a box change may have relinked. The
// flag puts off the rebuild to the next updateProbe, so adding many boxes costs one rebuild.
void ZoneBroadphase::markProbesDirty() {
  for (Probe& probe : probes_) {
    if (probe.id != 0) probe.dirty = true;
  }
}

void ZoneBroadphase::insertEndpoint(int axis, int end) {
  // At the head, then forward past every smaller value; an equal value stops
  // it, so the new endpoint comes first among equals.
  Endpoint& e = ends_[end];
  int32_t prev = -1;
  int32_t next = heads_[axis];
  while (next != -1 && ends_[next].value < e.value) {
    prev = next;
    next = ends_[next].next;
  }
  e.prev = prev;
  e.next = next;
  if (prev == -1) heads_[axis] = end;
  else ends_[prev].next = end;
  if (next != -1) ends_[next].prev = end;
}

void ZoneBroadphase::unlinkEndpoint(int axis, int end) {
  Endpoint& e = ends_[end];
  if (e.prev == -1) heads_[axis] = e.next;
  else ends_[e.prev].next = e.next;
  if (e.next != -1) ends_[e.next].prev = e.prev;
  e.prev = e.next = -1;
}

// Duplicate ids are not refused: each takes its own slot, and removeBox drops the lowest slot
// first. A probe sees the new box only at its next updateProbe.
bool ZoneBroadphase::addBox(int32_t id, std::array<Point, 4> const& corners, uint8_t flag) {
  auto free = std::find_if(boxes_.begin(), boxes_.end(), [](Box const& b) { return b.id == 0; });
  if (free == boxes_.end() || id == 0) return false;
  int const box = static_cast<int>(free - boxes_.begin());
  free->id = id;
  free->flag = flag;
  for (int axis = 0; axis < 3; ++axis) {
    float lo = static_cast<float>(corners[0][axis]);
    float hi = lo;
    for (Point const& c : corners) {
      lo = std::min(lo, static_cast<float>(c[axis]));
      hi = std::max(hi, static_cast<float>(c[axis]));
    }
    // Corners that all lie at y 100 give the interval 80.327 to 100 rather than one without
    // height.
    if (axis == 1) lo -= kMargin;
    ends_[endIndex(box, axis, 0)].value = lo;
    ends_[endIndex(box, axis, 1)].value = hi;
    insertEndpoint(axis, endIndex(box, axis, 0));
    insertEndpoint(axis, endIndex(box, axis, 1));
  }
  markProbesDirty();
  return true;
}

bool ZoneBroadphase::removeBox(int32_t id) {
  if (id == 0) return false;
  auto found = std::find_if(boxes_.begin(), boxes_.end(), [id](Box const& b) { return b.id == id; });
  if (found == boxes_.end()) return false;
  int const box = static_cast<int>(found - boxes_.begin());
  found->id = 0;
  found->flag = 0;
  // The dirty flag acts only at the next updateProbe, so the box must leave the overlap lists
  // here; a read before then would report the freed slot with id 0.
  for (int p = 0; p < probeCapacity_; ++p) {
    if (probes_[p].id == 0) continue;
    int const pair = box + p * boxCapacity_;
    if (pairs_[pair].linked) unlinkPair(p, pair);
    pairs_[pair].axisBits = 0;
  }
  for (int axis = 0; axis < 3; ++axis) {
    unlinkEndpoint(axis, endIndex(box, axis, 0));
    unlinkEndpoint(axis, endIndex(box, axis, 1));
  }
  markProbesDirty();
  return true;
}

void ZoneBroadphase::removeAllBoxes() {
  for (Box const& box : boxes_) {
    if (box.id != 0) removeBox(box.id);
  }
}

bool ZoneBroadphase::addProbe(int32_t id, int& index) {
  auto free = std::find_if(probes_.begin(), probes_.end(), [](Probe const& p) { return p.id == 0; });
  if (free == probes_.end() || id == 0) return false;
  index = static_cast<int>(free - probes_.begin());
  free->id = id;
  resetProbe(*free, index);
  return true;
}

bool ZoneBroadphase::removeProbe(int index) {
  if (index < 0 || index >= probeCapacity_ || probes_[index].id == 0) return false;
  resetProbe(probes_[index], index);
  probes_[index].id = 0;
  return true;
}

// Places all six endpoints before the first static one with every axis bit clear, the matching
// state for a probe below all boxes. The next updateProbe walks in from there and sets the bits
// again.
void ZoneBroadphase::resetProbe(Probe& probe, int probeIndex) {
  probe.firstOverlap = -1;
  for (int axis = 0; axis < 3; ++axis) {
    for (int upper = 0; upper < 2; ++upper) probe.ends[axis * 2 + upper] = Endpoint{0.0f, -1, heads_[axis]};
  }
  for (int box = 0; box < boxCapacity_; ++box) pairs_[box + probeIndex * boxCapacity_] = Pair{};
  probe.dirty = false;
}

void ZoneBroadphase::linkPair(int probeIndex, int pair) {
  Probe& probe = probes_[probeIndex];
  Pair& p = pairs_[pair];
  p.prev = -1;
  p.next = probe.firstOverlap;
  if (probe.firstOverlap != -1) pairs_[probe.firstOverlap].prev = pair;
  probe.firstOverlap = pair;
  p.linked = true;
}

void ZoneBroadphase::unlinkPair(int probeIndex, int pair) {
  Probe& probe = probes_[probeIndex];
  Pair& p = pairs_[pair];
  if (p.prev == -1) probe.firstOverlap = p.next;
  else pairs_[p.prev].next = p.next;
  if (p.next != -1) pairs_[p.next].prev = p.prev;
  p.prev = p.next = -1;
  p.linked = false;
}

// Only reaching or leaving 7 changes the list, so the axes can be handled one after another: bits
// 3 (x and y) plus 4 (z) link the pair, and losing any one bit unlinks it.
void ZoneBroadphase::togglePair(int probeIndex, int box, int axisBit) {
  int const pair = box + probeIndex * boxCapacity_;
  Pair& p = pairs_[pair];
  bool const was = p.axisBits == 7;
  p.axisBits ^= static_cast<uint8_t>(axisBit);
  bool const is = p.axisBits == 7;
  if (is && !was) linkPair(probeIndex, pair);
  else if (was && !is) unlinkPair(probeIndex, pair);
}

int ZoneBroadphase::updateProbe(int index, std::array<float, 3> const& centre, float radius) {
  if (index < 0 || index >= probeCapacity_ || probes_[index].id == 0) return -1;
  Probe& probe = probes_[index];
  if (probe.dirty) resetProbe(probe, index);

  // A box jumped over in one move is entered and left again. With a box from 10 to 20 and a probe
  // going from 0 +- 2 to 30 +- 2, the upper endpoint passes 10 and sets the bit, then the lower
  // passes 20 and clears it.
  for (int axis = 0; axis < 3; ++axis) {
    int const bit = 1 << axis;
    Endpoint& lower = probe.ends[axis * 2];
    Endpoint& upper = probe.ends[axis * 2 + 1];
    float const newLower = centre[axis] - radius;
    float const newUpper = centre[axis] + radius;
    // The walks below do not pass an equal value, so touching keeps the earlier state: against a
    // box starting at 10, an upper bound rising from 9 to 10 stays out, one falling from 11 to 10
    // stays in.
    lower.value = newLower;
    upper.value = newUpper;
    // A static endpoint is upper when its index is odd (box * 6 + axis * 2 + 1).
    auto isUpper = [](int32_t end) { return (end & 1) != 0; };
    auto boxOf = [](int32_t end) { return end / 6; };

    // Lower endpoint backwards: passing a static upper endpoint enters that box.
    while (lower.prev != -1 && ends_[lower.prev].value > newLower) {
      int32_t const passed = lower.prev;
      if (isUpper(passed)) togglePair(index, boxOf(passed), bit);
      lower.next = passed;
      lower.prev = ends_[passed].prev;
    }
    // Upper endpoint forwards: passing a static lower endpoint enters that box.
    while (upper.next != -1 && ends_[upper.next].value < newUpper) {
      int32_t const passed = upper.next;
      if (!isUpper(passed)) togglePair(index, boxOf(passed), bit);
      upper.prev = passed;
      upper.next = ends_[passed].next;
    }
    // Lower endpoint forwards: passing a static upper endpoint leaves that box.
    while (lower.next != -1 && ends_[lower.next].value < newLower) {
      int32_t const passed = lower.next;
      if (isUpper(passed)) togglePair(index, boxOf(passed), bit);
      lower.prev = passed;
      lower.next = ends_[passed].next;
    }
    // Upper endpoint backwards: passing a static lower endpoint leaves that box.
    while (upper.prev != -1 && ends_[upper.prev].value > newUpper) {
      int32_t const passed = upper.prev;
      if (!isUpper(passed)) togglePair(index, boxOf(passed), bit);
      upper.next = passed;
      upper.prev = ends_[passed].prev;
    }
  }
  return probe.firstOverlap;
}

bool ZoneBroadphase::nextOverlap(int& cursor, int32_t& boxId, uint8_t& boxFlag) const {
  // Also returns when boxCapacity_ is 0, as pairs_ is then empty, which keeps the modulo below
  // from dividing by zero. With capacity 8, pair 19 is box 3 of probe 2.
  if (cursor < 0 || cursor >= static_cast<int>(pairs_.size())) return false;
  Box const& box = boxes_[cursor % boxCapacity_];
  boxId = box.id;
  boxFlag = box.flag;
  cursor = pairs_[cursor].next;
  return true;
}

bool pointInQuadrilateral(float px, float pz, std::array<std::array<float, 2>, 4> const& corners) {
  int crossings = 0;
  for (int i = 0; i < 4; ++i) {
    // Edges 4->1, 1->2, 2->3, 3->4.
    auto a = corners[(i + 3) % 4];
    auto b = corners[i];
    if (a[0] > b[0]) std::swap(a, b);
    // True only for a.x < px <= b.x, so vertical edges are skipped and b.x - a.x is above zero
    // below.
    bool const oneBelow = (a[0] < px) != (b[0] < px);
    if (!oneBelow) continue;
    // Counts edges at a greater z than the point, multiplied out to avoid a division. For a square
    // from 0 to 10 and the point (5, 5), the edge at z 10 gives -50 < 0 and counts, the edge at z
    // 0 gives 50 < 0 and does not: one crossing, inside.
    double const lhs = (static_cast<double>(pz) - a[1]) * (static_cast<double>(b[0]) - a[0]);
    double const rhs = (static_cast<double>(px) - a[0]) * (static_cast<double>(b[1]) - a[1]);
    if (lhs < rhs) ++crossings;
  }
  return (crossings & 1) != 0;
}

}  // namespace zalvern::game
