// PasserSystem's construction, its services (random draws, object
// allocation, the animation look-ups, the error list), the animation file
// and the clearing of an area's passers and vehicles.

#include "game/traffic/passer_system.h"

#include <cstdint>

namespace zalvern::game {

// The addresses of all three arguments are kept, so they must outlive this object.
PasserSystem::PasserSystem(GameFiles const& gameFiles, PersoModelSource& modelSource, CollisionEntries& collisionBodies)
    : files(&gameFiles), models(&modelSource), bodies(&collisionBodies) {
  resetSlots();
}

void PasserSystem::loadAnimations(std::string const& name) { loadAnimationFile(name); }

bool PasserSystem::loadAnimationFile(std::string const& name) {
  // Holders of the old file (passers, combat records) keep it alive.
  animations.reset();
  std::string const path = "ANIMS/" + name;
  // The old file is already dropped, so a failure here or in parsing leaves none, and the next
  // area load finds no passer classes.
  Result<std::vector<uint8_t>> bytes = files->read(path);
  if (!bytes.ok()) {
    reportError(bytes.error());
    return false;
  }
  Result<formats::AniFile> parsed = formats::parseAniFile(bytes.value());
  if (!parsed.ok()) {
    reportError(path + ": " + parsed.error());
    return false;
  }
  animations = std::make_shared<formats::AniFile const>(std::move(parsed).value());
  return true;
}

void PasserSystem::loadPaths(std::string const& name, int slot, formats::Area const& area) {
  loadPersoControlBanks("TRAJECTOIRES/" + name, static_cast<unsigned>(slot), area);
}

std::shared_ptr<formats::AniClass const> PasserSystem::findCharacterAnimation(int classId) {
  formats::AniClass const* cls = animations ? animations->findClass(static_cast<uint32_t>(classId)) : nullptr;
  if (cls == nullptr) {
    reportError("Passers: character " + std::to_string(classId) + " not in the .ani");
    return nullptr;
  }
  // The aliasing constructor shares ownership of the whole file while pointing at the one class
  // inside it.
  return std::shared_ptr<formats::AniClass const>(animations, cls);
}

formats::AniAnimation const* PasserSystem::pickAnimationVariant(formats::AniClass const* cls, int kind) {
  if (cls == nullptr) return nullptr;
  uint64_t count = 0;
  for (formats::AniAnimation const& a : cls->animations) {
    if (a.kind == static_cast<uint32_t>(kind)) ++count;
  }
  if (count == 0) return nullptr;
  // The casts turn a negative draw into a large unsigned value, so the remainder stays between 0
  // and count - 1. With three matches, a draw of 7 gives 1, the second match.
  uint64_t pick = static_cast<uint64_t>(static_cast<int64_t>(random(kVariantKey))) % count;
  for (formats::AniAnimation const& a : cls->animations) {
    if (a.kind != static_cast<uint32_t>(kind)) continue;
    if (pick == 0) return &a;
    --pick;
  }
  return nullptr;
}

// The override wins over the stream. With neither, an error is reported and 0 comes back, so
// callers go on with a fixed choice.
int PasserSystem::random(int key) {
  if (randomOverride) return randomOverride(key);
  if (randomStream != nullptr) return randomStream->next(static_cast<uint32_t>(key));
  reportError("Passers: no random stream");
  return 0;
}

// Returns the first free index without claiming it: the caller must set kInUse before the next
// call, or it gets the same object again.
int PasserSystem::allocateObject() {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if ((objects[i].flags & kInUse) == 0) return static_cast<int>(i);
  }
  reportError("Passers: no free slot");
  return -1;
}

void PasserSystem::reportError(std::string const& message) { errors.report(message); }

void PasserSystem::clear() {
  graph.reset();
  clearTraffic();
  clearPassers();
  spotStates.clear();
  objects.clear();
  nodes.clear();
  pathHeads.clear();
  pointHeads.clear();
  linkHeads.clear();
}

void PasserSystem::resetForNewGame() {
  currentSlot = -1;
  dropPlayerSlider();
  clear();
  // Assigns through the base class, so only the PasserSystemPlay members change. It comes last
  // because clear() also writes some of them.
  static_cast<PasserSystemPlay&>(*this) = {};
}

void PasserSystem::releaseObject(int object) {
  if (object < 0 || static_cast<std::size_t>(object) >= objects.size()) return;
  TrafficObject& o = objects[static_cast<std::size_t>(object)];
  // Bodies exist for objects in use, so a second release of the same index does nothing.
  if ((o.flags & kInUse) == 0) return;
  bodies->removeBody(kBodyIdBase + object);
  o.flags &= ~kInUse;
}

void PasserSystem::clearPassers() {
  pickedPasser = -1;
  if (!passers.empty()) {
    dialogueSlot = -1;
    // Objects are released while the passer records still name them; the skins those objects point
    // to are cleared afterwards.
    for (Passer const& p : passers) releaseObject(p.object);
  }
  passers.clear();
  passerSkins1.clear();
  passerSkins2.clear();
  // Nothing points into the passers' animation file any more.
  passerAnimations.reset();
}

void PasserSystem::clearTraffic() {
  if (trafficActive == 0) return;
  for (Slot& s : slots) {
    releaseObject(s.object);
    if (s.soundInstance != -1) {
      if (stopSound) stopSound(s.soundInstance);
      s.soundInstance = -1;
    }
  }
  // PlayerSlider has a slot, an object and a skin of its own, so this runs before the slots and
  // slider skins are emptied.
  keepCurrentAsPlayerSlider();
  resetSlots();
  sliderSkins.clear();
  motoSkins.clear();
  trafficActive = 0;
}

void PasserSystem::resetSlots() {
  // -1 stands for no object and no sound; clearTraffic tests for it before stopping a sound.
  for (Slot& s : slots) s = Slot{-1, -1, 0, 0, 0.0f};
}

}  // namespace zalvern::game
