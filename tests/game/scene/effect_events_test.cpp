// Character events started by the moves of a control file, and cinematic
// effects along scene animation banks.

#include <bit>
#include <cstring>

#include "tests/game/scene/effect_system_fixture.h"
#include "tests/support/record_store.h"

namespace zalvern::game {
namespace {

using MoveEvent = EffectSystem::MoveEvent;
using formats::CtlRef;

// Packs an event into the raw voice fields of a control file, so that the tests go through the
// system's own decoding. The field order here has to match what that decoding expects.
formats::CtlFile::Voice voiceOf(MoveEvent const& e) {
  formats::CtlFile::Voice v;
  float const head[4] = {e.duration, e.start, e.end, e.soundTime};
  // The four floats are copied as raw bytes, in the order duration, start, end, sound time.
  std::memcpy(v.head.data(), head, sizeof head);
  v.value = e.colour;
  // The casts keep the 16 bits, so an id above 32767 survives as a negative short.
  v.shorts = {static_cast<int16_t>(e.spriteId), static_cast<int16_t>(e.soundId)};
  v.bytes = {e.bodyPart, e.flags};
  // The size travels as its float bit pattern, not as a converted integer.
  v.last = std::bit_cast<uint32_t>(e.size);
  return v;
}

MoveEvent event(uint16_t sprite, uint16_t sound, float duration, uint8_t flags = 0, float start = 0.0f,
                float end = 0.0f) {
  MoveEvent e;
  e.spriteId = sprite;
  e.soundId = sound;
  e.duration = duration;
  e.flags = flags;
  e.start = start;
  e.end = end;
  e.size = 3.0f;
  return e;
}

// Builds a control file with one group of two moves that share the same voices: {0, 0} has events
// and {0, 1} has none. The control file shares ownership of the store that keeps its moves and
// voices.
struct EffectEvents : EffectSystemFixture {
  EffectEvents() {
    auto store = std::make_shared<testing::RecordStore>();
    ctl.storage = store;
    formats::CtlFile::Group group;
    formats::CtlFile::Move withEvents;
    // This flag makes the voices count as events. The plain move has the same voices without it,
    // so a difference between the two moves comes from the flag alone.
    withEvents.shorts[0] = 0x8;
    // The first event runs for 4 and has no window; the second lasts 2 and repeats while the
    // move's frame lies between 2 and 6.
    withEvents.voices = store->keep(std::vector{voiceOf(event(9, 5, 4.0f)),
                                                voiceOf(event(9, 6, 2.0f, MoveEvent::kRepeating, 2.0f, 6.0f))});
    formats::CtlFile::Move plain;
    plain.voices = withEvents.voices;  // ignored without the flag
    group.moves = store->keep(std::vector{withEvents, plain});
    ctl.groups = {group};
    effects.setSpriteModels({model(9, 4)});
    // Sprites of character events are listed under the current area, which is why the tests look
    // them up with kArea.
    effects.currentArea = [](unsigned& area) {
      area = kArea;
      return true;
    };
  }
  int recordsInUse() const {
    return static_cast<int>(std::count_if(effects.characterEvents().begin(), effects.characterEvents().end(),
                                          [](auto const& r) { return r.inUse != 0; }));
  }
  formats::CtlFile ctl;
};

TEST_F(EffectEvents, StartConditions) {
  struct Case {
    char const* name;
    EffectSystem::CharacterMoves moves;
    int records;
    int sprites;
    bool firstHasSound;  // the first record still waits for its sound
  };
  CtlRef const move{0, 0};
  CtlRef const other{0, 1};
  // The moves are given as current move, previous move, current frame, previous frame and the
  // group-start mark. A start makes two records but one sprite, because the repeating event then
  // brings only its sound. Inside the window that event alone runs again, this time with its
  // sprite and with the sound marked as done. An unchanged frame starts nothing, even at 3, which
  // lies within the window.
  for (Case const& c : {
           Case{"another move", {move, other, 0.0f, 0.0f}, 2, 1, true},
           Case{"started over", {move, move, 0.0f, 5.0f}, 2, 1, true},
           Case{"standing still", {move, move, 3.0f, 3.0f}, 0, 0, false},
           Case{"entered by a group start between two steps", {move, move, 3.0f, 2.0f, true}, 2, 1, true},
           Case{"inside the window", {move, move, 3.0f, 2.0f}, 1, 1, false},
           Case{"after the window", {move, move, 7.0f, 6.0f}, 0, 0, false},
           Case{"move without events", {other, move, 0.0f, 0.0f}, 0, 0, false},
           Case{"no move", {CtlRef{}, move, 0.0f, 0.0f}, 0, 0, false},
       }) {
    SCOPED_TRACE(c.name);
    // A new system for each case keeps records and sprites of earlier cases out of the counts.
    EffectSystem fresh;
    fresh.setSpriteModels({model(9, 4)});
    fresh.updateCharacterSounds(4, ctl, c.moves, c.moves.frame);
    int const records = static_cast<int>(std::count_if(fresh.characterEvents().begin(), fresh.characterEvents().end(),
                                                       [](auto const& r) { return r.inUse != 0; }));
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(fresh.spriteCount(), c.sprites);
    if (c.records > 0) {
      auto const& first = fresh.characterEvents()[0];
      EXPECT_EQ(first.inUse, 1);
      EXPECT_EQ(first.character, 4);
      // A clear kSoundDone bit means that the sound is still to come.
      EXPECT_EQ((first.state & EffectSystem::CharacterEvent::kSoundDone) == 0, c.firstHasSound);
    }
  }
}

TEST_F(EffectEvents, SpriteRunsItsDurationAndTheSoundPlaysOnce) {
  effects.characterPartPosition = [](int, int, Vec3& at) {
    at = {10, 0, 0};
    return true;
  };
  // The first event shows a sprite; the repeating one only plays its sound.
  effects.updateCharacterSounds(4, ctl, {{0, 0}, {0, 1}, 0.0f, 0.0f}, 0.0f);
  std::vector<int> frames;
  Vec3 at{};
  for (int i = 0; i < 7; ++i) {
    effects.updateCharacterEvents(1.0f, {0, 0, 0});
    auto list = effects.spritesOfNode(kArea);
    // -1 stands for a step on which the area has no sprite.
    frames.push_back(list.empty() ? -1 : list[0]->frame);
    // Taken on the first step only; at() throws if the sprite is missing, so the test fails
    // instead of reading past the list.
    if (i == 0) at = list.at(0)->position;
  }
  // Duration 4 over four frames; the sprite goes after it.
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 3, -1, -1}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"play -2 5 false false 0 0 0x0", "play -2 6 false false 0 0 0x0"}));
  // Moved 5.9 units toward the listener.
  EXPECT_NEAR(at[0], 10.0f - 5.9055123f, 1e-5);
  // Both records are free again, the one with the sprite and the one that only had a sound.
  EXPECT_EQ(recordsInUse(), 0);
}

