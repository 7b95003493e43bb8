/*
 * Checks a ring queue of ints through its public interface: order across pushes and pops, growth
 * when full, and refilling by assign. The tests read contents back through the queue's iterators,
 * so each list comparison also covers iteration.
 */
#include "game/loop/ring_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace zalvern::game {
namespace {

using IntQueue = RingQueue<int>;

std::vector<int> ringQueueValues(IntQueue const& queue) { return {queue.begin(), queue.end()}; }

// A queue whose storage holds four values.
IntQueue roomForFour() {
  IntQueue queue;
  queue.reserve(4);
  return queue;
}

TEST(RingQueueTest, DrainsInOrderAcrossTheEndOfItsStorage) {
  IntQueue queue = roomForFour();
  EXPECT_TRUE(queue.empty());
  for (int round = 0; round < 3; ++round) {
    // Each round starts the ring one slot further on.
    for (int i = 0; i < 3; ++i) queue.push_back(round * 10 + i);
    EXPECT_EQ(ringQueueValues(queue), (std::vector<int>{round * 10, round * 10 + 1, round * 10 + 2}));
    EXPECT_EQ(queue.front(), round * 10);
    queue.pop_front();
    queue.pop_front();
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front(), round * 10 + 2);
    queue.pop_front();
    EXPECT_TRUE(queue.empty());
  }
  // Nine values have passed through room for four, so an unchanged capacity shows that popped
  // slots are used again.
  EXPECT_EQ(queue.capacity(), 4u) << "the rounds reuse the storage";
  queue.pop_front();
  EXPECT_TRUE(queue.empty()) << "popping an empty queue changes nothing";
  queue.push_back(7);
  EXPECT_EQ(ringQueueValues(queue), (std::vector<int>{7}));
}

TEST(RingQueueTest, AFullQueueGrowsAndKeepsEveryValueInOrder) {
  EXPECT_EQ(ringQueueValues(IntQueue{1, 2, 3, 4, 5, 6}), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // A full ring that runs across the end of its storage grows.
  IntQueue queue = roomForFour();
  for (int value : {1, 2, 3, 4}) queue.push_back(value);
  queue.pop_front();
  queue.push_back(5);
  // Popping 1 made room for 5, so the queue holds 2, 3, 4, 5 and this push is the one that exceeds
  // four.
  queue.push_back(6);
  queue.push_back(9);
  EXPECT_EQ(ringQueueValues(queue), (std::vector<int>{2, 3, 4, 5, 6, 9}));
  // Only a lower bound is checked, which leaves the growth step free to change.
  EXPECT_GE(queue.capacity(), 6u);
  queue.front() = 8;
  // Equality goes by values in order: this queue was popped and grown, the other built directly.
  EXPECT_EQ(queue, (IntQueue{8, 3, 4, 5, 6, 9}));
  EXPECT_FALSE(queue == (IntQueue{8, 3, 4, 5, 6}));
}

TEST(RingQueueTest, AssignReplacesTheContents) {
  IntQueue queue{1, 2, 3};
  queue.pop_front();
  queue.assign(2, 5);
  EXPECT_EQ(ringQueueValues(queue), (std::vector<int>{5, 5}));
  queue.assign(67, 6);
  // Parentheses give 67 copies of 6; braces would give the two values 67 and 6.
  EXPECT_EQ(ringQueueValues(queue), (std::vector<int>(67, 6)));
  std::size_t const room = queue.capacity();
  // Shrinking to 16 in between shows that a smaller assign does not give up room.
  queue.assign(16, 7);
  queue.assign(67, 8);
  EXPECT_EQ(ringQueueValues(queue), (std::vector<int>(67, 8)));
  EXPECT_EQ(queue.capacity(), room) << "refills reuse the storage";
  queue.assign(0, 6);
  EXPECT_TRUE(queue.empty());
  queue.push_back(1);
  queue.clear();
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace zalvern::game
