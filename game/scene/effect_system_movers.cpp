// Travelling effects: movers that carry an effect along a route of points,
// placed in the frame of another mover, of a character or of the origin.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "game/scene/effect_system.h"
#include "render/view/view_math.h"

namespace zalvern::game {
namespace {

constexpr int32_t kEndlessLoops = 999;
constexpr float kClosedDistance = 1.9685039f;
constexpr EffectSystem::Reference kInvalid{0, -1, 0, false};

using Vec3 = EffectSystem::Vec3;

Vec3 minus(Vec3 const& a, Vec3 const& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float length(Vec3 const& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float distance(Vec3 const& a, Vec3 const& b) { return length(minus(a, b)); }

// A point's duration belongs to the stretch that starts at it, so the last point's is left out:
// 10, 20 and 5 give 30. A lone point has no stretch and uses its own duration.
float routeTime(EffectSystem::Route const& route) {
  if (route.points.empty()) return 0.0f;
  if (route.points.size() == 1) return route.points[0].duration;
  float total = 0.0f;
  for (std::size_t i = 0; i + 1 < route.points.size(); ++i) total += route.points[i].duration;
  return total;
}

}  // namespace

// Rebuilds the set's movers and routes from its parsed effects, which must be present. References
// start out invalid until resolveMover fills them. The set also becomes the current one, which
// triggerObjectEffects and setEffectEnabled act on.
void EffectSystem::buildMovers(int set) {
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  s.movers.clear();
  s.routes.clear();
  for (formats::SceneEffects::Path const& path : s.effects->paths) {
    Mover m;
    m.id = static_cast<int32_t>(path.id);
    m.name = path.name;
    m.triggerKind = path.triggerKind();
    m.triggerObject = path.triggerObject();
    m.routeId = path.routeId();
    m.referenceType = path.referenceType();
    m.referenceKey = path.referenceKey();
    m.effectId = path.effectId();
    m.startDelay = path.startDelay();
    m.time = path.time();
    m.loopCount = path.loopCount();
    m.loopsDone = path.loopsDone();
    m.flags = path.flags();
    s.movers.push_back(std::move(m));
  }
  for (formats::SceneEffects::NodeGroup const& group : s.effects->nodeGroups) {
    Route r;
    r.id = static_cast<int32_t>(group.id);
    r.name = group.name;
    r.value = static_cast<int32_t>(group.value);
    for (auto const& node : group.nodes) r.points.push_back(formats::SceneEffects::NodeGroup::point(node));
    r.references.assign(r.points.size(), kInvalid);
    s.routes.push_back(std::move(r));
  }
  play_.frameCache_[static_cast<std::size_t>(set)].assign(s.movers.size(), FrameCache{});
  s.hasMovers = true;
  play_.currentSet_ = set;
}

void EffectSystem::triggerObjectEffects(int objectId) {
  int const s = play_.currentSet_;
  if (s != 1 && s != 2) return;
  EffectSet const& set = play_.sets_[static_cast<std::size_t>(s)];
  if (!set.loaded || !set.hasMovers) return;
  for (std::size_t i = 0; i < set.movers.size(); ++i) {
    // startMover also accepts a mover that is already running, so a second activation sends it
    // back to its start.
    if (set.movers[i].triggerKind == 0 && set.movers[i].triggerObject == objectId) startMover(s, static_cast<int>(i), 0);
  }
}

void EffectSystem::setEffectEnabled(int id, bool enable) {
  if (id == -1) return;
  int const s = play_.currentSet_;
  if (s != 1 && s != 2) return;
  EffectSet& set = play_.sets_[static_cast<std::size_t>(s)];
  if (!set.loaded || !set.hasMovers) return;
  for (std::size_t i = 0; i < set.movers.size(); ++i) {
    if (set.movers[i].id != id) continue;
    // Enabling starts the mover over rather than resuming it; disabling clears the active flag and
    // leaves its clock and position as they are.
    if (enable) startMover(s, static_cast<int>(i), 0);
    else set.movers[i].flags &= ~Mover::kActive;
    return;
  }
}

// Turns a file reference into something frameOf can use directly. Type 1 changes a mover's id into
// its index; type 2 keeps the key, because the parent can move and its frame has to be asked for
// anew each time. Key -1 and unknown types are invalid.
EffectSystem::Reference EffectSystem::resolve(int set, int32_t type, int32_t key) const {
  if (key == -1) return kInvalid;
  switch (type) {
    case 1: {
      auto const& movers = play_.sets_[static_cast<std::size_t>(set)].movers;
      for (std::size_t i = 0; i < movers.size(); ++i) {
        if (movers[i].id == key) return {1, static_cast<int32_t>(i), 0, true};
      }
      return kInvalid;
    }
    case 2: {
      ParentFrame frame;
      if (parentFrame && parentFrame(key, frame)) return {2, -1, key, true};
      return kInvalid;
    }
    case 3:
      return {3, -1, 0, true};
    default:
      return kInvalid;
  }
}

// Resolves the mover's references first, then starts it together with any idle mover that it or
// its points refer to, since those have to move along for its frame to be right.
void EffectSystem::startMover(int set, int index, int depth) {
  if (index < 0 || depth > kMaxReferenceDepth) return;
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  if (static_cast<std::size_t>(index) >= s.movers.size()) return;
  resolveMover(set, index, depth);
  Mover& m = s.movers[static_cast<std::size_t>(index)];
  if (m.route < 0) return;
  Route& route = s.routes[static_cast<std::size_t>(m.route)];
  if (route.points.empty()) return;
  // Set before the recursion: when two movers refer to each other, the second finds the first
  // already active and does not start it again.
  m.flags |= Mover::kActive;
  auto startIfIdle = [&](Reference const& r) {
    if (r.type == 1 && r.valid && !(s.movers[static_cast<std::size_t>(r.index)].flags & Mover::kActive)) {
      startMover(set, r.index, depth + 1);
    }
  };
  startIfIdle(m.reference);
  for (std::size_t k = 0; k < route.references.size(); ++k) startIfIdle(route.references[k]);
  Mover& mover = s.movers[static_cast<std::size_t>(index)];
  mover.time = 0.0f;
  // The pass now beginning is already counted, so a loopCount of 3 gives three passes.
  mover.loopsDone = 1;
  // Ping-pong may have flipped the direction in an earlier run, so it is put back to the starting
  // one.
  mover.flags = (mover.flags & ~Mover::kReversed) | ((mover.flags & Mover::kStartReversed) ? Mover::kReversed : 0u);
  if (mover.startDelay != 0.0f) mover.flags |= Mover::kWaiting;
  route.totalTime = routeTime(route);
}

// Looks up the mover's route and references and goes into the movers behind them first, so that,
// rings aside, those have a position before this one is computed. Without a matching route the
// mover keeps route -1 and startMover gives up on it.
void EffectSystem::resolveMover(int set, int index, int depth) {
  if (index < 0 || depth > kMaxReferenceDepth) return;
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  // Movers that refer to each other are resolved once per outer call.
  if (depth == 0) ++resolvePass_;
  FrameCache& pass = play_.frameCache_[static_cast<std::size_t>(set)][static_cast<std::size_t>(index)];
  if (pass.resolvedIn == resolvePass_) return;
  // Marked before going deeper, so a ring of movers ends here instead of recursing to the depth
  // limit.
  pass.resolvedIn = resolvePass_;
  Mover& m = s.movers[static_cast<std::size_t>(index)];
  m.route = -1;
  if (m.routeId != -1) {
    for (std::size_t r = 0; r < s.routes.size(); ++r) {
      if (s.routes[r].id == m.routeId) {
        m.route = static_cast<int32_t>(r);
        break;
      }
    }
  }
  if (m.route < 0) return;
  m.reference = resolve(set, m.referenceType, m.referenceKey);
  if (m.reference.type == 1 && m.reference.valid) resolveMover(set, m.reference.index, depth + 1);
  Route& route = s.routes[static_cast<std::size_t>(m.route)];
  for (std::size_t k = 0; k < route.points.size(); ++k) {
    route.references[k] = resolve(set, route.points[k].referenceType, route.points[k].referenceKey);
    if (route.references[k].type == 1 && route.references[k].valid) {
      resolveMover(set, route.references[k].index, depth + 1);
    }
  }
  Mover& mover = s.movers[static_cast<std::size_t>(index)];
  int const first = (mover.flags & Mover::kReversed) ? static_cast<int>(route.points.size()) - 2 : 0;
  play_.frameCache_[static_cast<std::size_t>(set)][static_cast<std::size_t>(index)].valid = false;
  // A reversed route with fewer than two points ends up here; currentPoint -1 makes frameOf fall
  // back to an unturned frame.
  if (first < 0) {
    mover.currentPoint = -1;
    return;
  }
  mover.currentPoint = first;
  mover.position = pointPosition(set, &mover, route, first, depth);
}

// Brings a route point into the scene: its position is turned by the reference frame and shifted
// by that frame's origin. A point of type 0 is used as it stands. The mover's own reference, if it
// has a type, wins over the point's. If no frame can be had, or the depth limit is passed, origin
// and rotation stay neutral and the raw position comes out.
Vec3 EffectSystem::pointPosition(int set, Mover const* mover, Route const& route, int point, int depth) {
  Route::Point const& pt = route.points[static_cast<std::size_t>(point)];
  Vec3 const p = pt.position;
  if (pt.referenceType == 0) return p;
  Reference const reference =
      (mover != nullptr && mover->referenceType != 0) ? mover->reference : route.references[static_cast<std::size_t>(point)];
  Vec3 origin{};
  Matrix r{1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (depth <= kMaxReferenceDepth) frameOf(set, reference, depth + 1, origin, r);
  Vec3 out{};
  for (std::size_t i = 0; i < 3; ++i) {
    double const sum = static_cast<double>(r[i * 3]) * p[0] + static_cast<double>(r[i * 3 + 1]) * p[1] +
                       static_cast<double>(r[i * 3 + 2]) * p[2];
    out[i] = origin[i] + static_cast<float>(sum);
  }
  return out;
}

bool EffectSystem::frameOf(int set, Reference const& reference, int depth, Vec3& origin, Matrix& rotation) {
  if (!reference.valid) return false;
  switch (reference.type) {
    case 1: {
      auto& movers = play_.sets_[static_cast<std::size_t>(set)].movers;
      if (reference.index < 0 || static_cast<std::size_t>(reference.index) >= movers.size()) return false;
      FrameCache& cache = play_.frameCache_[static_cast<std::size_t>(set)][static_cast<std::size_t>(reference.index)];
      // A mover's frame is worked out on first request and kept until that mover is placed or
      // resolved again or the next update begins, so several movers can share it.
      if (!cache.valid) {
        Mover const& j = movers[static_cast<std::size_t>(reference.index)];
        cache.origin = j.position;
        cache.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (j.route >= 0 && j.currentPoint >= 0) {
          Vec3 const d = travelDirection(set, reference.index, depth);
          float const roll = (j.flags & Mover::kBanks) ? bankAngle(set, reference.index, depth) : 0.0f;
          cache.rotation = render::lookRotation(d[0], d[1], d[2], roll);
        }
        cache.valid = true;
      }
      origin = cache.origin;
      rotation = cache.rotation;
      return true;
    }
    case 2: {
      ParentFrame frame;
      if (!parentFrame || !parentFrame(reference.key, frame)) return false;
      origin = frame.position;
      rotation = frame.rotation;
      return true;
    }
    case 3:
      origin = {};
      rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      return true;
    default:
      return false;
  }
}

void EffectSystem::placeMover(int set, int index) {
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  Mover& m = s.movers[static_cast<std::size_t>(index)];
  if (m.route < 0) return;
  Route const& route = s.routes[static_cast<std::size_t>(m.route)];
  int const n = static_cast<int>(route.points.size());
  if (n == 0) return;
  play_.frameCache_[static_cast<std::size_t>(set)][static_cast<std::size_t>(index)].valid = false;
  if (n == 1) {
    m.position = pointPosition(set, &m, route, 0, 0);
    m.currentPoint = 0;
    return;
  }
  auto duration = [&](int k) { return route.points[static_cast<std::size_t>(k)].duration; };
  float const e = m.time;
  float sum = 0.0f;
  int a = 0;
  int b = 1;
  float f = 0.0f;
  if ((m.flags & Mover::kReversed) == 0) {
    // With three points and durations 10 and 20, time 15 passes the first stretch: a is 1, sum is
    // 10 and the fraction is 5 / 20, a quarter of the way. The bound on a keeps b from running
    // past the last point.
    while (e > sum + duration(a) && a + 1 < n - 1) {
      sum += duration(a);
      ++a;
    }
    b = a + 1;
    f = duration(a);
  } else {
    // Backwards, a stretch's duration still sits on its lower point. With the same numbers, time
    // 15 lies between points 2 and 1, at 15 / 20 of the way.
    a = n - 1;
    while (e > sum + duration(a - 1) && a >= 2) {
      sum += duration(a - 1);
      --a;
    }
    b = a - 1;
    f = duration(b);
  }
  // A stretch without duration leaves the mover at its start instead of dividing by zero.
  float const fraction = f > 0.0f ? (e - sum) / f : 0.0f;
  Vec3 const pa = pointPosition(set, &m, route, a, 0);
  Vec3 const pb = pointPosition(set, &m, route, b, 0);
  for (std::size_t i = 0; i < 3; ++i) m.position[i] = pa[i] + (pb[i] - pa[i]) * fraction;
  m.currentPoint = a;
}

bool EffectSystem::routeClosed(Route const& route) const {
  if (route.points.empty()) return false;
  return distance(route.points.front().position, route.points.back().position) < kClosedDistance;
}

Vec3 EffectSystem::travelDirection(int set, int index, int depth) {
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  Mover const& m = s.movers[static_cast<std::size_t>(index)];
  if (m.route < 0) return {};
  Route const& route = s.routes[static_cast<std::size_t>(m.route)];
  int const n = static_cast<int>(route.points.size());
  if (n < 2) return {};
  bool const reversed = (m.flags & Mover::kReversed) != 0;
  // currentPoint is where the stretch begins in the direction of travel, so backwards the lower
  // point is one less. The vector is computed forwards and turned round at the end.
  int const d = reversed ? m.currentPoint - 1 : m.currentPoint;
  int const e = d + 1;
  if (d < 0 || e >= n) return {};
  auto at = [&](int k) { return pointPosition(set, &m, route, k, depth); };
  Vec3 v = minus(at(e), at(d));
  float const len = length(v);
  if ((m.flags & Mover::kSmoothed) && len > 0.0f) {
    float t = distance(m.position, route.points[static_cast<std::size_t>(d)].position) / len;
    bool const closed = routeClosed(route);
    int from = 0;
    int to = 0;
    // t becomes the weight of the current stretch: 1 in its middle and 0.5 at either end, so 0.8
    // turns into 0.7. The neighbouring stretch gets the rest; both sides of a point thus mix in
    // equal shares and the direction does not jump there.
    if (t >= 0.5f) {
      t = 1.5f - t;
      from = e;
      // On a closed route the last point lies on point 0, so the stretch after it runs on to point
      // 1. On an open route from and to are equal and the neighbour adds nothing.
      to = route.points[static_cast<std::size_t>(e)].index == n - 1 ? (closed ? 1 : e) : e + 1;
    } else {
      t = t + 0.5f;
      from = d - 1;
      to = d;
      if (route.points[static_cast<std::size_t>(d)].index == 0) from = closed ? n - 2 : d;
    }
    if (from >= 0 && from < n && to >= 0 && to < n) {
      Vec3 const neighbour = minus(at(to), at(from));
      for (std::size_t i = 0; i < 3; ++i) v[i] = neighbour[i] * (1.0f - t) + v[i] * t;
    }
  }
  if (reversed) v = {-v[0], -v[1], -v[2]};
  return v;
}

float EffectSystem::bankAngle(int set, int index, int depth) {
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  Mover const& m = s.movers[static_cast<std::size_t>(index)];
  if (m.route < 0) return 0.0f;
  Route const& route = s.routes[static_cast<std::size_t>(m.route)];
  int const n = static_cast<int>(route.points.size());
  int const c = m.currentPoint;
  int const c2 = (m.flags & Mover::kReversed) ? c - 1 : c + 1;
  if (c < 0 || c >= n || c2 < 0 || c2 >= n) return 0.0f;
  float const b = pointBank(set, index, c, depth);
  if ((m.flags & Mover::kInterpolatedBank) == 0) return b;
  float const b2 = pointBank(set, index, c2, depth);
  float const l = distance(pointPosition(set, &m, route, c, depth), pointPosition(set, &m, route, c2, depth));
  if (!(l > 0.0f)) return b;
  float const v = distance(m.position, route.points[static_cast<std::size_t>(c)].position) / l;
  return (1.0f - v) * b + v * b2;
}

// Measures the tilt of the plane through three neighbouring points as the angle between its normal
// and the y axis. The caller must have checked that the mover has a route. Fewer than three points
// span no plane and give 0.
float EffectSystem::pointBank(int set, int index, int k, int depth) {
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  Mover const& m = s.movers[static_cast<std::size_t>(index)];
  Route const& route = s.routes[static_cast<std::size_t>(m.route)];
  int const n = static_cast<int>(route.points.size());
  if (n <= 2 || k < 0 || k >= n) return 0.0f;
  bool const closed = routeClosed(route);
  int const q = route.points[static_cast<std::size_t>(k)].index;
  int i = k - 1;
  int j = k;
  int l = k + 1;
  if (q == 0) {
    // On a closed route the point before the first is n - 2, since n - 1 coincides with the first:
    // with six points the three are 4, 0 and 1. An open route takes its first three points.
    if (closed) i = n - 2;
    else std::tie(i, j, l) = std::tuple{k, k + 1, k + 2};
  } else if (q == n - 1) {
    if (closed) l = 1;
    else std::tie(i, j, l) = std::tuple{k - 2, k - 1, k};
  }
  for (int x : {i, j, l}) {
    if (x < 0 || x >= n) return 0.0f;
  }
  auto at = [&](int x) { return pointPosition(set, &m, route, x, depth); };
  Vec3 const pi = at(i);
  Vec3 const pj = at(j);
  Vec3 const pl = at(l);
  Vec3 const u = minus(pj, pi);
  Vec3 const w = minus(pl, pj);
  Vec3 const c{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  float const cl = length(c);
  if (cl == 0.0f || std::isnan(cl)) return 0.0f;
  // Rounding can push the ratio just past 1, where acos would give NaN.
  float r = std::acos(std::clamp(c[1] / cl, -1.0f, 1.0f)) * (180.0f / std::numbers::pi_v<float>);
  if (w[1] - u[1] < 0.0f) r = -r;
  // A normal and its opposite describe the same plane, so the angle is brought within a quarter
  // turn either way: 150 becomes -30.
  if (r > 90.0f) r -= 180.0f;
  else if (r < -90.0f) r += 180.0f;
  if (r < -89.5f) r = -r;
  return r;
}

void EffectSystem::updateMovers(float dt) {
  int const saved = play_.currentSet_;
  for (int s = 1; s <= 2; ++s) {
    EffectSet& set = play_.sets_[static_cast<std::size_t>(s)];
    if (!set.loaded || !set.hasMovers) continue;
    play_.currentSet_ = s;
    // Parents may have moved since the last update, so no cached frame carries over. Movers are
    // placed in list order; one that follows a later mover uses that mover's position from the
    // previous update.
    for (FrameCache& cache : play_.frameCache_[static_cast<std::size_t>(s)]) cache.valid = false;
    for (std::size_t i = 0; i < set.movers.size(); ++i) {
      if ((set.movers[i].flags & Mover::kActive) == 0) continue;
      if ((set.movers[i].flags & Mover::kWaiting) == 0) {
        placeMover(s, static_cast<int>(i));
        Mover const& m = set.movers[i];
        int id = m.effectId;
        // A mover without an effect of its own shows the one of the stretch it is on, which is
        // stored on the lower point.
        if (id <= 0 && m.route >= 0) {
          Route const& route = set.routes[static_cast<std::size_t>(m.route)];
          int const p = (m.flags & Mover::kReversed) ? m.currentPoint - 1 : m.currentPoint;
          if (p >= 0 && static_cast<std::size_t>(p) < route.points.size()) id = route.points[static_cast<std::size_t>(p)].effectId;
        }
        if (id > 0) {
          if (Definition const* d = findDefinition(s, id)) emitSprite(s, *d, m.position, false, std::nullopt);
        }
      }
      Mover& m = set.movers[i];
      if (m.route < 0) continue;
      Route& route = set.routes[static_cast<std::size_t>(m.route)];
      m.time += dt;
      // While the mover waits, time counts the start delay; it is reset so that the route begins
      // at 0.
      if ((m.flags & Mover::kWaiting) && m.time >= m.startDelay) {
        m.time = 0.0f;
        m.flags &= ~Mover::kWaiting;
      }
      if ((m.flags & Mover::kWaiting) == 0 && m.time >= route.totalTime) {
        if (m.loopsDone < m.loopCount) {
          if (m.flags & Mover::kPingPong) {
            m.flags ^= Mover::kReversed;
            route.totalTime = routeTime(route);
          }
          m.time = 0.0f;
          // Not counting here is what keeps a mover with 999 loops going, as loopsDone stays below
          // the limit.
          if (m.loopCount != kEndlessLoops) ++m.loopsDone;
        } else {
          m.flags &= ~Mover::kActive;
        }
      }
    }
  }
  play_.currentSet_ = saved;
}

}  // namespace zalvern::game