TEST_F(EffectEvents, RecordsWithoutASpriteAreFreed) {
  struct Case {
    char const* name;
    std::vector<SpriteModel> models;
    uint16_t sound;
    int answer;
  };
  // A known entry with a null model still answers 1, while an unknown sprite answers -255, with or
  // without a sound. In all three cases the record is free and no sprite is left after one update.
  for (Case const& c : {Case{"model entry without a model", {SpriteModel{9, nullptr}}, 0, 1},
                        Case{"unknown sprite", {model(8, 2)}, 0, -255},
                        Case{"unknown sprite with a sound", {model(8, 2)}, 5, -255}}) {
    SCOPED_TRACE(c.name);
    EffectSystem fresh;
    fresh.setSpriteModels(c.models);
    EXPECT_EQ(fresh.startCharacterEvent(1, {0, 0}, event(9, c.sound, 4.0f), 0.0f, false, false), c.answer);
    fresh.updateCharacterEvents(1.0f, {0, 0, 0});
    EXPECT_EQ(fresh.characterEvents()[0].inUse, 0);
    EXPECT_EQ(fresh.spriteCount(), 0);
  }
}

TEST_F(EffectEvents, RepeatingEventsDoNotFillTheTable) {
  CtlRef const move{0, 0};
  // The empty previous move makes this call a start, so the loop below begins with both events
  // already running.
  effects.updateCharacterSounds(1, ctl, {move, CtlRef{}, 0.0f, 0.0f}, 0.0f);
  for (int step = 1; step <= 150; ++step) {
    // The frame cycles through 3, 4, 5, 2, and the previous frame passed below is half a frame
    // earlier. Each step therefore counts as moving forward inside the window and repeats the
    // event.
    float const t = 2.0f + static_cast<float>(step % 4);  // always inside the window
    effects.updateCharacterSounds(1, ctl, {move, move, t, t - 0.5f}, t);
    effects.updateCharacterEvents(1.0f, {0, 0, 0});
  }
  // 150 repeats pass through the table, but each lasts only 2, so few overlap. The bound of 10 is
  // loose on purpose: the test is about growth, not about an exact count.
  EXPECT_LT(recordsInUse(), 10);
  EXPECT_LT(effects.spriteCount(), 10);
}

