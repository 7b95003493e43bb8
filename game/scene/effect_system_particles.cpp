// Emission requests, the particle bursts they spawn and the sprite pool with
// its per-key lists.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/scene/effect_system.h"
#include "render/view/view_math.h"

namespace zalvern::game {
namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
constexpr float kSoundMinDistance = 78.0f;
constexpr float kSoundMaxDistance = 586.0f;

EffectSystem::Vec3 channelsOf(uint32_t colour) {
  return {static_cast<float>((colour >> 16) & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
          static_cast<float>(colour & 0xFF)};
}

// Each channel is cut to a whole number and has to lie in 0 to 255: 255.9 packs as 255, but 256 in
// the last channel would spill into the one above it. The colour ramp keeps to this because it
// stops at its end colour.
uint32_t colourOf(EffectSystem::Vec3 const& c) {
  return (static_cast<uint32_t>(static_cast<int>(c[0])) << 16) | (static_cast<uint32_t>(static_cast<int>(c[1])) << 8) |
         static_cast<uint32_t>(static_cast<int>(c[2]));
}

}  // namespace

int EffectSystem::takeSprite() {
  int const index = play_.freeSprites_.take();
  if (index < 0) return -1;
  play_.sprites_[static_cast<std::size_t>(index)] = Sprite{};
  play_.sprites_[static_cast<std::size_t>(index)].used = 1;
  ++play_.spriteCount_;
  return index;
}

// Resets the slot but leaves the key lists alone, so a bound sprite goes through unbindSprite
// first; its neighbours would otherwise still point at a slot that can be handed out again.
// Freeing an unused slot does nothing, which keeps an index from being released twice.
void EffectSystem::freeSprite(int index) {
  Sprite& s = play_.sprites_[static_cast<std::size_t>(index)];
  if (s.used == 0) return;
  s = Sprite{};
  play_.freeSprites_.release(index);
  --play_.spriteCount_;
}

void EffectSystem::bindSprite(int index, int32_t key) {
  Sprite& s = play_.sprites_[static_cast<std::size_t>(index)];
  if (s.key != -1) return;
  // A new key starts with -1, the empty list; a known key keeps its head. The sprite then goes in
  // front: with 7, 3 in the list, binding 9 gives 9, 7, 3.
  auto [it, inserted] = play_.spritesByKey_.try_emplace(key, -1);
  s.key = key;
  s.previous = -1;
  s.next = it->second;
  if (it->second >= 0) play_.sprites_[static_cast<std::size_t>(it->second)].previous = index;
  it->second = index;
}

void EffectSystem::unbindSprite(int index) {
  Sprite& s = play_.sprites_[static_cast<std::size_t>(index)];
  if (s.key == -1) return;
  if (s.previous >= 0) {
    play_.sprites_[static_cast<std::size_t>(s.previous)].next = s.next;
  } else {
    // Without a previous sprite this one is the head, so the map moves on to the next. When the
    // last sprite leaves, the key stays in the map with -1.
    auto it = play_.spritesByKey_.find(s.key);
    if (it != play_.spritesByKey_.end()) it->second = s.next;
  }
  if (s.next >= 0) play_.sprites_[static_cast<std::size_t>(s.next)].previous = s.previous;
  s.key = -1;
  s.next = -1;
  s.previous = -1;
}

std::vector<EffectSystem::Sprite const*> EffectSystem::spritesOfNode(int key) const {
  std::vector<Sprite const*> out;
  forEachSpriteOfNode(key, [&out](Sprite const& sprite) { out.push_back(&sprite); });
  return out;
}

void EffectSystem::releaseParticles() {
  for (int i = play_.firstParticle_; i >= 0;) {
    Particle& p = play_.particles_[static_cast<std::size_t>(i)];
    // Read first, because the reset below wipes the link.
    int const next = p.next;
    if (p.sprite >= 0) {
      unbindSprite(p.sprite);
      freeSprite(p.sprite);
    }
    p = Particle{};
    play_.freeParticles_.release(i);
    i = next;
  }
  play_.firstParticle_ = -1;
  play_.lastParticle_ = -1;
  play_.particleCount_ = 0;
}

void EffectSystem::emitSprite(int set, Definition const& definition, Vec3 const& position, bool immediate,
                              std::optional<Matrix> const& rotation) {
  auto free =
      std::find_if(play_.emissions_.begin(), play_.emissions_.end(), [](Emission const& e) { return !e.definition; });
  if (free == play_.emissions_.end()) return;
  Emission& e = *free;
  // A set definition marks the slot as taken. Only its address is kept, so the definition has to
  // outlive the emission, which reads it until both delays have run out.
  e.definition = &definition;
  e.set = set;
  e.position = position;
  // A negative delay counts as run out, so updateEmissions plays no sound for an immediate
  // emission.
  e.soundDelay = immediate ? -1.0f : definition.soundDelay();
  e.particleDelay = definition.particleDelay();
  Vec3 d = definition.direction();
  // The jitter reaches only the rotation. spawnParticles takes the speed from the definition's own
  // direction, so the burst is turned but not made faster or slower.
  if (definition.flags() & Definition::kJitter) {
    d[0] += 2.0f * unitDraw(kJitterXKey);
    d[1] += 2.0f * unitDraw(kJitterYKey);
    d[2] += 2.0f * unitDraw(kJitterZKey);
  }
  if (rotation) {
    Matrix const& r = *rotation;
    Vec3 turned{};
    for (std::size_t i = 0; i < 3; ++i) {
      turned[i] = static_cast<float>(static_cast<double>(d[0]) * r[i * 3] + static_cast<double>(d[1]) * r[i * 3 + 1] +
                                     static_cast<double>(d[2]) * r[i * 3 + 2]);
    }
    d = turned;
  }
  e.rotation = render::lookRotation(-d[0], -d[1], -d[2], 0.0f);
}

// The two delays run down independently, and each acts once, on the step that takes it below zero:
// a delay of 0.5 with steps of 0.2 goes 0.3, 0.1, -0.1 and fires on the third. A delay that starts
// negative never fires.
void EffectSystem::updateEmissions(float dt) {
  for (Emission& e : play_.emissions_) {
    if (e.definition == nullptr) continue;
    Definition const& d = *e.definition;
    if (e.soundDelay >= 0.0f) {
      e.soundDelay -= dt;
      if (e.soundDelay < 0.0f && Definition::names(d.soundId()) && playSound) {
        EffectSet const& s = play_.sets_[static_cast<std::size_t>(e.set)];
        playSound(s.shootingMode ? kShooterSoundArea : s.area, static_cast<short>(d.soundId()), false, &e.position,
                  kSoundMinDistance, kSoundMaxDistance, 0);
      }
    }
    if (e.particleDelay >= 0.0f) {
      e.particleDelay -= dt;
      if (e.particleDelay < 0.0f && Definition::names(d.spriteId())) spawnParticles(e);
    }
    if (e.soundDelay < 0.0f && e.particleDelay < 0.0f) e = Emission{};
  }
}

void EffectSystem::spawnParticles(Emission const& e) {
  Definition const& d = *e.definition;
  Vec3 const dir = d.direction();
  double const speed = std::sqrt(static_cast<double>(dir[0]) * dir[0] + static_cast<double>(dir[1]) * dir[1] +
                                 static_cast<double>(dir[2]) * dir[2]);
  EffectSet const& set = play_.sets_[static_cast<std::size_t>(e.set)];
  SpriteModel const* model = findModel(set.models, static_cast<int16_t>(d.spriteId()));
  if (model == nullptr) {
    warnings_.report(fmt::format("sprite non existant : type {} de l'effet {}", d.spriteId(), d.id()));
    return;
  }
  int const frames = model->frameCount();
  uint32_t const flags = d.flags();
  uint32_t const sign = flags & Definition::kAccelerationSign;
  // No sign bits negate the definition's acceleration, 0x200 keeps it, and other combinations turn
  // it off. updateParticles adds it to the second velocity component only.
  float const acceleration = sign == 0 ? -d.acceleration() : sign == 0x200 ? d.acceleration() : 0.0f;
  if (flags & Definition::kExtraDraw) draw(kExtraDrawKey);
  float const size = d.spriteSize();
  for (int n = 0; n < d.particleCount(); ++n) {
    int const pi = play_.freeParticles_.take();
    if (pi < 0) return;
    int const si = takeSprite();
    if (si < 0) {
      // The particle just taken goes back, else it would be in neither the free pool nor the live
      // list. Those already spawned in this burst stay.
      play_.freeParticles_.release(pi);
      return;
    }
    Particle& p = play_.particles_[static_cast<std::size_t>(pi)];
    p = Particle{};
    Sprite& s = play_.sprites_[static_cast<std::size_t>(si)];
    s.model = model;

    if (speed != 0.0) {
      float spread = d.spreadAngle();
      if (flags & Definition::kWiderSpread) spread += unitDraw(kSpreadKey) * d.spreadAngle();
      float const azimuth = unitDraw(kAzimuthKey) * 360.0f;
      double const a = spread * kDegrees;
      double const b = azimuth * kDegrees;
      // The spread tilts away from the third axis and the azimuth turns around it, with the length
      // kept at speed. At speed 5, a spread of 0 gives (0, 0, -5), and a spread of 90 degrees with
      // azimuth 0 gives about (5, 0, 0).
      double const local[3] = {std::cos(b) * std::sin(a) * speed, std::sin(b) * std::sin(a) * speed,
                               -std::cos(a) * speed};
      // The rotation's columns are the axes of the emission's frame, whose
      // forward axis looks back along the direction: a burst without spread
      // flies along the direction.
      Matrix const& r = e.rotation;
      for (std::size_t j = 0; j < 3; ++j) {
        p.velocity[j] = static_cast<float>(r[j * 3] * local[0] + r[j * 3 + 1] * local[1] + r[j * 3 + 2] * local[2]);
      }
    }
    p.used = 1;
    p.sprite = si;
    p.acceleration = acceleration;
    s.position = e.position;
    s.width = s.height = size;
    s.mode = d.spriteMode();
    s.frame = 0;

    p.lifetime = d.lifetime();
    if (flags & Definition::kLongerLifetime) p.lifetime += unitDraw(kLifetimeKey) * d.lifetime() * 0.1f;
    // A lifetime that is no number (NaN, infinite, or made infinite by the
    // longer lifetime) would never end its particle: the burst would hold
    // its particles and sprites for good, and the pools would fill. It ends
    // as a lifetime of 0 does.
    if (!std::isfinite(p.lifetime)) p.lifetime = 0.0f;
    p.age = 0.0f;
    // A particle without a lifetime shows its last state at once.
    bool const instant = !(p.lifetime > 0.0f);
    if (flags & (Definition::kGrow | Definition::kShrink)) {
      // Grow wins when both flags are set. A size of 4 with a lifetime of 2 changes at a rate of
      // 2, ending near 8 when growing and near 0 when shrinking.
      float const change = (flags & Definition::kGrow) ? size : -size;
      if (instant) s.width = s.height = size + change;
      else p.sizeRate = change / p.lifetime;
    }
    s.angle = (flags & Definition::kRandomAngle) ? unitDraw(kAngleKey) * 360.0f * kDegrees : 0.0f;
    p.spinRate = d.spin() * kDegrees;
    if (flags & Definition::kFade) {
      p.fadeRate = p.lifetime == 0.0f ? 1.0f : std::min(1.0f / p.lifetime, 0.99f);
      s.transparency = 0.0f;
    } else {
      p.fadeRate = 0.0f;
      s.transparency = 0.5f;
    }
    p.colour = channelsOf(d.startColour());
    p.endColour = p.colour;
    if (d.endColour() != d.startColour()) {
      p.endColour = channelsOf(d.endColour());
      for (std::size_t c = 0; c < 3; ++c) {
        if (instant) p.colour[c] = p.endColour[c];
        else p.colourRates[c] = (p.endColour[c] - p.colour[c]) / p.lifetime;
      }
    }
    s.colour = colourOf(p.colour);
    // The sprite is listed under the set's own area, or in shooting mode under the area
    // currentArea reports. Without that callback, or when it returns false, the sprite stays in no
    // list.
    if (!set.shootingMode) {
      bindSprite(si, static_cast<int32_t>(set.area));
    } else if (unsigned area = 0; currentArea && currentArea(area)) {
      bindSprite(si, static_cast<int32_t>(area));
    }
    p.next = -1;
    if (play_.lastParticle_ >= 0) play_.particles_[static_cast<std::size_t>(play_.lastParticle_)].next = pi;
    else play_.firstParticle_ = pi;
    play_.lastParticle_ = pi;
    ++play_.particleCount_;
    p.frameCount = static_cast<int16_t>(frames);
  }
}

void EffectSystem::updateParticles(float dt) {
  int previous = -1;
  for (int i = play_.firstParticle_; i >= 0;) {
    Particle& p = play_.particles_[static_cast<std::size_t>(i)];
    int const next = p.next;
    // The age tested is the one before this step, so a particle with lifetime 0 still gets one
    // update and goes on a later one, once its age is above 0.
    if (!(p.age > p.lifetime)) {
      Sprite& s = play_.sprites_[static_cast<std::size_t>(p.sprite)];
      for (std::size_t c = 0; c < 3; ++c) s.position[c] += p.velocity[c] * dt;
      s.angle += p.spinRate * dt;
      s.width += p.sizeRate * dt;
      s.height += p.sizeRate * dt;
      for (std::size_t c = 0; c < 3; ++c) {
        p.colour[c] += p.colourRates[c] * dt;
        // The ramp stops at its end colour.
        if (p.colourRates[c] > 0.0f) p.colour[c] = std::min(p.colour[c], p.endColour[c]);
        else if (p.colourRates[c] < 0.0f) p.colour[c] = std::max(p.colour[c], p.endColour[c]);
      }
      s.colour = colourOf(p.colour);
      s.transparency = std::clamp(s.transparency - p.fadeRate * dt, 0.0f, 0.99f);
      int const last = std::max(0, p.frameCount - 1);
      // Spreads the frames over the lifetime, rounding down: with 5 frames last is 4, and at half
      // the lifetime the frame is 2.
      s.frame = static_cast<int16_t>(p.lifetime > 0.0f ? std::clamp(static_cast<int>(last * p.age / p.lifetime), 0, last)
                                                       : last);
      // The position has already moved, so the acceleration first shows in the next step's
      // movement.
      p.velocity[1] += p.acceleration * dt;
      p.age += dt;
      previous = i;
    } else {
      if (previous >= 0) play_.particles_[static_cast<std::size_t>(previous)].next = next;
      else play_.firstParticle_ = next;
      // If the tail goes, the last survivor becomes the tail, or -1 once the list is empty, which
      // makes spawnParticles start a new list at firstParticle_.
      if (play_.lastParticle_ == i) play_.lastParticle_ = previous;
      unbindSprite(p.sprite);
      freeSprite(p.sprite);
      p = Particle{};
      play_.freeParticles_.release(i);
      --play_.particleCount_;
    }
    i = next;
  }
}

}  // namespace zalvern::game
