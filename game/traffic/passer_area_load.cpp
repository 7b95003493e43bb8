// The area load of the crowds and the traffic: the trajectory graph (its
// cross-references checked), the object pools, the passer and vehicle skins,
// and the spawning of passers and vehicles along the paths.

#include <algorithm>
#include <cmath>
#include <span>

#include "game/characters/node_pose.h"
#include "game/traffic/graph_check.h"
#include "game/traffic/look_along.h"
#include "game/traffic/passer_names.h"
#include "game/traffic/passer_system.h"
#include "game/traffic/travel_geometry.h"

namespace zalvern::game {

namespace {

// loadSkins gives entry 0 to level firstLod: passers pair 393.7008 with their largest level, while
// sliders, loaded with firstLod 1, pair 787.4016 with their second.
constexpr std::array<float, 4> kPasserDistances{393.7008f, 787.4016f, 1181.1024f, 1574.8031f};
constexpr std::array<float, 4> kVehicleDistances{787.4016f, 1181.1024f, 1574.8031f, 1968.5039f};
constexpr uint32_t kSliderNodeFlags = 0x4000000;
constexpr float kSpacingStep = 39.0f;
constexpr float kSpawnBehind = 117.0f;

float lengthOf(std::array<float, 3> const& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The skin a spawn takes: the first with quota left (its quota drops), else
// the fallback.
PasserSystem::Skin const* takeSkin(std::vector<PasserSystem::Skin>& skins, std::size_t first, std::size_t fallback) {
  for (std::size_t i = first; i < skins.size(); ++i) {
    if (skins[i].quota > 0) {
      --skins[i].quota;
      return &skins[i];
    }
  }
  // The fallback's quota is left alone, and the index must name an existing entry, so callers need
  // a non-empty list.
  return &skins[fallback];
}

// Scales the quotas to a total of at most 100, dividing before multiplying: seven skins of quota 1
// get 100 / 7 = 14 each, 98 in all, and later spawns take the fallback skin. A sum of 0 skips the
// division.
void spreadQuotas(std::vector<PasserSystem::Skin>& skins) {
  int sum = 0;
  for (PasserSystem::Skin const& s : skins) sum += s.quota;
  for (PasserSystem::Skin& s : skins) s.quota = sum != 0 ? (100 / sum) * s.quota : 0;
}

// The direction of a path's segment j; a zero segment takes the path's next
// non-zero one, else (0, 0, 1).
std::array<float, 3> segmentDirection(formats::OptGraph const& g, formats::OptGraph::Path const& path, int j) {
  for (int i = j; i < path.pointCount; ++i) {
    std::array<float, 3> const& v = g.points[static_cast<std::size_t>(path.firstPoint + i)].segment;
    float const length = lengthOf(v);
    if (length > 0.0f) return {v[0] / length, v[1] / length, v[2] / length};
  }
  return {0.0f, 0.0f, 1.0f};
}

}  // namespace

// Drops the old area before reading the new one, so a file that fails to read, parse or check
// returns false with no graph, passers or traffic objects left.
bool PasserSystem::loadPersoControlBanks(std::string const& path, unsigned /*slot*/, formats::Area const& area) {
  traceAt(0x453450);
  loadShadowModel();
  graph.reset();
  traceAt(0x4541E0);
  // Both clears remove collision bodies through releaseObject, which ignores indexes outside
  // objects. They must run before objects.clear(), or the bodies would stay registered.
  clearTraffic();
  clearPassers();
  spotStates.clear();
  objects.clear();
  nodes.clear();

  Result<std::vector<uint8_t>> bytes = files->read(path);
  if (!bytes.ok()) {
    reportError(bytes.error());
    return false;
  }
  Result<formats::OptGraph> parsed = formats::parseOptGraph(bytes.value());
  if (!parsed.ok()) {
    reportError(path + ": " + parsed.error());
    return false;
  }
  // The spawn code indexes g.points with firstPoint + j and no bounds test, so the graph is kept
  // once this check has passed.
  if (std::optional<std::string> fault = checkGraphReferences(parsed.value())) {
    reportError(path + ": " + *fault);
    return false;
  }
  graph = std::move(parsed).value();
  formats::OptGraph const& g = *graph;
  // The heads hold node indexes, -1 for an empty list. The spawns further down push onto them, so
  // they are sized first.
  pathHeads.assign(g.paths.size(), -1);
  pointHeads.assign(g.points.size(), -1);
  linkHeads.assign(g.links.size(), -1);
  junctionCounts.clear();
  for (formats::OptGraph::Junction const& j : g.junctions) junctionCounts.push_back(j.lockCount);
  spotFree.clear();
  for (formats::OptGraph::Spot const& s : g.spots) spotFree.push_back(s.animationId);
  touchedPasser = -1;
  touchedPasserTimer = 0.0f;
  touchingSlot = -1;
  touchingTimer = 0.0f;
  resetObjects();

  // Passer paths run from firstPasserPath up to firstSliderPath, vehicle paths from there to the
  // end. A first index of kNoPath, the largest uint32_t, fails its test and skips that kind.
  if (g.firstPasserPath < g.firstSliderPath) loadPasserClasses(area);
  if (g.firstSliderPath < g.paths.size()) initializeTrafficScene(area.vehicleSkins[0], area.vehicleSkins[1]);
  spotStates.assign(g.spots.size(), SpotState{});
  return true;
}

void PasserSystem::resetObjects() {
  objects.assign(kObjectCount, TrafficObject{});
  nodes.resize(kObjectCount);
  for (int i = 0; i < kObjectCount; ++i) {
    // Object i owns node i, so a node index met in a list leads straight back to its object.
    objects[static_cast<std::size_t>(i)].node = i;
    nodes[static_cast<std::size_t>(i)] = ListNode{i, -1};
  }
}

void PasserSystem::loadPasserClasses(formats::Area const& area) {
  formats::OptGraph const& g = *graph;
  dialogueSlot = characterSlotForKey ? characterSlotForKey(1) : -1;
  nameCounters = {0, 0};
  std::array<std::vector<Skin>*, 2> const sets{&passerSkins1, &passerSkins2};
  for (int c = 0; c < 2; ++c) {
    if (c == 1) traceAt(0x453D50);
    std::shared_ptr<formats::AniClass const> cls = findCharacterAnimation(c + 1);
    // A class without a walk animation keeps an empty skin list, which spawnPasser reads as "do
    // not use this class". When there is one, the test also takes a draw with the variant key.
    if (pickAnimationVariant(cls.get(), kWalkKind) == nullptr) continue;
    *sets[static_cast<std::size_t>(c)] =
        loadSkins(passerSkinNames(c + 1), area.pedestrianSkins[static_cast<std::size_t>(c)], 0,
                  kPasserDistances.data(), 0);
    traceAt(0x453E80);
    traceAt(0x453910);
    spreadQuotas(*sets[static_cast<std::size_t>(c)]);
  }
  if (passerSkins1.empty() && passerSkins2.empty()) return;
  passers.assign(kPasserCount, Passer{});
  // Passer::animation is a raw pointer into this file; the extra owner keeps it valid when
  // loadAnimationFile drops animations.
  passerAnimations = animations;
  if (g.firstPasserPath != kNoPath) {
    // Higher density means closer passers: density 3 with passerSpacing 10 gives (5 - 3) * 10 = 20
    // steps, which spawnAlongPaths turns into 20 * 39 = 780 path units.
    spawnAlongPaths(g.firstSliderPath - g.firstPasserPath, g.firstPasserPath,
                    static_cast<float>(5 - density) * static_cast<float>(g.passerSpacing), &PasserSystem::spawnPasser,
                    1);
  }
  orientPassers();
}

void PasserSystem::orientPassers() {
  for (Passer& p : passers) {
    if (p.object < 0) continue;
    TrafficObject& o = objects[static_cast<std::size_t>(p.object)];
    if ((o.flags & kPlaced) == 0) continue;
    // The height part is dropped so that passers stay upright on sloping paths; vehicles use the
    // full direction.
    o.rotation = lookAlongRotation({o.direction[0], 0.0f, o.direction[2]});
    traceAt(0x453D80);
    float base = 0.0f;
    if (p.animation != nullptr && p.animation->bank && p.frameCount > 0.0f) {
      formats::AnimBank::Track const* track = firstMovingTrack(p.animation->bank.get());
      if (track != nullptr) {
        math::Vec3 const d = integrateRootMotion(track, &o.rotation, 1.0f, p.frameCount - 1.0f);
        // Ties the speed to the ground the walk animation covers, in 1/256 units per frame: 60
        // units over 30 frames give 60 * 256 / 30 = 512. Without a moving track it stays 0.
        base = std::hypot(d[0], d[2]) * 256.0f / p.frameCount;
      }
    }
    int const r = random(kSpeedFactorKey);
    // For a draw of 0 or more the factor runs from 1.25 (r % 10 = 0) down to 0.8 (r % 10 = 9), so
    // passers do not walk in step.
    float const factor = 1.0f + static_cast<float>(5 - r % 10) * 0.05f;
    o.baseSpeed = base * factor;
    o.speed = base * factor;
    p.speedFactor = factor;
  }
}

void PasserSystem::initializeTrafficScene(uint32_t sliderMask, uint32_t motoMask) {
  formats::OptGraph const& g = *graph;
  // Bit 0 is forced on because spawnSlider takes sliderSkins[0] as the player's slider and looks
  // for traffic sliders from entry 1.
  sliderSkins = loadSkins(sliderSkinNames(), sliderMask | 1u, 1, kVehicleDistances.data(), kSliderNodeFlags);
  motoSkins = loadSkins(motoSkinNames(), motoMask, 0, kVehicleDistances.data(), 0);
  resetSlots();
  if (!sliderSkins.empty() || !motoSkins.empty()) {
    // Set before spawning, since clearTraffic returns at once while this is 0 and would then leave
    // the vehicles' bodies behind.
    trafficActive = 1;
    traceAt(0x4543F0);
    if (g.firstSliderPath != kNoPath) {
      spawnAlongPaths(static_cast<uint32_t>(g.paths.size()) - g.firstSliderPath, g.firstSliderPath,
                      static_cast<float>(g.sliderSpacing), &PasserSystem::spawnSlider, 2);
    }
    if (currentSlot >= 0 && currentSlot < kSlotCount) {
      int const object = slots[static_cast<std::size_t>(currentSlot)].object;
      if (object >= 0) exitPosition = objects[static_cast<std::size_t>(object)].body;
    }
    for (Slot const& s : slots) {
      if (s.object < 0) continue;
      TrafficObject& o = objects[static_cast<std::size_t>(s.object)];
      if ((o.flags & kPlaced) != 0) o.rotation = lookAlongRotation(o.direction);
    }
  }
  if (loadEngineSound) loadEngineSound();
}

// Adds up segment lengths and spawns at the start of the first segment where the sum exceeds the
// spacing, then counts from 0 again. With spacing 780 and segments of 300, the sums 300, 600, 900
// put spawns at segments 3, 6 and 9. The sum carries over from one path to the next.
void PasserSystem::spawnAlongPaths(uint32_t count, uint32_t first, float spacingSteps,
                                   int (PasserSystem::*spawn)(int), int kind) {
  traceAt(0x453B40);
  formats::OptGraph const& g = *graph;
  float const spacing = spacingSteps * kSpacingStep;
  float gathered = 0.0f;
  int n = 0;
  // Without slider paths, firstSliderPath is kNoPath and the passer count runs far past the table;
  // the clamp ends the walk at the last path.
  uint64_t const end = std::min<uint64_t>(static_cast<uint64_t>(first) + count, g.paths.size());
  for (uint64_t pathIndex = first; pathIndex < end; ++pathIndex) {
    formats::OptGraph::Path const& path = g.paths[pathIndex];
    if (path.pointCount <= 0) continue;
    std::array<float, 3> p = path.startPoint;
    int* list = &pathHeads[pathIndex];
    for (int j = 0; j < path.pointCount; ++j) {
      std::size_t const pointIndex = static_cast<std::size_t>(path.firstPoint + j);
      std::array<float, 3> const& v = g.points[pointIndex].segment;
      float const length = lengthOf(v);
      if (gathered > spacing) {
        int const k = (this->*spawn)(n);
        // A failed spawn, such as a full pool, ends the placing for all remaining paths too.
        if (k < 0) return;
        int const object = kind == 1 ? passers[static_cast<std::size_t>(k)].object
                                     : slots[static_cast<std::size_t>(k)].object;
        TrafficObject& o = objects[static_cast<std::size_t>(object)];
        o.lead = p;
        o.from = p;
        o.direction = length > 0.0f ? std::array<float, 3>{v[0] / length, v[1] / length, v[2] / length}
                                    : segmentDirection(g, path, j);
        o.target = j + 1;
        // Counted in 1/256 units, the same scale as the speeds.
        o.remaining = length * 256.0f;
        // The body starts 117 units behind the lead point on the horizontal plane, at the lead's
        // height.
        o.body = {p[0] - kSpawnBehind * o.direction[0], p[1], p[2] - kSpawnBehind * o.direction[2]};
        o.path = static_cast<int32_t>(pathIndex);
        nodes[static_cast<std::size_t>(o.node)].next = *list;
        *list = o.node;
        selectionCounter = (selectionCounter + 1) & 0x7FFFFFFFu;
        uint32_t const linkCount = path.linkCount == 0 ? 1u : path.linkCount;
        // Successive spawns rotate through the path's links: firstLink 12, linkCount 3 and counter
        // 7 give 12 + 7 % 3 = 13. A linkCount of 0 was raised to 1 to avoid a modulo by zero, and
        // a negative firstLink means no link.
        o.link = path.firstLink < 0 ? -1 : path.firstLink + static_cast<int32_t>(selectionCounter % linkCount);
        o.flags |= kPlaced;
        ++n;
        gathered = 0.0f;
      }
      // An object on a path's first segment is listed under the path; one on segment j > 0 is
      // listed under the point of segment j - 1.
      list = &pointHeads[pointIndex];
      gathered += length;
      for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>(c)] += v[static_cast<std::size_t>(c)];
    }
  }
}

int PasserSystem::spawnPasser(int k) {
  traceAt(0x453ED0);
  if (k < 0 || k >= kPasserCount || static_cast<std::size_t>(k) >= passers.size()) return -1;
  int const object = allocateObject();
  if (object < 0) return -1;
  Passer& passer = passers[static_cast<std::size_t>(k)];
  TrafficObject& o = objects[static_cast<std::size_t>(object)];
  passer.object = object;
  o.flags |= kInUse;
  o.kind = 1;
  o.record = k;

  int const r = random(kPasserClassKey);
  // The low bit picks the class when both have skins, otherwise the class that has them.
  // loadPasserClasses returns before spawning if neither has, so the chosen set is never empty
  // here.
  std::size_t const d = passerSkins2.empty() ? 0 : passerSkins1.empty() ? 1 : static_cast<std::size_t>(r & 1);
  passer.passerClass = static_cast<int32_t>(d) + 1;
  std::vector<Skin>& set = d == 0 ? passerSkins1 : passerSkins2;
  Skin const* skin = takeSkin(set, 0, 0);

  std::span<char const* const> const names = passerFirstNames(passer.passerClass);
  if (nameCounters[d] >= names.size()) nameCounters[d] = 0;
  passer.name = names[nameCounters[d]];
  // Names repeat once the list is used up: with 31 names, the 32nd passer of class 1 gets the
  // first again.
  nameCounters[d] = (nameCounters[d] + 1) % names.size();

  // Points into the skin vector, which must therefore not grow or be cleared while the object is
  // in use.
  o.skin = skin;
  o.lod = 1;
  o.serial = ++serialCounter;
  o.area = -1;
  o.bodyIndex = bodies->addBody(kBodyIdBase + object);

  std::shared_ptr<formats::AniClass const> cls = findCharacterAnimation(passer.passerClass);
  passer.animation = pickAnimationVariant(cls.get(), kWalkKind);
  if (passer.animation != nullptr && passer.animation->bank) {
    passer.frameCount = static_cast<float>(passer.animation->bank->frameCount);
    o.animBank = passer.animation->bank.get();
  }
  passer.frame = 1.0f;
  o.animTime = 1.0f;
  passer.rootY = 0.0f;

  o.drawPosition = o.lead;
  o.radius = skin->radius[0] * 0.5f;
  passer.heightOffset = skin->radius[0];
  return k;
}

int PasserSystem::spawnSlider(int k) {
  traceAt(0x4544B0);
  if (k < 0 || k >= kSlotCount) return -1;
  int const object = allocateObject();
  if (object < 0) return -1;
  TrafficObject& o = objects[static_cast<std::size_t>(object)];
  Slot& slot = slots[static_cast<std::size_t>(k)];
  o.flags |= kInUse;
  o.kind = 2;
  o.record = k;

  Skin const* skin = nullptr;
  int level = 1;
  // The player's kept slider, held outside the pool as slot number 40, returns to slot 0 in place
  // of a new one.
  if (k == 0 && !sliderSkins.empty() && currentSlot == kPlayerSliderSlot && playerSlider.present != 0) {
    return restorePlayerSlider(k, object);
  }
  if (k == 0 && !sliderSkins.empty()) {
    // Slot 0 stands for the player's slider: its type, its quota untouched.
    slot.called = 1;
    slot.object = object;
    skin = &sliderSkins[0];
    level = 2;
  } else {
    int const r = random(kVehicleKindKey);
    int const t = static_cast<int>(sliderSkins.size()) - 1;
    // With no traffic slider and no motorbike there is nothing to spawn. The object has no body
    // yet, so clearing the flag is enough to give it back.
    if (t < 1 && motoSkins.empty()) {
      o.flags &= ~kInUse;
      return -1;
    }
    slot.object = object;
    slot.called = 0;
    traceAt(0x454860);
    // Sliders and motorbikes share the traffic evenly by the low bit of the draw when both exist.
    bool const slider = t >= 1 && (motoSkins.empty() || (r & 1) == 1);
    skin = slider ? takeSkin(sliderSkins, 1, 1) : takeSkin(motoSkins, 0, 0);
    level = 1;
  }
  slot.maxSpeed = 5120.0f;
  slot.soundInstance = -1;
  o.speed = 256.0f;
  o.baseSpeed = 256.0f;
  o.skin = skin;
  o.lod = level;
  o.serial = ++serialCounter;
  o.area = -1;
  o.bodyIndex = bodies->addBody(kBodyIdBase + object);
  // lod counts from 1 while radius counts from 0, so the player's slider at level 2 reads
  // radius[1].
  o.radius = skin->radius[static_cast<std::size_t>(level - 1)] * 2.0f;
  return k;
}

}  // namespace zalvern::game