TEST_F(EffectEvents, EventEndingWithTheMoveDropsItsSound) {
  CtlRef current{0, 0};
  // Captured by reference, so assigning to current changes the character's move between updates.
  effects.characterMove = [&current](int) { return current; };
  MoveEvent late = event(0, 7, 0.0f, MoveEvent::kEndsWithMove);
  // The sound is not yet due after the first step of 1, which leaves time for the move to change
  // before it.
  late.soundTime = 2.0f;
  ASSERT_EQ(effects.startCharacterEvent(1, current, late, 0.0f, false, false), 1);
  effects.updateCharacterEvents(1.0f, {0, 0, 0});
  current = {0, 1};
  effects.updateCharacterEvents(1.0f, {0, 0, 0});
  // A third step goes past the sound time of 2, so silence here means that the sound was dropped
  // and not merely late.
  effects.updateCharacterEvents(1.0f, {0, 0, 0});
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(recordsInUse(), 0);
}

struct EffectCinematics : EffectSystemFixture {
  static std::shared_ptr<formats::SceneEffects const> cinematicFile(int32_t id, uint32_t flags) {
    testing::EffectFields f;
    f.id = 3;
    auto e = std::make_shared<formats::SceneEffects>(*file({f}));
    // A second record with an unrelated first value; the test below expects only one record to be
    // kept.
    formats::SceneEffects::AnimationRecord plain;
    plain.first = 50;
    formats::SceneEffects::AnimationRecord r;
    r.first = id;
    r.second = 7;
    auto const real = [](float v) { return std::bit_cast<uint32_t>(v); };
    // After the flags come four words for each of two channels: the effect id 3, the window's
    // start and end as float bits, and a word left at 0. The first channel gets the window [2, 4],
    // the second [1, 1].
    r.words = {flags, 3, real(2.0f), real(4.0f), 0, 3, real(1.0f), real(1.0f), 0};
    e->records = {plain, r};
    return e;
  }
  // The lookup's answer is the kind of the object, and 0 means that it was not found. The position
  // is filled in either way, so the answer alone decides.
  EffectSystem::CinematicRequest request(int kind = 2) {
    EffectSystem::CinematicRequest q;
    q.frameCount = 6.0f;
    q.dt = 1.0f;
    q.delta = {1, 0, 0};
    q.lookup = [kind](int, Vec3& at) {
      at = {1, 2, 3};
      return kind;
    };
    return q;
  }
  int queued() const {
    return static_cast<int>(std::count_if(effects.emissions().begin(), effects.emissions().end(),
                                          [](auto const& e) { return e.definition != nullptr; }));
  }
};

TEST_F(EffectCinematics, ChannelsEmitInsideTheirWindows) {
  // The record's second value is 7, which is entry 1 of this list, so the binding is expected at
  // index 1 and not at 0.
  ASSERT_TRUE(load(cinematicFile(1, 0x98), kArea, {}, {}, {5, 7}));
  EXPECT_TRUE(effects.hasCinematicBinding(kArea, 1));
  EXPECT_EQ(effects.cinematicRecords().size(), 1u);
  EXPECT_EQ(effects.cinematicArea(), static_cast<int>(kArea));
  std::vector<int> emitted;
  Vec3 at{};
  for (int call = 0; call < 8; ++call) {
    EXPECT_TRUE(effects.updateCinematicSfx(kArea, 1, request()));
    emitted.push_back(queued());
    if (queued() > 0) at = effects.emissions()[0].position;
    // Runs the queued emissions and frees them, so that the next count covers one call only.
    effects.update(1.0f);
  }
  // B's window is [1, 1], A's [2, 4]; after six frames each channel starts
  // over.
  EXPECT_EQ(emitted, (std::vector<int>{0, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(at, (Vec3{1, 2, 3}));
}

TEST_F(EffectCinematics, FailuresAndMissingBindings) {
  ASSERT_TRUE(load(cinematicFile(1, 0x98), kArea, {}, {}, {7}));
  // An object without a binding is no failure: the call answers true and queues nothing.
  EXPECT_TRUE(effects.updateCinematicSfx(kArea, 3, request()));  // no binding
  EXPECT_EQ(queued(), 0);
  EXPECT_FALSE(effects.updateCinematicSfx(kArea, 0, request(0)));
  EXPECT_EQ(effects.warnings(), std::vector<std::string>{"for Cin-SFX, Object with hID 0 not found"});

  // A later file's records replace the bound one.
  ASSERT_TRUE(load(cinematicFile(2, 0x80), 6, {}, {}, {}));
  // The binding of object 0 outlives the second load, but the record it points to was replaced, so
  // the lookup of its effect fails.
  EXPECT_FALSE(effects.updateCinematicSfx(kArea, 0, request()));
  EXPECT_EQ(effects.warnings().back(), "Error while retrieving sfx for cinematic object");
  effects.unloadArea(kArea);
  // Unloading the area is what removes the binding.
  EXPECT_FALSE(effects.hasCinematicBinding(kArea, 0));
}

}  // namespace
}  // namespace zalvern::game
