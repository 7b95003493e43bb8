/*
 * Answers ray, ground, floor and swept-sphere queries against the scene's model nodes. Each query
 * fills a CollisionQuery, walks the candidate nodes for a world box, brings its start and
 * direction into the node's frame and runs one face test per polygon. That query object is shared
 * by the whole walk: q.best holds the nearest distance so far, and a face replaces the hit only
 * when it is strictly nearer, so the first of equal hits stays. The current node's frame and
 * vertices must be set before its faces are visited. Down is positive y, so floors have normals
 * with negative y.
 */
#include "game/characters/scene_collision.h"

#include <algorithm>
#include <cmath>

#include "game/characters/scene_collision_walk.h"

namespace zalvern::game {

using namespace collision_math;

namespace {
// A query along the segment from -> to; false when the segment is too short
// to have a direction.
bool startSegment(CollisionQuery& q, Vec3 const& from, Vec3 const& to) {
  double const len = length(sub(to, from));
  // A near-zero length would make the division below blow up.
  if (len <= kCollisionEpsilon) return false;
  q.start = from;
  q.end = to;
  // The direction has unit length, so parameters found along it are distances.
  q.direction = scaled(sub(to, from), static_cast<float>(1.0 / len));
  return true;
}
}  // namespace

// For a null tree or an invalid node only ref is filled in. Otherwise treeNode points into the
// tree and does not own the node.
ResolvedObject SceneCollision::resolveObject(ObjectRef const& ref) const {
  ResolvedObject out;
  out.ref = ref;
  if (ref.tree == nullptr || !ref.tree->valid(ref.node)) return out;
  out.treeNode = &ref.tree->node(ref.node);
  SceneNodeTree::ModelNode const found = ref.tree->modelNodeOf(ref.node);
  out.model = found.model;
  out.modelNode = found.node;
  return out;
}

// Makes the node the current one, whose vertices the face tests index and whose reference they
// record as the hit. Returns false for a node without vertices, which callers then skip.
bool SceneCollision::enterNode(CollisionQuery& q, ResolvedObject const& node) {
  q.current = node.ref;
  q.currentRotation = rotationOf(*node.treeNode);
  q.currentPosition = node.treeNode->transformedPosition;
  q.vertices = node.ref.tree->vertexSpan(node.ref.node);
  return !q.vertices.empty();
}

// World to node frame is a subtraction followed by matrix times vector. The way back is vector
// times matrix, then adding the position, so the two must be kept as a pair.
Vec3 SceneCollision::toLocal(CollisionQuery const& q, Vec3 const& world) const {
  return math::matrixTimesVectorDouble(q.currentRotation, sub(world, q.currentPosition));
}

// A direction has no place, so only the rotation applies.
Vec3 SceneCollision::turnLocal(CollisionQuery const& q, Vec3 const& direction) const {
  return math::matrixTimesVectorDouble(q.currentRotation, direction);
}

// Rays.

bool SceneCollision::raycast(Vec3 const& from, Vec3 const& to, SceneRayHit& out, int filter) {
  CollisionQuery q;
  if (!startSegment(q, from, to)) return false;
  q.filter = filter;
  visitCandidates(segmentBounds(from, to, 0.0f), [&](ResolvedObject const& node) { raycastNode(q, node); }, nullptr);
  if (q.best == CollisionQuery::kNone) return false;
  out = {q.hitPoint, q.best, q.hitObject, q.hitFaceIndex};
  return true;
}

void SceneCollision::raycastNode(CollisionQuery& q, ResolvedObject const& node) {
  uint32_t const flags = node.treeNode->flags;
  if (flags & kFlagHiddenFromRays) return;
  // A filter of 0 lets nodes with this flag take part.
  if (q.filter != 0 && (flags & kFlagFilteredFromRays)) return;
  q.currentRotation = rotationOf(*node.treeNode);
  q.currentPosition = node.treeNode->transformedPosition;
  q.directionLocal = turnLocal(q, q.direction);
  q.startLocal = toLocal(q, q.start);
  Vec3 boxPoint{};
  // The box test comes before the faces are walked, so a node the ray misses costs no polygon
  // work.
  if (!intersectRayBox(node.modelNode->boxMin(), node.modelNode->boxMax(), q.startLocal, q.directionLocal, boxPoint)) {
    return;
  }
  q.endLocal = toLocal(q, q.end);
  if (flags & kFlagNoCollision) return;
  if (!enterNode(q, node)) return;
  visitFaces(q, node, segmentBounds(q.startLocal, q.endLocal, 0.0f), [&](Face const& f) { raycastFace(q, f); });
}

// Intersects the segment with the face's plane, then checks that the crossing lies inside the
// polygon.
void SceneCollision::raycastFace(CollisionQuery& q, Face const& f) {
  double const l = dot(f.normal, q.directionLocal);
  // A ray parallel to the plane has no single crossing, and the division by l below needs this
  // guard.
  if (std::fabs(l) <= kCollisionEpsilon) return;
  double const s0 = dot(f.normal, q.startLocal) + f.d;
  double const s1 = dot(f.normal, q.endLocal) + f.d;
  // Both sides of a face can be hit, but the ends must lie on opposite sides of the plane. A start
  // exactly on the plane counts only when the ray heads in from the front.
  if (l < 0.0 ? !(s0 >= 0.0 && s1 <= 0.0) : !(s0 < 0.0 && s1 > 0.0)) return;
  // With the start 6 in front of the plane and l = -0.5, the hit is 12 along the ray.
  float const t = static_cast<float>(-s0 / l);
  Vec3 const p = addScaled(q.startLocal, q.directionLocal, t);
  // Dropping the normal's dominant axis keeps the flattened polygon from collapsing to a line.
  if (!pointInPolygonDropAxis(q.vertices, f.corners, f.count, dominantAxis(f.normal), p)) return;
  if (!(t < q.best)) return;
  q.best = t;
  q.hitPoint = add(q.currentPosition, math::vectorTimesMatrixDouble(p, q.currentRotation));
  q.hitNormal = f.normal;
  q.hitObject = q.current;
  q.hitFaceIndex = q.currentFace;
}

// Straight down.

bool SceneCollision::probeGround(float x, float y, float z, GroundHit& out) {
  CollisionQuery q;
  q.point = {x, y, z};
  // The box is a vertical line from the point downwards without a lower end.
  CollisionBox const box{{x, y, z}, {x, FLT_MAX, z}};
  visitCandidates(
      box,
      [&](ResolvedObject const& node) {
        uint32_t const flags = node.treeNode->flags;
        if (flags & kFlagNoCollision) return;
        // Without rotation the node's axes match the world's, so a subtraction is enough and the
        // drop stays vertical. A rotated node needs a real ray, for which start, end and direction
        // are filled in here.
        if (rotated(*node.treeNode)) {
          if (flags & kFlagHiddenFromRays) return;
          q.direction = {0.0f, 1.0f, 0.0f};
          q.start = q.point;
          q.end = {x, FLT_MAX, z};
          raycastNode(q, node);
          return;
        }
        if (!enterNode(q, node)) return;
        q.startLocal = sub(q.point, q.currentPosition);
        CollisionBox const local{q.startLocal, {q.startLocal[0], FLT_MAX, q.startLocal[2]}};
        visitFaces(q, node, local, [&](Face const& f) { dropPointOnFace(q, f); });
      },
      nullptr);
  if (q.best == CollisionQuery::kNone) return false;
  out = {q.hitObject, q.hitNormal, q.best};
  return true;
}

// Drops the current point onto an upward-facing polygon; planes above the point are skipped.
void SceneCollision::dropPointOnFace(CollisionQuery& q, Face const& f) {
  if (!(f.normal[1] < -kCollisionEpsilon)) return;
  Vec3 const& p = q.startLocal;
  double const c = dot(f.normal, sub(p, q.vertices[f.corners[0]].position()));
  if (c < 0.0) return;
  // A vertical drop leaves x and z alone, so the polygon is tested as seen from above.
  if (!pointInPolygon(q.vertices, f.corners, f.count, 0, 2, p[0], p[2])) return;
  // Converts height over the plane into vertical distance: 4 above a plane whose normal has y =
  // -0.8 gives a drop of 5.
  float const t = static_cast<float>(-c / f.normal[1]);
  if (!(t < q.best)) return;
  q.best = t;
  q.hitObject = q.current;
  q.hitNormal = f.normal;
}

// Finds the floor under a sphere and remembers the nearest hit of the first part met apart from
// that of other parts, so that two parts at nearly the same depth can be reported as ambiguous.
FloorProbe SceneCollision::probeFloor(float x, float y, float z, float radius, float tolerance) {
  CollisionQuery q;
  q.point = {x, y, z};
  q.radius = radius;
  CollisionBox const box{{x - radius, y, z - radius}, {x + radius, FLT_MAX, z + radius}};
  visitCandidates(
      box,
      [&](ResolvedObject const& node) {
        if (node.treeNode->flags & kFlagNoCollision) return;
        // Since q is shared by all nodes, comparing with the earlier best tells whether this node
        // supplied the hit.
        float const before = q.best;
        if (rotated(*node.treeNode)) {
          q.start = q.point;
          q.end = {x, FLT_MAX, z};
          q.direction = {0.0f, 1.0f, 0.0f};
          sweepSphereNode(q, node);
        } else if (enterNode(q, node)) {
          q.startLocal = sub(q.point, q.currentPosition);
          Vec3 const& p = q.startLocal;
          CollisionBox const local{{p[0] - radius, p[1], p[2] - radius}, {p[0] + radius, FLT_MAX, p[2] + radius}};
          visitFaces(q, node, local, [&](Face const& f) { dropSphereOnFace(q, f); });
        }
        if (!(q.best < before)) return;
        // Hit normal and point are still in this node's frame, so they are converted now, before
        // the walk moves on to a node with another frame.
        math::Mat3 const& r = rotationOf(*node.treeNode);
        Vec3 const normal = math::vectorTimesMatrixDouble(q.hitNormal, r);
        Vec3 const point = add(node.treeNode->transformedPosition, math::vectorTimesMatrixDouble(q.hitPoint, r));
        int32_t const part = node.ref.part;
        bool const first = q.firstPart == 0 || part == q.firstPart;
        // 0 means that no part is chosen yet; a node whose part is 0 leaves the choice open.
        if (q.firstPart == 0) q.firstPart = part;
        if (first) {
          if (!(q.best < q.firstDistance)) return;
          q.firstObject = node.ref;
          q.firstDistance = q.best;
          q.firstGap = q.bestGap;
          q.firstNormal = normal;
          q.firstPoint = point;
          q.firstKind = q.hitKind;
        } else {
          if (!(q.best < q.otherDistance)) return;
          q.otherObject = node.ref;
          q.otherDistance = q.best;
          q.otherGap = q.bestGap;
          q.otherNormal = normal;
          q.otherPoint = point;
          q.otherKind = q.hitKind;
        }
      },
      nullptr);
  FloorProbe out;
  bool useOther = false;
  if (q.otherDistance != CollisionQuery::kNone) {
    // With the first part at 10, another at 8 and a tolerance of 3, the result is marked
    // ambiguous, yet the floor at 8 is still the one returned.
    if (std::fabs(q.otherDistance - q.firstDistance) < tolerance) out.unambiguous = false;
    useOther = q.otherDistance < q.firstDistance;
  }
  if (useOther) {
    out.object = q.otherObject;
    out.distance = q.otherDistance;
    out.gap = q.otherGap;
    out.normal = q.otherNormal;
    out.point = q.otherPoint;
    // Shifted by one: 1 is a contact inside a polygon, 2 one on its boundary.
    out.kind = q.otherKind + 1;
    return out;
  }
  if (q.firstDistance == CollisionQuery::kNone) return out;
  out.object = q.firstObject;
  out.distance = q.firstDistance;
  out.gap = q.firstGap;
  out.normal = q.firstNormal;
  out.point = q.firstPoint;
  out.kind = q.firstKind + 1;
  return out;
}

// Lowers the sphere onto an upward-facing polygon. If the plane point straight below the centre
// lies inside, that point decides; otherwise the boundary point nearest to it does.
void SceneCollision::dropSphereOnFace(CollisionQuery& q, Face const& f) {
  if (!(f.normal[1] < -kCollisionEpsilon)) return;
  Vec3 const& p = q.startLocal;
  float const r = q.radius;
  double const s = dot(f.normal, sub(p, q.vertices[f.corners[0]].position()));
  if (s < 0.0) return;
  float const c = static_cast<float>(-s / f.normal[1]);
  Vec3 const under{p[0], p[1] + c, p[2]};
  if (pointInPolygonDropAxis(q.vertices, f.corners, f.count, dominantAxis(f.normal), under)) {
    // A centre 5 above a flat floor with radius 2 gives 3. A sphere already dipping into the floor
    // gives a negative distance, which ranks ahead of floors farther down.
    float const distance = c - r;
    if (!(distance < q.best)) return;
    q.best = q.bestGap = distance;
    q.hitPoint = under;
    q.hitNormal = f.normal;
    q.hitKind = 0;
    q.hitObject = q.current;
    return;
  }
  // The nearest point of the polygon's boundary.
  Vec3 nearest{};
  double nearestSquared = DBL_MAX;
  for (int i = 0; i < f.count; ++i) {
    Vec3 const a = q.vertices[f.corners[i]].position();
    Vec3 const b = q.vertices[f.corners[(i + 1) % f.count]].position();
    Vec3 const edge = sub(b, a);
    double const squared = dot(edge, edge);
    // An edge with no length is treated as its first corner; the clamp keeps the point between the
    // two corners.
    double t = squared <= kCollisionEpsilon ? 0.0 : dot(sub(under, a), edge) / squared;
    t = std::clamp(t, 0.0, 1.0);
    Vec3 const point = addScaled(a, edge, static_cast<float>(t));
    Vec3 const offset = sub(under, point);
    double const distance = dot(offset, offset);
    if (distance < nearestSquared) {
      nearestSquared = distance;
      nearest = point;
    }
  }
  float near = 0.0f, far = 0.0f;
  // A ray straight up from the boundary point meets the sphere after exactly the distance the
  // sphere has to fall to touch it. Points that would need a negative fall are rejected.
  if (!intersectRaySphere(nearest, {0.0f, -1.0f, 0.0f}, p, r, near, far) || near < 0.0f) return;
  if (!(near < q.best)) return;
  q.best = near;
  q.hitPoint = nearest;
  q.hitNormal = f.normal;
  q.hitKind = 1;
  q.hitObject = q.current;
  // The gap is taken from the sphere's lowest level, not from the touching spot. With radius 5 and
  // a point 10 below and 3 beside the centre, q.best is 6 and the gap 5.
  q.bestGap = nearest[1] - p[1] - r;
}

// Swept spheres.

bool SceneCollision::sweepSphere(Vec3 const& from, Vec3 const& to, float radius, SphereHit& out) {
  CollisionQuery q;
  if (!startSegment(q, from, to)) return false;
  q.radius = radius;
  visitCandidates(
      segmentBounds(from, to, radius), [&](ResolvedObject const& node) { sweepSphereNode(q, node); }, nullptr);
  if (q.best == CollisionQuery::kNone) return false;
  out = {q.hitPoint, q.hitNormal, q.best};
  return true;
}

// Prepares the local start, end and direction that sweepSphereFaces reads. probeFloor calls it too
// for rotated nodes, after filling in the world-space segment and radius.
void SceneCollision::sweepSphereNode(CollisionQuery& q, ResolvedObject const& node) {
  if (node.treeNode->flags & kFlagNoCollision) return;
  q.currentRotation = rotationOf(*node.treeNode);
  q.currentPosition = node.treeNode->transformedPosition;
  q.directionLocal = turnLocal(q, q.direction);
  q.startLocal = toLocal(q, q.start);
  q.endLocal = toLocal(q, q.end);
  sweepSphereFaces(q, node);
}

void SceneCollision::sweepSphereFaces(CollisionQuery& q, ResolvedObject const& node) {
  CollisionBox const box = segmentBounds(q.startLocal, q.endLocal, q.radius);
  Vec3 const c = node.modelNode->boundingCentre();
  float const rho = node.modelNode->boundingRadius();
  for (int i = 0; i < 3; ++i) {
    // Compares the node's bounding sphere, as an interval on each axis, with the box around the
    // sweep, and leaves before any vertices are fetched if one axis is apart.
    if (!(box.max[i] >= c[i] - rho && c[i] + rho >= box.min[i])) return;
  }
  if (!enterNode(q, node)) return;
  visitFaces(q, node, box, [&](Face const& f) { sweepSphereFace(q, f); });
}

// Tests the moving sphere against the polygon's inside first and against its edges only if that
// fails. Distances are travel along the sweep; negative ones mean that the sphere already
// overlaps.
void SceneCollision::sweepSphereFace(CollisionQuery& q, Face const& f) {
  Vec3 const& n = f.normal;
  Vec3 clamped{};
  // The clamp takes the normal in world axes, so it is turned out of the node's frame here, and
  // the result is turned back for the escape direction below.
  if (!clampBlockedAxes(q.sideMask, 0, math::vectorTimesMatrixDouble(n, q.currentRotation), clamped)) return;
  double const m = dot(n, q.directionLocal);
  // Only faces the sphere moves against count; this also keeps the later divisions by m away from
  // zero.
  if (!(m < -kCollisionEpsilon)) return;
  if (dot(n, q.startLocal) + f.d < 0.0) return;
  float const r = q.radius;
  // The point of the sphere that reaches the plane first.
  Vec3 const w = addScaled(q.startLocal, n, -r);
  double const a = dot(n, w) + f.d;
  Vec3 k{};
  float g = 0.0f;
  if (a >= 0.0) {
    // A centre 10 above the plane with radius 2 gives a = 8; at m = -0.5 the sphere travels 16
    // before touching.
    g = static_cast<float>(-a / m);
    k = addScaled(w, q.directionLocal, g);
  } else {
    // The sphere cuts the plane already: its deepest point is lifted back onto the plane, and the
    // depth becomes a negative distance. A centre 1 above with radius 2 gives -1.
    k = addScaled(w, n, static_cast<float>(-a));
    g = static_cast<float>(a);
  }
  if (pointInPolygonDropAxis(q.vertices, f.corners, f.count, dominantAxis(n), k)) {
    if (!(g < q.best)) return;
    q.bestGap = g;
    recordContact(q, f, g, 0, k, q.contactEnd);
    return;
  }
  // The escape runs in the node's frame, where the sphere is.
  q.escapeNormal = math::matrixTimesVectorDouble(q.currentRotation, scaled(clamped, -1.0f));
  // Moving the sphere toward a fixed point is the same as moving the point backwards toward a
  // fixed sphere, which turns each edge test into a ray against a sphere.
  Vec3 const back = scaled(q.directionLocal, -1.0f);
  float bestEdge = FLT_MAX;
  Vec3 bestPoint{};
  for (int i = 0; i < f.count; ++i) {
    Vec3 const vi = q.vertices[f.corners[i]].position();
    Vec3 const vj = q.vertices[f.corners[(i + 1) % f.count]].position();
    Vec3 const e = sub(vj, vi);
    double const edgeSquared = dot(e, e);
    // Skips edges without length, since the projection below divides by the squared length.
    if (std::sqrt(edgeSquared) < kCollisionEpsilon) continue;
    Vec3 const c = cross(e, back);
    double const cl = length(c);
    // An edge parallel to the motion spans no plane with it and is skipped.
    if (cl <= kCollisionEpsilon) continue;
    Vec3 const pn = scaled(c, static_cast<float>(-1.0 / cl));
    double const x = dot(pn, sub(q.startLocal, vi));
    // x is the centre's distance from the plane through the edge along the motion. Travel does not
    // change it, so beyond the radius this edge cannot be touched.
    if (std::fabs(x) > r) continue;
    // Radius of the circle that plane cuts from the sphere: radius 5 at distance 3 leaves 4.
    float const circle = static_cast<float>(std::sqrt(static_cast<double>(r) * r - x * x));
    Vec3 const centre = addScaled(q.startLocal, pn, static_cast<float>(-x));
    Vec3 const lead = addScaled(centre, n, -circle);
    double const along = -(dot(n, lead) + f.d) / m;
    Vec3 const onPlane = addScaled(lead, q.directionLocal, static_cast<float>(along));
    // The circle's leading point, carried along the motion to the face's plane, picks the spot on
    // the edge to test; the clamp holds it between the corners.
    double const u = std::clamp(dot(sub(onPlane, vi), e) / edgeSquared, 0.0, 1.0);
    Vec3 const point = addScaled(vi, e, static_cast<float>(u));
    float near = 0.0f, far = 0.0f;
    if (!intersectRaySphere(point, back, q.startLocal, r, near, far)) continue;
    float distance = near;
    if (near < 0.0f) {
      // The point already lies inside or behind the sphere's surface, so the distance becomes
      // minus the length of the push along the clamped normal that would bring it onto the
      // surface.
      if (!intersectRaySphere(point, q.escapeNormal, q.startLocal, r, near, far) || !(far > 0.0f)) continue;
      distance = -far;
    }
    if (distance < bestEdge) {
      bestEdge = distance;
      bestPoint = point;
    }
  }
  if (!(bestEdge < q.best)) return;
  // Measured along the motion from the sphere's foremost level, so for a contact off the centre
  // line it is smaller than the travel distance.
  q.bestGap = static_cast<float>(dot(q.directionLocal, sub(bestPoint, q.startLocal)) - r);
  recordContact(q, f, bestEdge, 1, bestPoint, q.contactEnd);
}

// Stores a contact in the query's hit fields. It does not touch bestGap, which the caller has to
// set itself.
void SceneCollision::recordContact(CollisionQuery& q, Face const& f, float distance, int kind, Vec3 const& point,
                                   int end) {
  q.best = distance;
  q.hitKind = kind;
  q.hitPoint = point;
  // Kept as a copy because startLocal is overwritten when the next node is prepared.
  q.hitStartLocal = q.startLocal;
  q.hitNormal = f.normal;
  q.hitObject = q.current;
  q.hitSphere = q.currentSphere;
  q.hitFace = f.corners;
  q.hitVertexCount = f.count;
  q.hitFaceIndex = q.currentFace;
  q.contactEnd = end;
}

}  // namespace zalvern::game
