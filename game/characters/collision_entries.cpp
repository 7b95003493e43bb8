/*
 * Keeps two fixed-size tables, bodies and movers, in which id 0 marks a free slot, and works out
 * how far a mover must shift horizontally to leave the bodies it overlaps. The add methods hand
 * out the first free index, and the caller keeps that index for later calls. A push pass asks the
 * visitor for shapes, walks the bodies in table order and lets each shift affect the tests after
 * it. It leaves a touched flag on the entries, which can be read until a later pass clears it.
 */
#include "game/characters/collision_entries.h"

#include <algorithm>
#include <cmath>

namespace zalvern::game {

namespace {

constexpr double kDegenerate = 1e-4;
constexpr math::Mat3 kEntriesIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

math::Mat3 const& orientationOf(CollisionEntries::Body const& body) {
  return body.orientation != nullptr ? *body.orientation : kEntriesIdentity;
}

// A touch sphere's centre turned by the orientation, plus the origin.
std::array<double, 3> sphereCentre(formats::ThreeDoModel::TouchSphere const& sphere, math::Mat3 const& orientation,
                                   CollisionEntries::Vec3 const& origin) {
  math::Vec3 const turned = math::vectorTimesMatrixDouble(sphere.centre(), orientation);
  return {static_cast<double>(turned[0]) + origin[0], static_cast<double>(turned[1]) + origin[1],
          static_cast<double>(turned[2]) + origin[2]};
}

}  // namespace

// Negative counts give empty tables. The tables are not resized afterwards, so a returned index
// stays valid until its slot is freed.
CollisionEntries::CollisionEntries(int entryCount, int moverCount)
    : entries_(static_cast<std::size_t>(std::max(0, entryCount))),
      movers_(static_cast<std::size_t>(std::max(0, moverCount)), 0) {}

int CollisionEntries::takeFreeEntry(int id) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id != 0) continue;
    entries_[i].id = id;
    ++usedCount_;
    return static_cast<int>(i);
  }
  return -1;
}

int CollisionEntries::addBody(int id) {
  int const index = takeFreeEntry(id);
  // Assigning the whole word also drops a touched bit left by the slot's previous owner.
  if (index >= 0) entries_[static_cast<std::size_t>(index)].flags = kVehicle;
  return index;
}

int CollisionEntries::addBodyAt(int id, Vec3 const& position) {
  int const index = takeFreeEntry(id);
  if (index >= 0) {
    Entry& entry = entries_[static_cast<std::size_t>(index)];
    entry.flags = 0;
    entry.position = position;
  }
  return index;
}

void CollisionEntries::removeBody(int id) {
  // Free entries carry id 0, so without this check a free slot would match and the used count
  // would drop wrongly.
  if (id == 0) return;
  for (Entry& entry : entries_) {
    if (entry.id != id) continue;
    entry.id = 0;
    --usedCount_;
    return;
  }
}

void CollisionEntries::moveBody(int index, Vec3 const& position) {
  if (validEntry(index)) entries_[static_cast<std::size_t>(index)].position = position;
}

bool CollisionEntries::wasTouched(int index) const {
  return validEntry(index) && (entries_[static_cast<std::size_t>(index)].flags & kTouched) != 0;
}

int CollisionEntries::addMover(int id) {
  for (std::size_t i = 0; i < movers_.size(); ++i) {
    if (movers_[i] != 0) continue;
    movers_[i] = id;
    return static_cast<int>(i);
  }
  return -1;
}

void CollisionEntries::removeMover(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < movers_.size()) movers_[static_cast<std::size_t>(index)] = 0;
}

