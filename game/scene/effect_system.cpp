/*
 * Manages the three effect sets through their life: scene effects go into set 1 or 2, the shooting
 * mode's into set 0, and each is emptied again when its area or mode ends. Weapon effects are
 * looked up in set 0 and passed to emitSprite as requests, which update() then advances step by
 * step. Emissions and sprites hold raw pointers into a set's definitions and models, so whatever
 * uses a set has to be released before the set is emptied or refilled.
 */
#include "game/scene/effect_system.h"

namespace zalvern::game {

EffectSystem::EffectSystem() = default;

int EffectSystem::draw(uint32_t key) { return random != nullptr ? random->next(key) : 0; }

// Gives a pointer into the set's shared effects data, good only while that data is held. The first
// slot with the id wins, and null means no match or no effects.
EffectSystem::Definition const* EffectSystem::findDefinition(int set, int id) const {
  EffectSet const& s = play_.sets_[static_cast<std::size_t>(set)];
  if (!s.effects) return nullptr;
  for (Definition const& d : s.effects->slots) {
    if (d.id() == id) return &d;
  }
  return nullptr;
}

SpriteModel const* EffectSystem::findModel(std::vector<SpriteModel> const& models, int16_t id) {
  for (SpriteModel const& m : models) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// Set 0 is left out because loadShooterEffects stores area 0 in it, which would otherwise answer
// for a scene area 0.
int EffectSystem::setOfArea(unsigned area) const {
  for (int s = 1; s <= 2; ++s) {
    EffectSet const& set = play_.sets_[static_cast<std::size_t>(s)];
    if (set.loaded && set.area == area) return s;
  }
  return -1;
}

// Resets the set alone, without touching emissions or sprites that still point into it; callers
// release those first. The fresh EffectSet clears shootingMode, so it is derived again from the
// index.
void EffectSystem::emptySet(int set) {
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  s = EffectSet{};
  s.shootingMode = set == kShooterSet;
  play_.frameCache_[static_cast<std::size_t>(set)].clear();
}

void EffectSystem::setUpSet(int set, unsigned area, std::shared_ptr<formats::SceneEffects const> effects,
                            std::vector<SpriteModel> models) {
  emptySet(set);
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  s.loaded = true;
  s.area = area;
  s.effects = std::move(effects);
  s.models = std::move(models);
}

bool EffectSystem::loadSceneEffects(unsigned area, std::shared_ptr<formats::SceneEffects const> effects,
                                    std::vector<SpriteModel> models, bool skipEmitters,
                                    std::vector<std::pair<int32_t, bool>> const& nodeKeys,
                                    std::vector<int16_t> const& bankIds) {
  int set = -1;
  for (int s = 1; s <= 2 && set < 0; ++s) {
    if (!play_.sets_[static_cast<std::size_t>(s)].loaded) set = s;
  }
  // Null effects also give false, and nothing has been changed by then.
  if (set < 0 || !effects) return false;
  setUpSet(set, area, effects, std::move(models));
  EffectSet& s = play_.sets_[static_cast<std::size_t>(set)];
  if (effects->paths.empty() && effects->nodeGroups.empty()) {
    s.hasMovers = false;
    // The other scene set: 3 - 1 = 2 and 3 - 2 = 1.
    int const other = 3 - set;
    EffectSet& o = play_.sets_[static_cast<std::size_t>(other)];
    // Loading a scene without paths or node groups also ends the movers of the other set if that
    // one is current.
    if (play_.currentSet_ == other && o.loaded) {
      o.movers.clear();
      o.routes.clear();
      play_.frameCache_[static_cast<std::size_t>(other)].clear();
      o.hasMovers = false;
    }
  } else {
    buildMovers(set);
  }
  bindCinematics(area, *effects, bankIds);
  for (NodeEmitter& e : play_.nodeEmitters_) {
    // A nonzero lifetime marks a record in use. The new area is already registered, so its records
    // survive while those of areas no longer loaded are freed before startNodeEmitters needs room.
    if (e.lifetime != 0.0f && setOfArea(e.area) < 0) e = NodeEmitter{};
  }
  if (!skipEmitters) {
    // The automatic starts run only when every node found its emitter.
    if (startNodeEmitters(set, nodeKeys) && (play_.currentSet_ == 1 || play_.currentSet_ == 2)) {
      // The movers started are those of the current set, which need not be the set just loaded.
      EffectSet& current = play_.sets_[static_cast<std::size_t>(play_.currentSet_)];
      if (current.loaded && current.hasMovers) {
        for (std::size_t i = 0; i < current.movers.size(); ++i) {
          if (current.movers[i].triggerKind == 1 && current.movers[i].triggerObject == -1) {
            startMover(play_.currentSet_, static_cast<int>(i), 0);
          }
        }
      }
    }
  }
  return true;
}

void EffectSystem::loadShooterEffects(std::shared_ptr<formats::SceneEffects const> effects,
                                      std::vector<SpriteModel> models) {
  // Pending emissions and live sprites point into the set being replaced.
  if (play_.sets_[kShooterSet].loaded) clearShooterEffects();
  setUpSet(kShooterSet, 0, effects, std::move(models));
  // Copied into the set as the fallback that spawnSprite uses for unknown ids.
  if (effects) play_.sets_[kShooterSet].defaultSlot = effects->tableRecord;
}

void EffectSystem::setSpriteModels(std::vector<SpriteModel> models) {
  // The event sprites show the models being replaced: they go, and their
  // events finish with their sounds.
  for (CharacterEvent& r : play_.characterEvents_) {
    if (r.inUse == 0 || r.sprite < 0) continue;
    unbindSprite(r.sprite);
    freeSprite(r.sprite);
    r.sprite = -1;
  }
  spriteModels_ = std::move(models);
}

void EffectSystem::freeEmissionsOf(int set) {
  for (Emission& e : play_.emissions_) {
    // A free record has set 0 by default, the same as the shooter set, so the definition pointer
    // is what tells a live one.
    if (e.definition != nullptr && e.set == set) e = Emission{};
  }
}

void EffectSystem::unloadArea(unsigned area) {
  int const s = setOfArea(area);
  if (s < 0) return;
  freeEmissionsOf(s);
  for (auto it = play_.cinematicSfx_.begin(); it != play_.cinematicSfx_.end();) {
    if (it->first.first == area) it = play_.cinematicSfx_.erase(it);
    else ++it;
  }
  for (NodeEmitter& e : play_.nodeEmitters_) {
    if (e.area == area && e.lifetime != 0.0f) {
      e.lifetime = 0.0f;
      e.soundInstance = -1;
    }
  }
  releaseParticles();
  int32_t const key = static_cast<int32_t>(area);
  // The list head is looked up afresh each turn because unbinding changes it; a missing key or a
  // negative head ends the loop.
  for (auto found = play_.spritesByKey_.find(key); found != play_.spritesByKey_.end() && found->second >= 0;
       found = play_.spritesByKey_.find(key)) {
    int const index = found->second;
    unbindSprite(index);
    freeSprite(index);
    for (CharacterEvent& c : play_.characterEvents_) {
      // The event stays in use but forgets the index, which may soon belong to another sprite.
      if (c.inUse != 0 && c.sprite == index) c.sprite = -1;
    }
  }
  // Last, since this drops the definitions and models that the records released above pointed to.
  emptySet(s);
}

void EffectSystem::clearShooterEffects() {
  freeEmissionsOf(kShooterSet);
  releaseParticles();
  emptySet(kShooterSet);
}

// True means a request was passed on, not that the id exists: an unknown id emits the set's
// default slot.
bool EffectSystem::spawnSprite(int effectId, Vec3 const& position, std::optional<Matrix> const& rotation,
                               bool immediate) {
  EffectSet const& s = play_.sets_[kShooterSet];
  if (!s.loaded || !s.effects) return false;
  Definition const* d = findDefinition(kShooterSet, effectId);
  emitSprite(kShooterSet, d != nullptr ? *d : s.defaultSlot, position, immediate, rotation);
  return true;
}

// An id of 0 means no effect and is stopped here, before the default slot could stand in. With
// weapon {12, 0, 30}, the projectile emits 12, the trail nothing, and the impact 30 only if a slot
// has that id.
bool EffectSystem::spawnProjectileSprite(std::array<int32_t, 3> const& weapon, Vec3 const& position,
                                         std::optional<Matrix> const& rotation, bool immediate) {
  if (weapon[0] == 0) return false;
  return spawnSprite(weapon[0], position, rotation, immediate);
}

bool EffectSystem::spawnTrailSprite(std::array<int32_t, 3> const& weapon, Vec3 const& position,
                                    std::optional<Matrix> const& rotation) {
  if (weapon[1] == 0) return false;
  return spawnSprite(weapon[1], position, rotation, false);
}

bool EffectSystem::spawnImpactSprite(std::array<int32_t, 3> const& weapon, Vec3 const& position,
                                     std::optional<Matrix> const& rotation) {
  // The impact is the definition of the third id itself, whatever its value;
  // without one no effect stands in.
  EffectSet const& s = play_.sets_[kShooterSet];
  if (!s.loaded || !s.effects) return false;
  Definition const* d = findDefinition(kShooterSet, weapon[2]);
  if (d == nullptr) return false;
  emitSprite(kShooterSet, *d, position, false, rotation);
  return true;
}

void EffectSystem::update(float dt) {
  updateNodeEmitters(dt);
  updateMovers(dt);
  // Stored after the first two updates, so during those lastDt() still gives the previous step's
  // value.
  dt_ = dt;
  // Runs after the emitters and movers, so requests they add are already in the pool for this
  // step.
  updateEmissions(dt);
  updateParticles(dt);
}

}  // namespace zalvern::game
