/*
 * Checks a message log that lists each distinct text once, in order of first report, while
 * counting its repeats.
 */
#include "game/scenario/repeated_messages.h"

#include <gtest/gtest.h>

namespace zalvern::game {
namespace {

TEST(RepeatedMessagesTest, KeepsFirstEntriesInOrderAndCountsEveryReport) {
  RepeatedMessages messages;
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(messages.occurrences("b"), 0u);
  EXPECT_EQ(messages.repeatsOf("b"), 0u);

  EXPECT_TRUE(messages.report("b"));
  EXPECT_TRUE(messages.report("a"));
  EXPECT_FALSE(messages.report("b"));
  // A separately built string still counts as a repeat, since texts match by content.
  EXPECT_FALSE(messages.report(std::string("b")));

  EXPECT_EQ(messages.entries(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(messages.occurrences("b"), 3u);
  // The first report is not a repeat: 3 reports give 2.
  EXPECT_EQ(messages.repeatsOf("b"), 2u);
  EXPECT_EQ(messages.occurrences("a"), 1u);
  EXPECT_EQ(messages.repeatsOf("a"), 0u);

  messages.clear();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(messages.occurrences("b"), 0u);
  // Clearing drops the counts too, so the text is new again.
  EXPECT_TRUE(messages.report("b"));
}

}  // namespace
}  // namespace zalvern::game
