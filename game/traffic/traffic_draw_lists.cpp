// The draw lists of the traffic: the objects to draw (free ones, and those
// bound to areas, the player's own slider among them) in the order they
// were placed, and the passers' shadows.

#include <algorithm>

#include "game/traffic/passer_system.h"

namespace zalvern::game {

namespace {

void sortBySerial(std::vector<PasserSystem::DrawInstance>& out, std::vector<PasserSystem::TrafficObject> const& objects,
                  PasserSystem::TrafficObject const& playerObject) {
  auto serialOf = [&](PasserSystem::DrawInstance const& d) {
    return d.index == PasserSystem::kObjectCount ? playerObject.serial
                                                 : objects[static_cast<std::size_t>(d.index)].serial;
  };
  std::sort(out.begin(), out.end(), [&](PasserSystem::DrawInstance const& a, PasserSystem::DrawInstance const& b) {
    int const sa = serialOf(a);
    int const sb = serialOf(b);
    return sa != sb ? sa < sb : a.index < b.index;
  });
}

}  // namespace

bool PasserSystem::drawable(TrafficObject const& o) const {
  return o.skin != nullptr && o.skin->tree && o.lod >= 1 && o.lod <= o.skin->lodCount;
}

PasserSystem::DrawInstance PasserSystem::drawInstance(TrafficObject const& o, int index) const {
  DrawInstance d;
  d.skin = o.skin;
  d.rootNode = o.skin->lodRoot[static_cast<std::size_t>(o.fullDetail != 0 ? 0 : o.lod - 1)];
  d.switchLevels = o.fullDetail == 0;
  d.position = o.drawPosition;
  d.rotation = o.rotation.data();
  d.animBank = o.animBank;
  d.animTime = o.animTime;
  d.index = index;
  return d;
}

void PasserSystem::freeTrafficInstances(std::vector<DrawInstance>& out) const {
  out.clear();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    TrafficObject const& o = objects[i];
    if ((o.flags & kInUse) != 0 && drawable(o) && o.area == -1) out.push_back(drawInstance(o, static_cast<int>(i)));
  }
  sortBySerial(out, objects, playerSlider.object);
}

void PasserSystem::areaTrafficInstances(int area, bool otherAreas, std::function<bool(int area)> const& isHidden,
                                        std::vector<DrawInstance>& out) const {
  out.clear();
  // An object bound to this area, or to another one when those are asked for
  // and that area is not hidden.
  auto const boundHere = [&](TrafficObject const& o) {
    if (!drawable(o) || o.area == -1) return false;
    return o.area == area || (otherAreas && (!isHidden || !isHidden(o.area)));
  };
  // The player's own slider is copied from its vehicle after the vehicle was
  // let go, so its in-use flag is clear: being present stands for it.
  if (currentSlot == kPlayerSliderSlot && playerSlider.present != 0 && boundHere(playerSlider.object)) {
    out.push_back(drawInstance(playerSlider.object, kObjectCount));
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    TrafficObject const& o = objects[i];
    if ((o.flags & kInUse) != 0 && boundHere(o)) out.push_back(drawInstance(o, static_cast<int>(i)));
  }
  sortBySerial(out, objects, playerSlider.object);
}

void PasserSystem::passerInstances(std::vector<ShadowInstance>& out) const {
  out.clear();
  if (shadowTree == nullptr) return;
  for (std::size_t i = passers.size(); i-- > 0;) {
    Passer const& p = passers[i];
    if (p.object >= 0 && p.hasShadow != 0 && p.noShadow == 0) {
      out.push_back({p.shadowPosition, p.shadowRotation, static_cast<int32_t>(i)});
    }
  }
}

}  // namespace zalvern::game
