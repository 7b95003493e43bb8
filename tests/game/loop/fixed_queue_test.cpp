/*
 * Drives the bounded ring queue through a four-slot instance. The tests cover the order of values
 * when they wrap past the end of the storage, the refusal of a push when full, and assignment cut
 * to the capacity. Contents are read through the queue's iterators, so iteration order is tested
 * along with the values.
 */
#include "game/loop/fixed_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace zalvern::game {
namespace {

using SmallQueue = FixedQueue<int, 4>;

std::vector<int> fixedQueueValues(SmallQueue const& queue) { return {queue.begin(), queue.end()}; }

TEST(FixedQueueTest, DrainsInOrderAcrossTheEndOfItsStorage) {
  SmallQueue queue;
  EXPECT_TRUE(queue.empty());
  for (int round = 0; round < 3; ++round) {
    // Each round starts the ring one slot further on.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.push_back(round * 10 + i));
    EXPECT_EQ(fixedQueueValues(queue), (std::vector<int>{round * 10, round * 10 + 1, round * 10 + 2}));
    EXPECT_EQ(queue.front(), round * 10);
    queue.pop_front();
    queue.pop_front();
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front(), round * 10 + 2);
    queue.pop_front();
    EXPECT_TRUE(queue.empty());
  }
  queue.pop_front();
  EXPECT_TRUE(queue.empty()) << "popping an empty queue changes nothing";
  EXPECT_TRUE(queue.push_back(7));
  EXPECT_EQ(fixedQueueValues(queue), (std::vector<int>{7}));
}

TEST(FixedQueueTest, AFullQueueKeepsItsOldestValues) {
  // Six values for four slots: the constructor keeps 1 to 4 and drops 5 and 6, just as push_back
  // refuses 9 below.
  SmallQueue queue{1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(queue.full());
  EXPECT_EQ(fixedQueueValues(queue), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(queue.push_back(9));
  EXPECT_EQ(fixedQueueValues(queue), (std::vector<int>{1, 2, 3, 4}));
  queue.pop_front();
  EXPECT_TRUE(queue.push_back(9));
  EXPECT_EQ(fixedQueueValues(queue), (std::vector<int>{2, 3, 4, 9}));
  queue.front() = 8;
  EXPECT_EQ(queue, (SmallQueue{8, 3, 4, 9}));
  // A shorter queue with the same leading values must not compare equal.
  EXPECT_FALSE(queue == (SmallQueue{8, 3, 4}));
}

TEST(FixedQueueTest, AssignReplacesTheContentsUpToTheCapacity) {
  SmallQueue queue{1, 2, 3};
  // Moves the front off the first slot before the contents are replaced.
  queue.pop_front();
  queue.assign(2, 5);
  EXPECT_EQ(fixedQueueValues(queue), (std::vector<int>{5, 5}));
  queue.assign(16, 6);
  EXPECT_EQ(fixedQueueValues(queue), (std::vector<int>(4, 6)));
  queue.assign(0, 6);
  EXPECT_TRUE(queue.empty());
  queue.push_back(1);
  queue.clear();
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace zalvern::game
