// The presses kept between two reads of the keyboard.
#include "platform/key_latch.h"

#include <gtest/gtest.h>

#include "platform/input_map.h"

namespace zalvern {
namespace {

TEST(KeyLatchTest, APressIsSeenByTheNextReadOnlyEvenWhenTheKeyIsUpAgain) {
  KeyLatch latch;
  EXPECT_FALSE(latch.seen(81, false));
  EXPECT_TRUE(latch.seen(81, true)) << "a key down now is down";
  latch.press(81);
  latch.press(82);
  EXPECT_TRUE(latch.seen(81, false)) << "let go before the read";
  EXPECT_TRUE(latch.seen(82, false));
  EXPECT_FALSE(latch.seen(80, false));
  latch.take();
  EXPECT_FALSE(latch.seen(81, false)) << "taken by the read";
  EXPECT_TRUE(latch.seen(81, true));

  // Scancodes beyond SDL's range are no key.
  latch.press(KeyLatch::kScancodes);
  latch.press(0xFFFFFFFFu);
  EXPECT_FALSE(latch.seen(KeyLatch::kScancodes, false));
  EXPECT_FALSE(latch.pressedSince(0xFFFFFFFFu));
}

// The game's key codes over the latch: a tap of the Down arrow (0xD0) shows
// in the code's reads and in the keyboard's whole picture until the latch is
// taken; nothing else does.
TEST(KeyLatchTest, TheGamesKeyReadsSeeALatchedTap) {
  KeyLatch latch;
  latch.press(static_cast<uint32_t>(InputMap::scancodeOf(0xD0)));
  EXPECT_TRUE(InputMap::keyDown(0xD0, latch));
  EXPECT_FALSE(InputMap::keyDown(0xC8, latch));
  EXPECT_FALSE(InputMap::keyDown(0x54, latch)) << "a code without a key";
  std::array<uint8_t, 256> keys{};
  InputMap::readKeyboard(keys, latch);
  for (int code = 0; code < 256; ++code) EXPECT_EQ(keys[code], code == 0xD0 ? 1 : 0) << code;
  latch.take();
  EXPECT_FALSE(InputMap::keyDown(0xD0, latch));
}

}  // namespace
}  // namespace zalvern
