// The character's collision shape moved through the scene: the touch
// spheres or one upright cylinder built from them, swept pass by pass.

#include <algorithm>
#include <cmath>
#include <span>

#include "game/characters/scene_collision.h"
#include "game/characters/scene_collision_walk.h"

namespace zalvern::game {

using namespace collision_math;

namespace {

// One row of settings per move mode. In cylinder sweeps mainMask applies to contacts of the top
// end, while the bottom end uses the slope flags kept by moveAndSlide. sideMask covers contacts of
// the side and also those found by sphere sweeps.
struct ModeRow {
  int passes;
  BlockedAxisMask mainMask;
  BlockedAxisMask sideMask;
  bool slopeTest;
  bool skipFoot;
};

// The row index is the mode value, so the range check in moveAndSlide has to follow the number of
// rows. Rows 1 and 4 are equal because mode 4 differs in the motion itself, whose vertical part is
// dropped. Rows 5 and 6 differ in the number of passes, three against one.
constexpr std::array<ModeRow, 7> kModes{{
    {3, kRemoveVertical, 0, false, true},
    {3, kRemoveVertical, kRemoveVertical, true, true},
    {3, kRemoveVertical, kRemoveVertical, false, false},
    {3, kRemoveVertical, kRemoveVertical, false, true},
    {3, kRemoveVertical, kRemoveVertical, true, true},
    {3, 0, 0, false, true},
    {1, 0, 0, false, true},
}};

// Bits of CollisionQuery::options. buildShape assigns the whole field anew on each pass, so a bit
// set elsewhere before it does not survive.
constexpr uint32_t kSkipFootBit = 0x1;
constexpr uint32_t kFullOffsetsBit = 0x2;
constexpr uint32_t kMoverSkips = SceneCollision::kFlagSolidGround | SceneCollision::kFlagNoCollision;
// Push-out stops growing after this many steps; a normal that cannot move
// the shape would otherwise never end it.
constexpr int kPushOutSteps = 64;

bool isZero(Vec3 const& v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

// Returns 1 in front of the plane, -1 behind it and 0 within kCollisionEpsilon of it, so a point
// resting on a face counts for neither side.
int sideOf(Vec3 const& n, float d, Vec3 const& x) {
  double const s = dot(n, x) + d;
  return s > kCollisionEpsilon ? 1 : s < -kCollisionEpsilon ? -1 : 0;
}

}  // namespace

namespace {
// The mover's touch spheres, without copying them.
std::span<formats::ThreeDoModel::TouchSphere const> touchSpheresOf(CollisionMover const& mover) {
  // An empty span leads buildShape to the sphere path with nothing to sweep, so a mover without a
  // model covers its whole motion and reports no hit.
  if (mover.model == nullptr) return {};
  return mover.model->touchSpheres;
}
}  // namespace

// Offsets along the vertical from the mover's position. Y grows downward, so top is the smaller
// number and bottom the larger.
struct SceneCollision::Shape {
  bool cylinder = false;
  float top = 0.0f;
  float bottom = 0.0f;
  float radius = 0.0f;
};

// Finds the lowest sphere, the foot, and derives the cylinder from all spheres. It also writes
// skipSphere and options into the query, which placeSpheres and sweepMoverSpheres read, so it has
// to run before them in a pass.
void SceneCollision::buildShape(CollisionMover const& mover, MoverParams const& params, bool skipFoot,
                                CollisionQuery& q, Shape& shape) const {
  std::span<formats::ThreeDoModel::TouchSphere const> const spheres = touchSpheresOf(mover);
  int foot = -1;
  float footH = 0.0f;
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    // The lowest point of a sphere is its centre plus its radius, because Y grows downward. With
    // equal heights the first sphere stays the foot.
    float const h = spheres[i].centre()[1] + spheres[i].radius();
    if (foot < 0 || h > footH) {
      foot = static_cast<int>(i);
      footH = h;
    }
  }
  int second = -1;
  float secondH = 0.0f;
  for (std::size_t i = 0; i < spheres.size(); ++i) {
    float const h = spheres[i].centre()[1] + spheres[i].radius();
    // The comparison with footH is strict: a sphere that reaches exactly as low as the foot does
    // not count as a second one. Spheres reaching 0, 0 and -6 give the first as foot and the third
    // as second.
    if (h < footH && (second < 0 || h > secondH)) {
      second = static_cast<int>(i);
      secondH = h;
    }
  }
  // With no sphere ending higher than the foot there is nothing to stack. The spheres then keep
  // their full offsets, none is left out, and the caller sweeps them even if it asked for a
  // cylinder.
  if (second < 0) {
    q.skipSphere = -1;
    q.options = kFullOffsetsBit;
    shape.cylinder = false;
    return;
  }
  q.skipSphere = foot;
  q.options = skipFoot ? kSkipFootBit : 0;
  float top = FLT_MAX;
  float largest = 0.0f;
  for (auto const& s : spheres) {
    top = std::min(top, s.centre()[1] - s.radius());
    largest = std::max(largest, s.radius());
  }
  shape.cylinder = true;
  shape.top = top;
  // Raising the bottom by the step height lets low obstacles pass beneath the cylinder. With the
  // foot reaching 0 and a step height of 4 the bottom is at -4, so a ledge 3 high does not touch
  // it.
  shape.bottom = footH - ((q.options & kSkipFootBit) ? params.stepHeight : 0.0f);
  shape.radius = params.radiusFactor * largest;
}

// Moves the mover along the motion, and at a contact turns the rest of the motion along the
// surface for the next pass. It writes mover.position directly, gathers in blocked what the
// surfaces took away, and returns true if a pass met a contact within its length.
bool SceneCollision::moveAndSlide(CollisionMover& mover, Vec3 const& motion, Vec3& blocked, MoveMode mode,
                                  ShapeKind shapeKind, MoverParams const& params,
                                  std::function<void(Vec3 const&)> const& moved) {
  blocked = {0.0f, 0.0f, 0.0f};
  if (mode < 0 || mode > 6) return false;
  ModeRow const& row = kModes[static_cast<std::size_t>(mode)];
  Vec3 m = motion;
  // This comes before the length is taken, so a purely vertical motion in mode 4 ends at the
  // epsilon check below with no movement.
  if (mode == 4) m[1] = 0.0f;
  float c = static_cast<float>(length(m));
  if (c <= kCollisionEpsilon) return false;
  // With a unit direction, the contact distances of the sweeps are in the same units as c and can
  // be compared with it directly.
  Vec3 dir = scaled(m, 1.0f / c);

  math::Mat3 rotation = mover.rotation;
  if (mode == 3) {
    // The own node's rotation turns the spheres before the mover's, whoever
    // set it: the pose writes the root's without marking the node rotated.
    // Only the node's own: its world rotation already holds the mover's as
    // the extra rotation that places the character.
    ResolvedObject const own = resolveObject(mover.object);
    if (own.treeNode != nullptr) rotation = math::matrixProductDouble(own.treeNode->rotation, mover.rotation);
  }
  // The query outlives the passes: each pass resets best, but the hit fields keep the last
  // recorded contact until another replaces them.
  CollisionQuery q;
  q.moverRotation = &rotation;
  q.sideMask = row.sideMask;
  // Starts empty and is set once a slope proves too steep. It then stays set for the remaining
  // passes, so later bottom contacts are also treated as walls.
  BlockedAxisMask slopeFlags = 0;
  std::span<formats::ThreeDoModel::TouchSphere const> const spheres = touchSpheresOf(mover);
  bool hit = false;

  // The world offsets of the touch spheres for this pass.
  auto placeSpheres = [&]() {
    sphereOffsets_.resize(spheres.size());
    sphereRadii_.resize(spheres.size());
    for (std::size_t i = 0; i < spheres.size(); ++i) {
      Vec3 const centre = spheres[i].centre();
      // Normally just the height of a sphere is kept, which stacks the spheres on the mover's
      // vertical axis. The offsets leave out the mover's position, so the push-out can shift
      // q.start without placing them again.
      Vec3 const offset = (q.options & kFullOffsetsBit) ? centre : Vec3{0.0f, centre[1], 0.0f};
      sphereOffsets_[i] = math::vectorTimesMatrixDouble(offset, rotation);
      sphereRadii_[i] = spheres[i].radius();
    }
  };

  for (int pass = 0; pass < row.passes && c > 0.0f; ++pass) {
    Shape shape;
    buildShape(mover, params, row.skipFoot, q, shape);
    bool const cylinder = shapeKind == kUprightCylinder && shape.cylinder;
    placeSpheres();
    q.start = mover.position;
    // The sweep reaches two units past the wanted distance, so a surface just beyond it is
    // recorded too. Whether it stops this pass is decided later by comparing contact with c.
    q.end = addScaled(mover.position, dir, c + 2.0f);
    q.direction = dir;
    q.best = CollisionQuery::kNone;
    if (!cylinder) {
      visitCandidates(
          segmentBounds(q.start, q.end, mover.boundRadius),
          [&](ResolvedObject const& node) {
            if (node.treeNode->flags & kMoverSkips) return;
            sweepMoverSpheres(q, node, shape);
          },
          params.only);
    } else {
      q.cylinderTopOffset = shape.top;
      q.cylinderBottomOffset = shape.bottom;
      q.radius = shape.radius;
      q.downEndMask = slopeFlags;
      q.upEndMask = row.mainMask;
      CollisionBox box = segmentBounds(q.start, q.end, shape.radius);
      // The vertical bounds come from the cylinder's real ends instead of the radius. A level
      // sweep at height 0 with top -18 and bottom -4 covers -18 to -4.
      box.min[1] = std::min(q.start[1], q.end[1]) + shape.top;
      box.max[1] = std::max(q.start[1], q.end[1]) + shape.bottom;
      visitCandidates(
          box,
          [&](ResolvedObject const& node) {
            if (node.treeNode->flags & kMoverSkips) return;
            prepareCylinder(q, node);
            sweepCylinderFaces(q, node);
          },
          params.only);
    }

    float contact = q.best;
    Vec3 normal{};
    ResolvedObject const hitNode = resolveObject(q.hitObject);
    math::Mat3 const hitRotation = hitNode.treeNode != nullptr ? rotationOf(*hitNode.treeNode) : kIdentity;
    if (contact != CollisionQuery::kNone) {
      // The hit normal is in the hit node's frame, while sliding and pushing happen in the world,
      // so it is turned before the axes are masked.
      Vec3 const worldNormal = math::vectorTimesMatrixDouble(q.hitNormal, hitRotation);
      BlockedAxisMask mask = row.sideMask;
      if (cylinder && q.contactEnd != 0) mask = row.mainMask;
      if (cylinder && q.contactEnd == 1) {
        mask = slopeFlags;
        // An upward normal has a negative Y, so -worldNormal[1] is the cosine of the slope. With
        // maxSlope 45 the limit is about 0.707; a slope of 60 degrees gives 0.5 and loses its
        // vertical push, so the character cannot slide up it. Downward motion is exempt.
        double const limit = std::cos(static_cast<double>(params.maxSlope) * M_PI / 180.0);
        if (row.slopeTest && dir[1] <= 0.0f && -worldNormal[1] < limit) {
          slopeFlags = kRemoveVertical;
          mask = slopeFlags;
        }
      }
      // If masking leaves no usable normal, it is set to zero. The code below reads a zero normal
      // as no push-out and no deflection.
      if (!clampBlockedAxes(mask, 0, worldNormal, normal)) normal = {0.0f, 0.0f, 0.0f};
    }

    // Starting inside the surface: how far back out along the normal.
    if (contact < 0.0f && !isZero(normal)) {
      // Multiplying from the other side applies the inverse rotation, which brings the world
      // vectors back into the node's frame, where hitPoint and hitStartLocal are.
      Vec3 const outLocal = math::matrixTimesVectorDouble(hitRotation, scaled(normal, -1.0f));
      Vec3 const backLocal = math::matrixTimesVectorDouble(hitRotation, scaled(dir, -1.0f));
      float enter = 0.0f, leave = 0.0f;
      if (!cylinder) {
        float const r = q.hitSphere >= 0 && static_cast<std::size_t>(q.hitSphere) < sphereRadii_.size()
                            ? sphereRadii_[static_cast<std::size_t>(q.hitSphere)]
                            : 0.0f;
        if (intersectRaySphere(q.hitPoint, outLocal, q.hitStartLocal, r, enter, leave)) {
          // The ray runs from the hit point into the surface, and leave is where it comes out of
          // the shape, which is the depth to clear along the normal. A depth of 3 becomes contact
          // -3 and later a push of 4.
          if (leave >= 0.0f) {
            contact = -leave;
          } else {
            // A negative leave means the shape already lies wholly on the free side of the hit
            // point. The contact is then measured along the motion, and if the shape is not ahead
            // of the point that way either, it is dropped.
            contact = intersectRaySphere(q.hitPoint, backLocal, q.hitStartLocal, r, enter, leave) && enter >= 0.0f
                          ? enter
                          : CollisionQuery::kNone;
          }
        }
      } else {
        // The same two casts as for the sphere, against the cylinder's section between its top and
        // bottom at the start of the pass.
        Vec3 const a = add(q.hitStartLocal, {0.0f, shape.top, 0.0f});
        Vec3 const b = add(q.hitStartLocal, {0.0f, shape.bottom, 0.0f});
        if (rayHitsUprightCylinder(q.hitPoint, outLocal, a, b, shape.radius, enter, leave)) {
          if (leave >= 0.0f) {
            contact = -leave;
          } else {
            contact = rayHitsUprightCylinder(q.hitPoint, backLocal, a, b, shape.radius, enter, leave) && enter >= 0.0f
                          ? enter
                          : CollisionQuery::kNone;
          }
        }
      }
    }

    // A pass without a contact within its length moves all of it.
    float advance = c;
    float leftover = 0.0f;
    float push = 0.0f;
    if (contact <= c) {
      // One unit of distance is kept from the surface, measured along the motion. With c 10 and
      // contact 4 the mover advances 3 and has 7 left to redirect.
      if (contact >= 1.0f) {
        advance = contact - 1.0f;
        leftover = c - advance;
      } else {
        // Without a normal there is no way out: the pass is blocked where it is.
        push = isZero(normal) ? 0.0f : 1.0f - contact;
        // Moves the start out along the normal and sweeps the same face again until the contact is
        // at least one unit away. A push of 4 that is not enough becomes 4.4, then 4.84.
        for (int step = 0; step < kPushOutSteps && push != 0.0f; ++step) {
          Vec3 trial = addScaled(mover.position, normal, push);
          // A tiny push can vanish when added to a large coordinate: near 100000 neighbouring
          // floats are about 0.008 apart. It grows until the position really changes, otherwise
          // the retest would repeat the same sweep.
          for (int grow = 0; grow < kPushOutSteps && trial == mover.position; ++grow) {
            push *= 1.1f;
            trial = addScaled(mover.position, normal, push);
          }
          q.start = trial;
          q.end = addScaled(trial, dir, c + 2.0f);
          if (!cylinder) {
            retestSphereHit(q, shape);
          } else {
            // best has to be cleared first, since a sweep records nothing that is not nearer than
            // it. The offsets and radius of this pass are still in the query, so prepareCylinder
            // just places them at the new start.
            q.best = CollisionQuery::kNone;
            ResolvedObject const node = resolveObject(q.hitObject);
            if (node.modelNode != nullptr && enterNode(q, node) && q.hitFace != nullptr) {
              prepareCylinder(q, node);
              Face f;
              f.normal = q.hitNormal;
              f.corners = q.hitFace;
              f.count = q.hitVertexCount;
              f.d = static_cast<float>(-dot(f.normal, q.vertices[f.corners[0]].position()));
              q.currentFace = q.hitFaceIndex;
              sweepCylinderFace(q, f);
            }
          }
          contact = q.best;
          if (contact >= 1.0f) break;
          push *= 1.1f;
        }
        // The whole length is left over here, because a pass that had to be pushed out makes no
        // progress along its direction.
        advance = 0.0f;
        leftover = c;
      }
      hit = true;
    }

    Vec3 step = scaled(dir, advance);
    if (contact != CollisionQuery::kNone) step = addScaled(step, normal, push);
    mover.position = add(mover.position, step);
    // The callback gets the displacement of this pass, push included, after mover.position has
    // been updated. It is called for a step of zero length as well.
    if (moved) moved(step);

    float next = c;
    if (leftover != 0.0f) {
      // The part of the remaining motion that runs into the surface. For dir (1, 0, 0), normal
      // (-0.6, 0, -0.8) and leftover 7, k is 4.2 and the slide is (4.48, 0, -3.36), 5.6 long. The
      // maximum with zero keeps a normal facing along the motion from adding speed.
      float const k = std::max(0.0f, static_cast<float>(-dot(normal, dir))) * leftover;
      blocked = addScaled(blocked, normal, k);
      Vec3 const slide = addScaled(scaled(dir, leftover), normal, k);
      double const len = length(slide);
      if (len > kCollisionEpsilon) {
        dir = scaled(slide, static_cast<float>(1.0 / len));
        next = static_cast<float>(len);
      } else {
        // A head-on contact leaves no slide direction. Zero ends the passes and avoids dividing by
        // a vanishing length.
        next = 0.0f;
      }
    }
    c = std::max(0.0f, next - advance);
  }
  // Without a recorded object lastHit keeps its earlier value. The sweeps look past the pass
  // length, so it can be set even when the function returns false.
  if (q.hitObject.tree != nullptr && q.hitObject.node >= 0) lastHit = q.hitObject;
  return hit;
}

// Sweeps the spheres one after another against a single node. The node's placement is set first
// because toLocal and turnLocal work from it; q.best carries over, so a later sphere has to beat
// the nearest contact so far.
void SceneCollision::sweepMoverSpheres(CollisionQuery& q, ResolvedObject const& node, Shape const&) {
  q.currentRotation = rotationOf(*node.treeNode);
  q.currentPosition = node.treeNode->transformedPosition;
  q.directionLocal = turnLocal(q, q.direction);
  for (std::size_t i = 0; i < sphereOffsets_.size(); ++i) {
    if ((q.options & kSkipFootBit) && static_cast<int>(i) == q.skipSphere) continue;
    q.startLocal = toLocal(q, add(q.start, sphereOffsets_[i]));
    q.endLocal = toLocal(q, add(q.end, sphereOffsets_[i]));
    q.currentSphere = static_cast<int32_t>(i);
    q.radius = sphereRadii_[i];
    sweepSphereFaces(q, node);
  }
}

void SceneCollision::retestSphereHit(CollisionQuery& q, Shape const&) {
  q.best = CollisionQuery::kNone;
  ResolvedObject const node = resolveObject(q.hitObject);
  if (node.modelNode == nullptr || q.hitFace == nullptr || q.hitSphere < 0 ||
      static_cast<std::size_t>(q.hitSphere) >= sphereOffsets_.size() || !enterNode(q, node)) {
    return;
  }
  std::size_t const i = static_cast<std::size_t>(q.hitSphere);
  q.directionLocal = turnLocal(q, q.direction);
  q.startLocal = toLocal(q, add(q.start, sphereOffsets_[i]));
  q.endLocal = toLocal(q, add(q.end, sphereOffsets_[i]));
  q.currentSphere = q.hitSphere;
  q.radius = sphereRadii_[i];
  q.currentFace = q.hitFaceIndex;
  Face f;
  f.normal = q.hitNormal;
  f.corners = q.hitFace;
  f.count = q.hitVertexCount;
  // The plane offset is not kept with the hit, so it is rebuilt from the face's first corner. The
  // vertices are read after enterNode has succeeded for this node.
  f.d = static_cast<float>(-dot(f.normal, q.vertices[f.corners[0]].position()));
  sweepSphereFace(q, f);
}

// Brings the cylinder and its motion into a node's frame. The world offsets and q.start must be
// set before; the face and edge tests read the result.
void SceneCollision::prepareCylinder(CollisionQuery& q, ResolvedObject const& node) {
  q.currentRotation = rotationOf(*node.treeNode);
  q.currentPosition = node.treeNode->transformedPosition;
  q.directionLocal = turnLocal(q, q.direction);
  q.startLocal = toLocal(q, q.start);
  q.endLocal = toLocal(q, q.end);
  // World down seen from the node. In a turned node the cylinder's axis is tilted, so the ends are
  // placed along this vector and not along the local Y.
  q.downLocal = turnLocal(q, {0.0f, 1.0f, 0.0f});
  q.cylinderTop = addScaled(q.startLocal, q.downLocal, q.cylinderTopOffset);
  q.cylinderBottom = addScaled(q.startLocal, q.downLocal, q.cylinderBottomOffset);
  double const v = dot(q.downLocal, q.directionLocal);
  // 1 when the motion goes down, -1 when it goes up, 0 when it is level. It selects the end disc
  // that leads; a level motion has none.
  q.verticalSign = v > kCollisionEpsilon ? 1 : v < -kCollisionEpsilon ? -1 : 0;
}

void SceneCollision::sweepCylinderFaces(CollisionQuery& q, ResolvedObject const& node) {
  if (!enterNode(q, node)) return;
  // The swept cylinder's bounds in the node's frame: its axis at both ends of
  // the sweep, grown by the end discs' reach along each axis (the radius
  // across the vertical, nothing along it, when the node is not turned).
  Vec3 const travel = sub(q.endLocal, q.startLocal);
  CollisionBox box = segmentBounds(q.cylinderTop, q.cylinderBottom, 0.0f);
  for (int i = 0; i < 3; ++i) {
    // With radius 5 and downLocal (0, 0.6, 0.8) the reach is 5, 4 and 3 along the three axes. The
    // inner maximum keeps a component rounded slightly above 1 from giving the root of a negative
    // number.
    double const reach = q.radius * std::sqrt(std::max(0.0, 1.0 - static_cast<double>(q.downLocal[i]) * q.downLocal[i]));
    box.min[i] = static_cast<float>(box.min[i] + std::min(0.0f, travel[i]) - reach);
    box.max[i] = static_cast<float>(box.max[i] + std::max(0.0f, travel[i]) + reach);
  }
  visitFaces(q, node, box, [&](Face const& f) { sweepCylinderFace(q, f); });
}

// Tests the leading end disc first, then the side. When the side finds no contact on the face
// itself, sweepCylinderEdges goes through its edges. A contact is recorded when it is nearer than
// q.best, so the order of faces matters just for ties.
void SceneCollision::sweepCylinderFace(CollisionQuery& q, Face const& f) {
  Vec3 const& n = f.normal;
  Vec3 const& D = q.directionLocal;
  Vec3 const& T = q.cylinderTop;
  Vec3 const& B = q.cylinderBottom;
  float const r = q.radius;
  double const v = dot(D, n);
  // Faces the motion leaves or runs along are skipped. Written as a negated comparison, the test
  // also rejects a NaN.
  if (!(v < -kCollisionEpsilon)) return;
  // Drops the face when the axis lies behind it, or has one end behind and the other on the plane.
  // An axis with one end in front and one behind sums to 0 and is still tested.
  if (sideOf(n, f.d, T) + sideOf(n, f.d, B) < 0) return;
  Vec3 const worldNormal = math::vectorTimesMatrixDouble(n, q.currentRotation);
  auto inside = [&](Vec3 const& p) { return pointInPolygonDropAxis(q.vertices, f.corners, f.count, dominantAxis(n), p); };
  // The index wraps around, so corner(f.count) is the first corner and closes the last edge.
  auto corner = [&](int i) { return q.vertices[f.corners[i % f.count]].position(); };

  // The leading end disc.
  Vec3 clamped{};
  if (q.verticalSign != 0 &&
      clampBlockedAxes(q.verticalSign > 0 ? q.downEndMask : q.upEndMask, 0, worldNormal, clamped)) {
    Vec3 const& E = q.verticalSign > 0 ? B : T;
    float const endD = static_cast<float>(-dot(q.downLocal, E));
    // The point of a line in the end plane nearest E, kept within the disc.
    auto nearestInDisc = [&](Vec3 const& lineDir, Vec3 const& linePoint, float& distance) {
      Vec3 const foot = addScaled(linePoint, lineDir, static_cast<float>(dot(sub(E, linePoint), lineDir)));
      distance = static_cast<float>(length(sub(foot, E)));
      return foot;
    };
    Vec3 lineDir{}, linePoint{};
    Vec3 k = E;
    // The disc point that meets the plane first lies toward the line where the end plane cuts the
    // face plane. If the planes are parallel, no point comes first and the centre is used.
    if (intersectPlanes(n, f.d, q.downLocal, endD, lineDir, linePoint)) {
      float dist = 0.0f;
      Vec3 const foot = nearestInDisc(lineDir, linePoint, dist);
      if (dist < kCollisionEpsilon) {
        k = E;
      } else if (dist <= r) {
        k = foot;
      } else {
        k = addScaled(E, sub(foot, E), r / dist);
      }
    }
    double const s = dot(n, k) + f.d;
    if (s >= 0.0) {
      // The distance to the plane divided by the closing speed: a point 3 in front with v -0.6
      // travels 5.
      float const t = static_cast<float>(-s / v);
      Vec3 const h = addScaled(k, D, t);
      if (inside(h)) {
        if (t < q.best) recordContact(q, f, t, 0, h, q.verticalSign);
      } else {
        float bestT = FLT_MAX;
        Vec3 bestPoint{};
        for (int i = 0; i < f.count; ++i) {
          Vec3 const vi = corner(i);
          Vec3 const vj = corner(i + 1);
          Vec3 const e = sub(vj, vi);
          Vec3 const pc = cross(e, D);
          double const pl = length(pc);
          // An edge parallel to the motion spans no plane with it and is left to its neighbours.
          if (pl <= kCollisionEpsilon) continue;
          Vec3 const pn = scaled(pc, static_cast<float>(1.0 / pl));
          Vec3 chordDir{}, chordPoint{};
          if (!intersectPlanes(pn, static_cast<float>(-dot(pn, vi)), q.downLocal, endD, chordDir, chordPoint)) continue;
          float dist = 0.0f;
          Vec3 const mid = nearestInDisc(chordDir, chordPoint, dist);
          if (dist > r) continue;
          // Half of the chord that the plane of edge and motion cuts from the disc: radius 5 at
          // distance 3 gives 4.
          float const half = std::sqrt(r * r - dist * dist);
          Vec3 const c1 = addScaled(mid, chordDir, -half);
          Vec3 const chord = scaled(chordDir, 2.0f * half);
          Vec3 const c2 = add(c1, chord);
          Vec3 point{};
          float tt = 0.0f, ss = 0.0f;
          // Chord and edge lie in one plane, so the first touch involves an end of one of them.
          // This loop casts the edge's ends back onto the chord; the next casts the chord's ends
          // forward onto the edge.
          for (Vec3 const& end : {vi, vj}) {
            if (closestPointsOfLines(c1, chord, end, scaled(D, -1.0f), point, tt, ss) == 1 && ss < bestT) {
              bestT = ss;
              bestPoint = end;
            }
          }
          for (Vec3 const& end : {c1, c2}) {
            if (closestPointsOfLines(vi, e, end, D, point, tt, ss) == 1 && ss < bestT) {
              bestT = ss;
              bestPoint = point;
            }
          }
        }
        if (bestT < q.best) recordContact(q, f, bestT, 1, bestPoint, q.verticalSign);
      }
    }
  }

  // The side.
  if (!clampBlockedAxes(q.sideMask, 0, worldNormal, clamped)) return;
  Vec3 const axis = sub(B, T);
  // Moving along its own axis, the cylinder's side sweeps no new space; the end disc has covered
  // that case.
  if (length(cross(scaled(D, -1.0f), axis)) <= kCollisionEpsilon) return;
  Vec3 sideT{}, sideB{};
  // Shifts the axis by the radius toward the face, giving the line on the side that reaches the
  // plane first. The rest of the test moves this line instead of the whole cylinder.
  offsetSegmentToward(scaled(n, -1.0f), T, B, r, sideT, sideB);
  Vec3 const sideAxis = sub(sideB, sideT);
  Vec3 const pc = cross(sideAxis, D);
  double const pl = length(pc);
  Vec3 lineDir{}, linePoint{};
  bool accepted = false;
  if (pl > kCollisionEpsilon) {
    Vec3 const pn = scaled(pc, static_cast<float>(1.0 / pl));
    if (intersectPlanes(n, f.d, pn, static_cast<float>(-dot(pn, sideT)), lineDir, linePoint)) {
      float bestT = FLT_MAX;
      Vec3 bestPoint{};
      int bestEnd = 0;
      int endsAccepted = 0;
      auto tryEnd = [&](Vec3 const& from, int end) {
        Vec3 point{};
        float t = 0.0f, s = 0.0f;
        if (closestPointsOfLines(from, D, linePoint, lineDir, point, t, s) == 0 || !inside(point)) return;
        float along = 0.0f;
        // A negative distance means the point is already behind the moving side. It counts if the
        // point lies inside the cylinder, which is a real overlap; otherwise the contact is in the
        // past.
        if (!(t >= 0.0f || pointNearSegment(point, T, B, r, along))) return;
        ++endsAccepted;
        if (t < bestT) {
          bestT = t;
          bestPoint = point;
          bestEnd = end;
        }
      };
      tryEnd(sideT, -1);
      tryEnd(sideB, 1);
      // The distance changes evenly along the side line, so with both ends on the face the earlier
      // one is the first touch. With fewer, the line may meet the face first where it crosses an
      // edge.
      if (endsAccepted < 2) {
        for (int i = 0; i < f.count; ++i) {
          Vec3 const vi = corner(i);
          Vec3 const e = sub(corner(i + 1), vi);
          Vec3 crossing{};
          float t = 0.0f, s = 0.0f;
          if (closestPointsOfLines(vi, e, linePoint, lineDir, crossing, t, s) != 1) continue;
          Vec3 point{};
          // Casts the crossing back against the motion; it must land between the two ends of the
          // side line, or the cylinder passes above or below it.
          if (closestPointsOfLines(sideT, sideAxis, crossing, scaled(D, -1.0f), point, t, s) != 1) continue;
          float along = 0.0f;
          if (s < 0.0f && !pointNearSegment(crossing, T, B, r, along)) continue;
          if (s < bestT) {
            bestT = s;
            bestPoint = crossing;
            bestEnd = 0;
          }
        }
      }
      if (bestT != FLT_MAX) {
        // Set even if the contact is farther than q.best: the face has been met, so the edge
        // search is not needed.
        accepted = true;
        if (bestT < q.best) recordContact(q, f, bestT, 0, bestPoint, bestEnd);
      }
    }
  }
  if (!accepted) sweepCylinderEdges(q, f);
}

// Keeps the nearest contact of all edges of a face. A negative distance is accepted for a point
// inside the cylinder, and of equal distances the first stays.
void SceneCollision::EdgeContact::offer(float t, Vec3 const& at, bool withinBody) {
  if (t < 0.0f && !withinBody) return;
  if (t < distance) {
    distance = t;
    point = at;
  }
}

// Casts a corner back against the motion. The distance to the cylinder is how far the cylinder
// moves before touching it. Returns negative above the top, 0 along the side and positive below
// the bottom, which sweepCylinderEdges uses to choose the rims.
int SceneCollision::cornerContact(CollisionQuery const& q, Vec3 const& corner, EdgeContact& nearest) const {
  Vec3 const& D = q.directionLocal;
  Vec3 const& T = q.cylinderTop;
  Vec3 const& B = q.cylinderBottom;
  float enter = 0.0f, leave = 0.0f;
  if (!rayHitsUprightCylinder(corner, scaled(D, -1.0f), T, B, q.radius, enter, leave)) {
    // On a miss the corner's own height is reported, so the caller can still tell whether the edge
    // passes an end.
    return segmentParameterSide(corner, T, B);
  }
  int const side = segmentParameterSide(addScaled(corner, D, -enter), T, B);
  float along = 0.0f;
  if (side == 0) nearest.offer(enter, corner, pointNearSegment(corner, T, B, q.radius, along));
  return side;
}

// Looks for the first touch between the cylinder and each edge in three ways: the side against the
// edge's inside, the side against its two ends, and the rims of the end discs. The nearest is
// recorded at the end if it beats q.best.
void SceneCollision::sweepCylinderEdges(CollisionQuery& q, Face const& f) {
  ++edgeTests;
  Vec3 const& D = q.directionLocal;
  Vec3 const& T = q.cylinderTop;
  Vec3 const& B = q.cylinderBottom;
  float const r = q.radius;
  Vec3 const axis = sub(B, T);
  double const axisLength = length(axis);
  if (axisLength <= kCollisionEpsilon) return;
  Vec3 const a = scaled(axis, static_cast<float>(1.0 / axisLength));
  // Removes the part along the axis. Seen this way the cylinder is a circle and the edge a flat
  // line, though distances along the motion keep their scale.
  auto across = [&](Vec3 const& x) { return addScaled(x, a, static_cast<float>(-dot(a, x))); };
  EdgeContact nearest;
  float along = 0.0f;
  for (int i = 0; i < f.count; ++i) {
    Vec3 const vi = q.vertices[f.corners[i]].position();
    Vec3 const vj = q.vertices[f.corners[(i + 1) % f.count]].position();
    Vec3 const e = sub(vj, vi);
    // The plane that holds the edge and the motion: everything that meets
    // the edge meets it within this plane.
    Vec3 const held = cross(e, scaled(D, -1.0f));
    double const heldLength = length(held);
    if (heldLength <= kCollisionEpsilon) continue;
    Vec3 const m = scaled(held, static_cast<float>(1.0 / heldLength));
    double const mDown = dot(m, q.downLocal);
    // The offset along the axis, from the start position, at which the plane crosses it. A plane
    // parallel to the axis does not cross it and gets FLT_MAX, which counts as outside the ends.
    double const g = std::fabs(mDown) <= kCollisionEpsilon ? FLT_MAX : dot(m, sub(vi, q.startLocal)) / mDown;

    // The side against the edge's inside: the circle of the cylinder's
    // section, moving across the axis, meets the edge's projection.
    Vec3 const pi = across(vi);
    Vec3 const ep = across(e);
    Vec3 const dp = across(D);
    double const epLength = length(ep);
    if (epLength > kCollisionEpsilon) {
      Vec3 const nl = scaled(cross(a, ep), static_cast<float>(1.0 / epLength));
      double const dc = dot(nl, sub(across(T), pi));
      double const sigma = dc >= 0.0 ? 1.0 : -1.0;
      double const rate = sigma * dot(nl, dp);
      if (rate < -kCollisionEpsilon) {
        // The gap between circle and line over the closing speed: distance 8, radius 5 and rate
        // -0.6 give 5. It is negative when the circle already overlaps the line.
        float const t = static_cast<float>((std::fabs(dc) - r) / -rate);
        Vec3 const foot = addScaled(addScaled(across(T), dp, t), nl, static_cast<float>(-sigma * r));
        double const u = dot(sub(foot, pi), ep) / (epLength * epLength);
        if (u >= 0.0 && u <= 1.0) {
          Vec3 const point = addScaled(vi, e, static_cast<float>(u));
          // The touch has to lie between top and bottom at the moment of contact, so the top is
          // moved by t before the height is measured.
          double const h = dot(sub(point, addScaled(T, D, t)), a) / axisLength;
          if (h >= 0.0 && h <= 1.0) nearest.offer(t, point, pointNearSegment(point, T, B, r, along));
        }
      }
    }

    // The edge's ends cast back against the side.
    int const fromSide = cornerContact(q, vi, nearest);
    int const toSide = cornerContact(q, vj, nearest);

    // A plane that crosses the axis above the top or below the bottom meets
    // the cylinder, if at all, across its end discs: the edge may meet a rim.
    if (g >= q.cylinderTopOffset && g < q.cylinderBottomOffset) continue;
    Vec3 const mAcross = across(m);
    double const tilt = length(mAcross);
    // A plane square to the axis cuts no chord from a rim: it holds all of it
    // or none.
    if (tilt <= kCollisionEpsilon) continue;
    Vec3 const chord = scaled(cross(m, a), static_cast<float>(1.0 / tilt));
    // The rim of the end disc at `centre`: the chord where the plane crosses
    // that disc; each of its ends moves along the motion onto the edge.
    auto rimContact = [&](bool top) {
      Vec3 const& centre = top ? T : B;
      double const z = dot(m, sub(centre, vi));
      // The distance within the disc's own plane, larger than the one along m when the plane is
      // slanted: z 1.2 with tilt 0.4 gives 3. Beyond the radius the disc is not cut.
      double const reach = std::fabs(z) / tilt;
      if (reach > r) return;
      Vec3 nearTop{}, nearBottom{};
      offsetSegmentToward(scaled(m, static_cast<float>(-z)), T, B, static_cast<float>(reach), nearTop, nearBottom);
      Vec3 const middle = top ? nearTop : nearBottom;
      float const half = static_cast<float>(std::sqrt(static_cast<double>(r) * r - reach * reach));
      for (float const end : {half, -half}) {
        Vec3 point{};
        float t = 0.0f, s = 0.0f;
        if (closestPointsOfLines(vi, e, addScaled(middle, chord, end), D, point, t, s) != 1) continue;
        nearest.offer(s, point, pointNearSegment(point, T, B, r, along));
      }
    };
    bool const anyAbove = fromSide < 0 || toSide < 0;
    bool const anyBelow = fromSide > 0 || toSide > 0;
    bool const anyAlong = fromSide == 0 || toSide == 0;
    // A rim is tried when the edge's ends fall on different sides of it. If both are above the
    // top, or both below the bottom, neither rim is tried.
    if (anyAbove && (anyBelow || anyAlong)) rimContact(true);
    if (anyBelow && (anyAbove || anyAlong)) rimContact(false);
  }
  if (nearest.distance < q.best) recordContact(q, f, nearest.distance, 1, nearest.point, 0);
}

}  // namespace zalvern::game
