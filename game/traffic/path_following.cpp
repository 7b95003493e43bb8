// The path engine shared by passers and vehicles: the lead point running
// along the segments and links of the trajectory graph, the per-segment
// lists of objects that tell each object which one is ahead, the lock
// counts of the junction groups, and the lead speed that keeps the body at
// a distance behind its lead point.

#include <cmath>

#include "game/traffic/passer_system.h"
#include "game/traffic/travel_geometry.h"

namespace zalvern::game {

namespace {

float length3(PasserSystem::Vec3 const& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Objects at a spot keep their node in the segment lists, so this mask is what lets others pass
// them.
constexpr uint32_t kNeverObstacle = PasserSystem::kAtSpot | PasserSystem::kPlayerSliderFlag;

}  // namespace

// The newest arrival becomes the head, so a node's next is the object that entered the segment
// before it and is therefore ahead. The node must be out of its old list first, because its next
// is overwritten.
void PasserSystem::pushToList(int& head, int node) {
  nodes[static_cast<std::size_t>(node)].next = head;
  head = node;
}

// The walk is bounded by kNodeCount, so a list that loops still ends it. A node that is not found
// changes no list and only raises listErrors.
void PasserSystem::removeFromList(int& head, int node) {
  if (head == node) {
    head = nodes[static_cast<std::size_t>(node)].next;
    return;
  }
  int current = head;
  for (int walked = 0; current >= 0 && walked < kNodeCount; ++walked) {
    ListNode& n = nodes[static_cast<std::size_t>(current)];
    if (n.next == node) {
      n.next = nodes[static_cast<std::size_t>(node)].next;
      return;
    }
    current = n.next;
  }
  ++listErrors;
}

bool PasserSystem::blocksAsAhead(int node) const {
  if (node < 0 || static_cast<std::size_t>(node) >= nodes.size()) return false;
  int const object = nodes[static_cast<std::size_t>(node)].object;
  if (object < 0 || static_cast<std::size_t>(object) >= objects.size()) return false;
  return (objects[static_cast<std::size_t>(object)].flags & kNeverObstacle) == 0;
}

// The object of `node`, when it can be an obstacle, becomes the object
// ahead; it blocks when the lead points would touch.
void PasserSystem::testAhead(TrafficObject& o, Vec3 const& point, int node, uint32_t& flags) {
  if (!blocksAsAhead(node)) return;
  int const a = nodes[static_cast<std::size_t>(node)].object;
  TrafficObject const& other = objects[static_cast<std::size_t>(a)];
  o.ahead = a;
  Vec3 const d{point[0] - other.lead[0], point[1] - other.lead[1], point[2] - other.lead[2]};
  // The flag goes into the caller's working copy, not into the object. With radii 10 and 12, lead
  // points 20 apart block and points 22 apart do not.
  if (length3(d) < o.radius + other.radius) flags |= kBlocked;
}

// The joined path needs at least one point, because an object leaving the link reads that path's
// first segment at once.
bool PasserSystem::linkJoinsPath(int link) const {
  if (link < 0 || static_cast<std::size_t>(link) >= graph->links.size()) return false;
  int const joined = graph->links[static_cast<std::size_t>(link)].joinedPath;
  return joined >= 0 && static_cast<std::size_t>(joined) < graph->paths.size() &&
         graph->paths[static_cast<std::size_t>(joined)].pointCount > 0;
}

// Computes the next lead position in local copies and stores them at the end only when the way is
// clear. A blocked object thus keeps its lead, segment and remaining length and tries the same
// move again next step.
void PasserSystem::advanceOnPath(TrafficObject& o) {
  traceAt(0x454F40);
  formats::OptGraph const& g = *graph;
  // A link that joins no path is a dead end: an object on it waits there.
  if ((o.flags & kOnLink) != 0 && !linkJoinsPath(o.link)) {
    o.flags |= kBlocked;
    return;
  }
  uint32_t flags = o.flags & ~kBlocked;
  float const step = dt * o.speed;
  // Speed and remaining length are in 256ths of a position unit. With 300 remaining and a step of
  // 512, rest is -212, and the lead starts the next segment with 212/256, about 0.83 units.
  float const rest = o.remaining - step;
  Vec3 lead = o.lead;
  Vec3 from = o.from;
  Vec3 direction = o.direction;
  float remaining = rest;
  float move = step;
  int32_t spot = o.spot;
  bool changed = false;
  int const oldPath = o.path;

  if (rest < 0.0f) {
    if ((flags & kAtSpot) != 0) return;  // the lead waits at the spot's point
    float const over = -rest;
    int newIndex = 0;
    Vec3 vector{};
    formats::OptGraph::Path const& path = g.paths[static_cast<std::size_t>(o.path)];
    if ((flags & kOnLink) == 0) {
      traceAt(0x455570);
      if (o.target >= path.pointCount && !linkJoinsPath(o.link)) {
        o.flags |= kBlocked;  // the end of a path that leads nowhere
        return;
      }
      if (o.target >= path.pointCount) {
        flags |= kOnLink;
        newIndex = -1;
      } else {
        newIndex = o.target;
      }
      // On a path, target is one more than the index of the segment being run, so the finished
      // segment is target - 1. Adding it to from gives the corner where the next one starts.
      Vec3 const& v = g.points[static_cast<std::size_t>(path.firstPoint + o.target - 1)].segment;
      for (int c = 0; c < 3; ++c) from[static_cast<std::size_t>(c)] += v[static_cast<std::size_t>(c)];
    } else {
      formats::OptGraph::Link const& l = g.links[static_cast<std::size_t>(o.link)];
      // On a link, target counts from 0. With two branch points, targets 0 and 1 run the stored
      // segments and 2 runs the closing stretch to the start of the joined path; after that the
      // object leaves the link.
      if (o.target >= l.branchPointCount) {
        flags &= ~(kOnLink | kBlocked);
        from = g.paths[static_cast<std::size_t>(l.joinedPath)].startPoint;
        newIndex = 0;
      } else {
        Vec3 const& v = g.branchPoints[static_cast<std::size_t>(l.firstBranchPoint + o.target)].segment;
        for (int c = 0; c < 3; ++c) from[static_cast<std::size_t>(c)] += v[static_cast<std::size_t>(c)];
        newIndex = o.target;
      }
    }

    if ((flags & kOnLink) == 0) {
      traceAt(0x4555C0);
      // Leaving a link puts the object on the joined path's first segment.
      int const pathIndex =
          (o.flags & kOnLink) != 0 ? g.links[static_cast<std::size_t>(o.link)].joinedPath : o.path;
      formats::OptGraph::Path const& onPath = g.paths[static_cast<std::size_t>(pathIndex)];
      formats::OptGraph::Point const& point = g.points[static_cast<std::size_t>(onPath.firstPoint + newIndex)];
      vector = point.segment;
      int const s = point.spot;
      if (s >= 0 && spotFree[static_cast<std::size_t>(s)] != 0) {
        // Every second offer of a free spot is taken, when the counter turns odd. changeSegment
        // uses the same counter to choose links, so the two choices influence each other.
        selectionCounter = (selectionCounter + 1) & 0x7FFFFFFFu;
        if ((selectionCounter & 1u) != 0) {
          flags |= kAtSpot;
          spot = s;
        }
      }
    } else {
      traceAt(0x4554B0);
      formats::OptGraph::Link const& l = g.links[static_cast<std::size_t>(o.link)];
      // Past the last branch point no segment is stored, so the vector is measured from the corner
      // to the joined path's start. A link without branch points consists of this stretch alone.
      if (newIndex + 1 >= l.branchPointCount) {
        Vec3 const& start = g.paths[static_cast<std::size_t>(l.joinedPath)].startPoint;
        vector = {start[0] - from[0], start[1] - from[1], start[2] - from[2]};
      } else {
        vector = g.branchPoints[static_cast<std::size_t>(l.firstBranchPoint + 1 + newIndex)].segment;
      }
    }
    float const length = length3(vector);
    // A zero-length segment keeps the previous direction.
    if (length > 0.0f) direction = {vector[0] / length, vector[1] / length, vector[2] / length};
    lead = from;
    remaining = length * 256.0f;
    move = over;
    changed = true;
  }

  o.ahead = -1;
  Vec3 const next{lead[0] + direction[0] * move / 256.0f, lead[1] + direction[1] * move / 256.0f,
                  lead[2] + direction[2] * move / 256.0f};

  // The next node of the same list is the nearest object ahead. Only when it cannot be an obstacle
  // are the lists further on searched: the rest of the path and then the chosen link, or from a
  // link the path it joins.
  int const nextNode = nodes[static_cast<std::size_t>(o.node)].next;
  if (blocksAsAhead(nextNode)) {
    traceAt(0x455230);
    testAhead(o, next, nextNode, flags);
  } else if ((o.flags & kOnLink) == 0) {
    formats::OptGraph::Path const& path = g.paths[static_cast<std::size_t>(o.path)];
    if (o.target > path.pointCount || !checkAheadOnPath(o, next, o.path, o.target + 1, flags)) {
      traceAt(0x4552B0);
      if (o.link >= 0) testAhead(o, next, linkHeads[static_cast<std::size_t>(o.link)], flags);
    }
  } else {
    checkAheadOnPath(o, next, g.links[static_cast<std::size_t>(o.link)].joinedPath, 1, flags);
  }

  int target = o.target;
  // Lists and junction locks change only after the obstacle test has passed. changeSegment
  // compares the old o.flags with the new ones, so o.flags must not be stored before this call.
  if ((flags & kBlocked) == 0 && changed) target = changeSegment(o, oldPath, flags, o.target);
  if ((flags & kBlocked) != 0 || target == -1) {
    o.flags |= kBlocked;
    return;
  }
  o.lead = next;
  o.direction = direction;
  o.flags = flags;
  o.spot = spot;
  o.target = target;
  o.from = from;
  o.remaining = remaining;
}

bool PasserSystem::checkAheadOnPath(TrafficObject& o, Vec3 const& point, int path, int start) {
  uint32_t flags = o.flags;
  bool const found = checkAheadOnPath(o, point, path, start, flags);
  o.flags = flags;
  return found;
}

// Tests only the head of each list, the object that entered that segment last. True is returned
// only when start is 1 and the head of the first segment can be an obstacle.
bool PasserSystem::checkAheadOnPath(TrafficObject& o, Vec3 const& point, int path, int start, uint32_t& flags) {
  traceAt(0x455340);
  formats::OptGraph const& g = *graph;
  formats::OptGraph::Path const& p = g.paths[static_cast<std::size_t>(path)];
  int k = start - 2;
  if (start == 1) {
    int const head = pathHeads[static_cast<std::size_t>(path)];
    if (blocksAsAhead(head)) {
      testAhead(o, point, head, flags);
      return true;
    }
    k = 1;
  }
  for (; k < p.pointCount; ++k) testAhead(o, point, pointHeads[static_cast<std::size_t>(p.firstPoint + k)], flags);
  return false;
}

int PasserSystem::changeSegment(TrafficObject& o, int oldPath, uint32_t newFlags, int oldTarget) {
  traceAt(0x455680);
  formats::OptGraph const& g = *graph;
  bool const wasOnLink = (o.flags & kOnLink) != 0;
  bool const onLink = (newFlags & kOnLink) != 0;
  int* leave = nullptr;
  int* join = nullptr;
  int result = 0;
  formats::OptGraph::Path const& old = g.paths[static_cast<std::size_t>(oldPath)];
  if (onLink && !wasOnLink) {
    traceAt(0x453230);
    formats::OptGraph::Link const& l = g.links[static_cast<std::size_t>(o.link)];
    if (l.junctionGroup >= 0) {
      // A closed junction refuses the move before any list or lock is touched, so the caller can
      // simply try again.
      if (junctionCounts[static_cast<std::size_t>(l.junctionGroup)] != 0) return -1;
      lockJunction(l.junctionGroup, 1);
    }
    // The first segment's list hangs on the path and segment k on point k - 1. A path of 3 points
    // is left from the list at firstPoint + 1, a path of 1 point from pathHeads.
    leave = old.pointCount <= 1 ? &pathHeads[static_cast<std::size_t>(oldPath)]
                                : &pointHeads[static_cast<std::size_t>(old.firstPoint + old.pointCount - 2)];
    join = &linkHeads[static_cast<std::size_t>(o.link)];
    result = 0;
  } else if (!onLink && wasOnLink) {
    moveJunctionLocks(o.link, oldTarget, -1);
    // The old link's list must be taken before o.link is replaced below by the link that will
    // follow the joined path.
    leave = &linkHeads[static_cast<std::size_t>(o.link)];
    o.path = g.links[static_cast<std::size_t>(o.link)].joinedPath;
    formats::OptGraph::Path const& joined = g.paths[static_cast<std::size_t>(o.path)];
    join = &pathHeads[static_cast<std::size_t>(o.path)];
    uint32_t const linkCount = joined.linkCount == 0 ? 1u : joined.linkCount;
    selectionCounter = (selectionCounter + 1) & 0x7FFFFFFFu;
    // Links are dealt out in turn: with first link 10, 3 links and a counter of 7 it is 11. A
    // count of 0 is treated as 1 to avoid a modulo by zero, and -1 makes the path a dead end.
    o.link = joined.firstLink < 0 ? -1 : joined.firstLink + static_cast<int32_t>(selectionCounter % linkCount);
    result = 1;
  } else if (onLink) {
    // All segments of a link share one list, so only the locks move here and the node stays in
    // place.
    if (moveJunctionLocks(o.link, oldTarget, oldTarget + 1)) return -1;
    return oldTarget + 1;
  } else {
    leave = oldTarget == 1 ? &pathHeads[static_cast<std::size_t>(oldPath)]
                           : &pointHeads[static_cast<std::size_t>(old.firstPoint + oldTarget - 2)];
    join = &pointHeads[static_cast<std::size_t>(old.firstPoint + oldTarget - 1)];
    result = oldTarget + 1;
  }
  removeFromList(*leave, o.node);
  pushToList(*join, o.node);
  return result;
}

// Raises or lowers the count of each member group, while the callers test the count of the group
// they want to enter. Counts let several objects hold a group closed at once, so each lock needs
// its matching release.
void PasserSystem::lockJunction(int group, int change) {
  formats::OptGraph const& g = *graph;
  formats::OptGraph::Junction const& j = g.junctions[static_cast<std::size_t>(group)];
  for (int m = 0; m < j.memberCount; ++m) {
    // A member of 0xFFFF names no group.
    std::size_t const member = g.junctionMembers[static_cast<std::size_t>(j.firstMember + m)];
    if (member < junctionCounts.size()) junctionCounts[member] += change;
  }
}

bool PasserSystem::moveJunctionLocks(int link, int from, int to) {
  traceAt(0x453230);
  formats::OptGraph const& g = *graph;
  formats::OptGraph::Link const& l = g.links[static_cast<std::size_t>(link)];
  // The group of position i of the link; `beyond` when i lies past the
  // branch point table.
  auto groupAt = [&](int i, bool& beyond) -> int {
    beyond = false;
    if (i == 0) return l.junctionGroup;
    int64_t const b = static_cast<int64_t>(l.firstBranchPoint) + i - 1;
    if (b < 0 || static_cast<std::size_t>(b) >= g.branchPoints.size()) {
      beyond = true;
      return -1;
    }
    return g.branchPoints[static_cast<std::size_t>(b)].junctionGroup;
  };
  bool beyond = false;
  // The new group is locked before the old one is released. If it is closed, true is returned and
  // the object still holds the group it stands in. A position of -1 skips that half.
  if (to != -1) {
    int const group = groupAt(to, beyond);
    if (group >= 0) {
      if (junctionCounts[static_cast<std::size_t>(group)] != 0) return true;
      lockJunction(group, 1);
    }
  }
  if (from != -1) {
    int const group = groupAt(from, beyond);
    if (beyond) return false;
    if (group >= 0) lockJunction(group, -1);
  }
  return false;
}

int PasserSystem::regulateLeadSpeed(TrafficObject& o, Vec3 const& toLead, float distance, float const bands[2]) {
  traceAt(0x455D10);
  float const d = distance * 256.0f;
  // Less than 2 units from the lead the passer stands and keeps its rotation. A lead that had
  // stopped gets speed 256, one unit per tick, or the two would stay together for good.
  if (d < 512.0f) {
    if (o.speed == 0.0f) o.speed = 256.0f;
    return 0;
  }
  traceAt(0x453330);
  o.rotation = travelMatrix(toLead[0], toLead[1], toLead[2], distance);
  bool const blocked = (o.flags & kBlocked) != 0;
  // With the passer bands, a lead 10 away runs at twice the base speed, 40 away at base speed, and
  // 60 away it stops. A blocked lead in the near band keeps its speed, and 0 tells walkPasser to
  // stand.
  if (d < bands[0] * 256.0f) {
    if (blocked) return 0;
    o.speed = 2.0f * o.baseSpeed;
    return 1;
  }
  o.speed = d > bands[1] * 256.0f ? 0.0f : o.baseSpeed;
  return blocked ? 2 : 1;
}

// The body takes the draw position, which includes the root motion's height and the height offset,
// so it must be called after the step has set it.
void PasserSystem::syncBody(TrafficObject& o) {
  traceAt(0x454EF0);
  bodies->moveBody(o.bodyIndex, o.drawPosition);
}

}  // namespace zalvern::game