void CollisionEntries::pushApart(int moverIndex, Vec3 const& p, Visitor const& visitor, Vec3& push) {
  // Returns before anything is reset: push, the touched flags and the last contact all keep their
  // values.
  if (moverIndex == -1) return;
  lastContactId_ = 0;
  // Any other index outside the table becomes id 0, and the pass still runs: old flags are cleared
  // and push is overwritten.
  int const moverId = moverIndex >= 0 && static_cast<std::size_t>(moverIndex) < movers_.size()
                          ? movers_[static_cast<std::size_t>(moverIndex)]
                          : 0;
  Body mover;
  bool const moverHasShape = visitor && visitor(moverId, false, mover) && mover.shape != nullptr;
  double sx = 0.0;
  double sz = 0.0;
  // How far the mover's spheres have moved in this pass.
  double movedX = 0.0;
  double movedZ = 0.0;

  for (Entry& entry : entries_) {
    if (entry.id == 0) continue;
    bool const vehicle = (entry.flags & kVehicle) != 0;
    Body body;
    bool const bodyHasShape = visitor && visitor(entry.id, vehicle, body) && body.shape != nullptr;
    // Cleared before the shape and distance tests, so an entry skipped below does not keep a touch
    // from an earlier pass.
    entry.flags &= ~kTouched;
    if (!moverHasShape || !bodyHasShape) continue;
    // The coarse test takes the largest difference on one axis, not the true distance, so it
    // passes a cube around the mover and costs no square root.
    float const gap = std::max({std::fabs(entry.position[0] - p[0]), std::fabs(entry.position[1] - p[1]),
                                std::fabs(entry.position[2] - p[2])});
    if (!(gap <= static_cast<float>(mover.reach) + static_cast<float>(body.reach))) continue;

    bool contact = false;
    double entryX = 0.0;
    double entryZ = 0.0;
    math::Mat3 const& moverTurn = orientationOf(mover);
    math::Mat3 const& bodyTurn = orientationOf(body);
    for (auto const& moverSphere : mover.shape->touchSpheres) {
      double const a = moverSphere.radius();
      std::array<double, 3> m = sphereCentre(moverSphere, moverTurn, p);
      for (auto const& bodySphere : body.shape->touchSpheres) {
        // The shift gathered so far, from earlier entries too, is added before each test, so an
        // overlap already resolved is not pushed out again.
        double const mx = m[0] + movedX;
        double const mz = m[2] + movedZ;
        double const r = bodySphere.radius();
        double gx = 0.0;
        double gz = 0.0;
        double share = 1.0;
        if (!vehicle) {
          std::array<double, 3> const c = sphereCentre(bodySphere, bodyTurn, entry.position);
          double const dx0 = c[0] - mx;
          double const dy0 = c[1] - m[1];
          double const dz0 = c[2] - mz;
          double const d = std::sqrt(dx0 * dx0 + dy0 * dy0 + dz0 * dz0);
          if (!(a + r >= d)) continue;
          double dx = 0.0, dy = 0.0, dz = 0.0;
          // With coinciding centres the direction stays zero: the contact counts, but nothing is
          // pushed.
          if (d > kDegenerate) {
            dx = dx0 / d;
            dy = dy0 / d;
            dz = dz0 / d;
          }
          // Rounding can put dy^2 a hair above 1.
          double const k = std::sqrt(std::max(0.0, 1.0 - dy * dy));
          // k is the level share of the direction. At equal height k is 1 and g is the plain
          // overlap: radii 1 and 2 at distance 2.5 give 2 - 1.5 = 0.5.
          double const g = a < r ? r - (d - a) * k : a - (d - r) * k;
          gx = -g * dx;
          gz = -g * dz;
        } else {
          // Vehicles are tested in the plane around the entry's position; their touch spheres
          // supply only radii, not centres.
          double const hx = entry.position[0] - mx;
          double const hz = entry.position[2] - mz;
          double const h = std::sqrt(hx * hx + hz * hz);
          double kx = 0.0, kz = 0.0;
          if (h > kDegenerate) {
            kx = hx / h;
            kz = hz / h;
          }
          // The body's forward direction, (0, 0, -1) turned, in the plane.
          double fx = -static_cast<double>(bodyTurn[6]);
          double fz = -static_cast<double>(bodyTurn[8]);
          double const f = std::sqrt(fx * fx + fz * fz);
          double cosine = 0.0;
          if (f > kDegenerate) cosine = (fx / f) * -kx + (fz / f) * -kz;
          // An ellipse of semi-axes 2r along the forward direction and r across.
          double const e = r * r + 3.0 * r * r * cosine * cosine;
          // Squares are added, not lengths, so contact starts nearer than the sum of the radii: a
          // = 1 and e = 4 touch up to about 2.24, not 3.
          if (!(a * a + e >= h * h)) continue;
          double const g = a * a < e ? std::sqrt(e) - std::fabs(h - a) : a - std::fabs(h - std::sqrt(e));
          gx = -g * kx;
          gz = -g * kz;
          // Only a quarter of a vehicle's shift reaches the reported push, while the later tests
          // in this pass use the full shift.
          share = 0.25;
        }
        contact = true;
        movedX += gx;
        movedZ += gz;
        entryX += gx * share;
        entryZ += gz * share;
      }
    }
    if (!contact) continue;
    entry.flags |= kTouched;
    sx += entryX;
    sz += entryZ;
    // Characters are not recorded here; with several vehicles touched, the last in table order
    // remains, and 0 means none.
    if (vehicle) lastContactId_ = entry.id;
  }
  push = {static_cast<float>(sx), 0.0f, static_cast<float>(sz)};
}

}  // namespace zalvern::game
