#pragma once
// CollisionEntries: the registry of everything a moving character can bump
// into besides the scene geometry: the placed characters (tested as spheres)
// and the traffic vehicles (tested as ellipses), each a body with an owner
// id, a kind and a position. The movers are the ids that get pushed. Shapes
// are not stored: at the moment of a push pass a visitor fills them per id.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/three_do_model.h"
#include "math/rotation.h"

namespace zalvern::game {

class CollisionEntries {
 public:
  using Vec3 = std::array<float, 3>;

  // Flag bits of an entry.
  static constexpr uint32_t kVehicle = 0x1;
  static constexpr uint32_t kTouched = 0x2;

  // One registered body; id 0 marks a free entry. Characters use their
  // slot + 1, vehicles 0x10000 + their index.
  struct Entry {
    int32_t id = 0;
    uint32_t flags = 0;
    Vec3 position{};
  };

  // The shape a visitor gives an id for one pass.
  struct Body {
    int32_t reach = 0;  // bounding distance of the whole shape (coarse test)
    math::Mat3 const* orientation = nullptr;
    formats::ThreeDoModel const* shape = nullptr;  // its touch spheres
  };

  // (id, vehicle, body out) -> whether the id has a shape now.
  using Visitor = std::function<bool(int id, bool vehicle, Body& body)>;

  CollisionEntries(int entryCount, int moverCount);

  // A vehicle body (kind 1) keeping the entry's old position; -1 when full.
  int addBody(int id);
  // A character body (kind 0) at a position; -1 when full.
  int addBodyAt(int id, Vec3 const& position);
  // Frees the first entry with the id; nothing when absent.
  void removeBody(int id);
  void moveBody(int index, Vec3 const& position);
  bool wasTouched(int index) const;
  int addMover(int id);
  void removeMover(int index);

  // How far the mover at `position` must be pushed (horizontally) away from
  // the bodies it overlaps; marks the touched entries and the last vehicle
  // touched. A mover index of -1 leaves `push` as it is.
  void pushApart(int moverIndex, Vec3 const& position, Visitor const& visitor, Vec3& push);

  std::vector<Entry> const& entries() const { return entries_; }
  std::vector<int32_t> const& movers() const { return movers_; }
  int usedCount() const { return usedCount_; }
  int lastContactId() const { return lastContactId_; }

 private:
  int takeFreeEntry(int id);
  bool validEntry(int index) const { return index >= 0 && static_cast<std::size_t>(index) < entries_.size(); }

  std::vector<Entry> entries_;
  std::vector<int32_t> movers_;
  int usedCount_ = 0;
  int lastContactId_ = 0;
};

}  // namespace zalvern::game
