// Node emitters: decor nodes that repeat an effect, with a looping sound,
// while they lie within the listener's fog distance.

#include "game/scene/effect_system.h"

namespace zalvern::game {
namespace {

constexpr float kLoopMinDistance = 117.0f;
constexpr float kLoopMaxDistance = 390.0f;
constexpr unsigned kEmitterOwner = 0x10000;

}  // namespace

// Gives each flagged node at most one emitter, from the first entry that matches its key and has
// both an effect id and a known definition. False means the pool ran out; the emitters placed
// before that stay.
bool EffectSystem::startNodeEmitters(int set, std::vector<std::pair<int32_t, bool>> const& nodeKeys) {
  EffectSet const& s = play_.sets_[static_cast<std::size_t>(set)];
  if (!s.effects || s.effects->entries.empty()) return true;
  std::size_t record = 0;
  for (std::size_t node = 0; node < nodeKeys.size(); ++node) {
    if (!nodeKeys[node].second) continue;
    for (formats::SceneEffects::EmitterEntry const& entry : s.effects->entries) {
      if (entry.nodeKey() != nodeKeys[node].first || entry.effectId() == 0) continue;
      Definition const* definition = findDefinition(set, entry.effectId());
      if (definition == nullptr) continue;
      while (record < play_.nodeEmitters_.size() && play_.nodeEmitters_[record].lifetime != 0.0f) ++record;
      if (record >= play_.nodeEmitters_.size()) return false;
      NodeEmitter& e = play_.nodeEmitters_[record];
      e = NodeEmitter{};
      e.definition = definition;
      e.node = static_cast<int32_t>(node);
      e.area = s.area;
      e.active = 1;
      e.lifetime = entry.lifetime();
      e.soundInstance = -1;
      if (entry.period() > 0) {
        e.period = static_cast<float>(entry.period());
        // A random start within the period keeps emitters of equal period from all firing
        // together.
        e.phase = static_cast<float>(draw(kPhaseKey) % entry.period());
      }
      break;
    }
  }
  return true;
}

void EffectSystem::updateNodeEmitters(float dt) {
  Vec3 l{};
  float fog = 0.0f;
  if (!listener || !listener(l, fog)) return;
  for (std::size_t i = 0; i < play_.nodeEmitters_.size(); ++i) {
    NodeEmitter& e = play_.nodeEmitters_[i];
    if (!(e.lifetime > 0.0f)) {
      // Resetting soundInstance makes this cleanup happen once, so later updates do not stop the
      // same sound again.
      if (e.soundInstance != -1 && e.definition != nullptr) {
        if (stopSound) stopSound(e.soundInstance);
        e.definition = nullptr;
        e.soundInstance = -1;
      }
      continue;
    }
    e.lifetime -= dt;
    // With period 60, phase 45 and dt 1, fifteen updates only count and the sixteenth emits. The
    // distance test below is reached only on such emitting updates, so a sound can go on for a
    // while after the listener has left.
    if (e.phase < e.period) {
      e.phase += dt;
      continue;
    }
    e.phase = 0.0f;
    Vec3 p{};
    if (e.definition == nullptr || !nodePosition || !nodePosition(e.area, e.node, p)) continue;
    float const dx = p[0] - l[0];
    float const dy = p[1] - l[1];
    float const dz = p[2] - l[2];
    // Squares are compared to spare a square root; a node at exactly the fog distance counts as
    // out of range.
    if (dx * dx + dy * dy + dz * dz >= fog * fog) {
      if (e.soundInstance != -1) {
        if (stopSound) stopSound(e.soundInstance);
        e.soundInstance = -1;
      }
      continue;
    }
    bool const looping = (e.definition->flags() & Definition::kLoopingSound) != 0;
    if (looping && e.soundInstance == -1 && playSound) {
      // The owner value is the slot number with bit 16 set: slot 3 gives 0x10003, which cannot be
      // mistaken for a bare slot number.
      e.soundInstance = playSound(e.area, static_cast<short>(e.definition->soundId()), true, &p, kLoopMinDistance,
                                  kLoopMaxDistance, static_cast<unsigned>(i) | kEmitterOwner);
    }
    int const s = setOfArea(e.area);
    if (s >= 0) emitSprite(s, *e.definition, p, looping, std::nullopt);
  }
}

}  // namespace zalvern::game
