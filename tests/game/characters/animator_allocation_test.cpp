// The animation steps of the characters allocate nothing: every operation new
// is counted while a window is open.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "game/characters/character_animator.h"
#include "game/characters/character_control.h"
#include "tests/support/move_graph_fixture.h"
#include "tests/game/characters/speech_fixture.h"
#include "tests/support/pose_fixture.h"

namespace {

// Gates the count, so that allocations made by the test framework and by the set-up stay out of
// it. A plain variable like the count itself: the tests rely on one thread allocating while a
// window is open.
bool counting = false;
// Carries over from one test to the next, so a test sets it to zero before it opens its window.
long allocations = 0;

}  // namespace

// Replaces the allocation function of the whole test program, not just of this file's code.
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  // malloc may return null for zero bytes, while operator new has to return a usable pointer, so a
  // request for none takes one byte.
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
// Has to match the malloc above: the default delete need not accept such a pointer.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too: std::stable_sort takes its buffer from them and gives
// it back through the plain delete above.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size != 0 ? size : 1);
}
// Called by the language only if a constructor throws after a nothrow new; it is here to keep the
// set complete.
void operator delete(void* p, std::nothrow_t const&) noexcept { std::free(p); }

namespace zalvern::game {
namespace {

// Sets up banks, callbacks and the animator first, proves that the counter works, then runs twenty
// rounds of animator calls inside one window.
TEST(AnimatorAllocationTest, StepsAllocateNothing) {
  std::vector<uint32_t> const ids{0, 1, 2, 3};
  formats::ThreeDoModel const model = zalvern::testing::chainModel(4);
  formats::AnimBank const walk = zalvern::testing::turningBank(40, ids, 0.0);
  formats::AnimBank const run = zalvern::testing::turningBank(40, ids, 30.0);
  // 98 frames are nine sub-animations of 10 frames and eight frames between them, the layout
  // setAnimation is given below with a count of 9.
  formats::AnimBank const grid = zalvern::testing::turningBank(98, ids, 0.0);
  std::vector<int32_t> const groups{0, 0, 1, 1};
  CharacterAnimator animator(&model);
  animator.groupTable = groups;
  math::Vec3 motion{};
  int delivered = 0;
  // Built before the window opens, since making a std::function may itself allocate.
  std::function<void(math::Vec3 const&)> const onMotion = [&delivered](math::Vec3 const&) { ++delivered; };
  std::function<void()> const onFinish;
  float next = 0.0f;

  // The window sees allocations.
  counting = true;
  // The volatile pointer keeps the compiler from dropping the new and delete as a pair without
  // effect, which would leave the count at 0.
  int* volatile probe = new int(1);
  delete probe;
  counting = false;
  // Checked after the window is closed, because the assertion itself may allocate.
  ASSERT_EQ(allocations, 1);
  allocations = 0;

  counting = true;
  animator.start(&walk);
  for (int step = 0; step < 20; ++step) {
    float const f = static_cast<float>(step % 30) + 1.0f;
    animator.advance(f - 1.0f, f, motion);
    // Alternates between the two banks, so that the call keeps meeting a change of animation.
    animator.play(step % 2 != 0 ? &run : &walk, 2.0f);
    animator.advanceAiming(0.0f, 2.0f, {0.1f, -0.2f, 0.5f, &run}, motion);
    animator.blendTo(&walk, 3.0f, &run, 1.0f, 4);
    animator.advanceTo(f, false, 1.0f, 1, onMotion, next);
    animator.advanceWithRootMotion(f, true, 1.0f, false, motion, next, onFinish);
    // A null source fades from the recorded pose instead of from a bank.
    animator.blendTo(nullptr, 0.0f, &walk, 1.0f, 3);
    animator.currentRootMotion(motion);
    animator.rootMotion(&walk, 1.0f, 2.0f, motion);
    animator.setAnimation(&grid, 9);
    animator.setTurnAngle(30.0f);
    animator.setAimAngles(-20.0f, 10.0f);
    animator.gridRootMotion(&grid, 1.0f, 2.0f, motion);
    animator.finishAnimation(false, motion, onFinish);
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  // Shows that the callback ran; a count of zero from steps that did nothing would prove little.
  EXPECT_GT(delivered, 0);
}

// Input presses and releases walk the graph through children, links and
// transitions; no step allocates.
TEST(AnimatorAllocationTest, WalkerStepsAllocateNothing) {
  struct Host : ControlHost {
    // Presses one input for 40 polls and releases it for 40, then goes on to the next of 14. Polls
    // 1 to 39 give mask 1, polls 40 to 79 give 0, polls 80 to 119 give mask 2.
    unsigned nextInputMask() override { return (++polls / 40) % 2 == 0 ? 1u << ((polls / 80) % 14) : 0u; }
    unsigned polls = 0;
  } host;
  formats::ThreeDoModel const model = zalvern::testing::chainModel(4);
  formats::CtlFile const graph = zalvern::testing::syntheticMoveGraph(60, {0, 1, 2, 3});
  CharacterAnimator animator(&model);
  CharacterControl control(graph, animator, &host);
  ASSERT_TRUE(control.start(true));
  allocations = 0;
  counting = true;
  int moved = 0;
  for (int step = 0; step < 400; ++step) {
    formats::CtlRef const before = control.current;
    // A failing step ends the walk early; the lower bound on moved below catches a walk that
    // stopped too soon.
    if (!control.step()) break;
    if (!(before == control.current)) ++moved;
  }
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(moved, 10);
}

// Speech updates through the blend in, the morph, the blend out and the face
// fade allocate nothing.
TEST(AnimatorAllocationTest, SpeechUpdatesAllocateNothing) {
  SpeechScene scene;
  formats::AnimBank const ambient = zalvern::testing::turningBank(8, {0, 1, 2}, 100.0);
  scene.speaker().animator->current = &ambient;
  scene.writeMorph("LINE.3DM", morphFixture(40));
  ASSERT_TRUE(scene.speech.start(kSpeakerSlot, "LINE.3DM", kSpeechStart));
  // Without a face mesh the updates would have no morph to work on and the zero count would say
  // nothing about it.
  ASSERT_NE(scene.speech.faceMesh, nullptr);
  allocations = 0;
  counting = true;
  for (uint32_t ms = 0; ms <= 1500; ms += 20) scene.speech.update(kSpeechStart + ms);
  counting = false;
  EXPECT_EQ(allocations, 0);
  // The last of the 40 morph frames, counted from 0, so the updates ran through the whole morph.
  EXPECT_EQ(scene.speech.frameIndex, 39u);
}

}  // namespace
}  // namespace zalvern::game
