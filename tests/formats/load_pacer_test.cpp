/*
 * Drives a load pacer by hand: a file's size divided by the bytes allowed per tick gives the ticks
 * that pass before its done callback runs. The fixture supplies sizes from a map and logs
 * callbacks in one event list, so order is checked as well as count. Starting a load cancels one
 * still running, and setMode comes before start where a test needs pacing. The mapping from file
 * extension to load kind is checked separately.
 */
#include "formats/load_pacer.h"

#include <gtest/gtest.h>

#include <map>

namespace zalvern::formats {
namespace {

struct PacerFixture : ::testing::Test {
  LoadPacer pacer;
  std::map<std::string, unsigned> sizes;
  std::vector<std::string> events;

  void SetUp() override {
    // A path not in the map has size 0, which the pacer takes as unknown and refuses. count()
    // guards the lookup because operator[] would add the path.
    pacer.fileSize = [this](std::string const& path) { return sizes.count(path) ? sizes[path] : 0u; };
  }
  bool start(std::string const& path) {
    // The callbacks hold their own copy of path, since they can run ticks after this call has
    // returned.
    return pacer.start(path, [this, path] { events.push_back("done " + path); },
                       [this, path] { events.push_back("cancel " + path); });
  }
};

TEST_F(PacerFixture, ModeZeroCompletesAtOnce) {
  sizes["A.3DT"] = 10;
  EXPECT_TRUE(start("A.3DT"));
  EXPECT_EQ(events, std::vector<std::string>{"done A.3DT"});
  EXPECT_EQ(pacer.kind(), 1);
  EXPECT_TRUE(pacer.pollFinished());
  EXPECT_FALSE(pacer.active());
  EXPECT_TRUE(pacer.pollFinished());
}

TEST_F(PacerFixture, PacedLoadCompletesAfterItsTicks) {
  sizes["T.adp"] = 0x30000;
  pacer.setMode(2);
  EXPECT_EQ(pacer.rate(), 0x10000);
  ASSERT_TRUE(start("T.adp"));
  EXPECT_TRUE(events.empty());
  pacer.tick();
  EXPECT_FALSE(pacer.pollFinished());
  pacer.tick();
  EXPECT_FALSE(pacer.pollFinished());
  EXPECT_TRUE(events.empty());
  pacer.tick();
  EXPECT_EQ(events, std::vector<std::string>{"done T.adp"});
  EXPECT_TRUE(pacer.pollFinished());
  EXPECT_EQ(pacer.ticks(), 3u);
  pacer.tick();
  EXPECT_EQ(pacer.ticks(), 3u);
}

TEST_F(PacerFixture, SizeAtTheRateTakesOneTickAndOneByteMoreTwo) {
  pacer.setMode(1);
  for (unsigned extra : {0u, 1u}) {
    // The division rounds up: 0x20000 bytes at 0x20000 per tick take one tick, 0x20001 take two.
    sizes["F"] = 0x20000 + extra;
    events.clear();
    ASSERT_TRUE(start("F"));
    pacer.tick();
    EXPECT_EQ(events.size(), extra == 0 ? 1u : 0u);
    pacer.tick();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(pacer.pollFinished());
  }
}

TEST_F(PacerFixture, NewLoadCancelsTheOldOne) {
  sizes["A"] = 0x50000;
  sizes["B"] = 1;
  pacer.setMode(1);
  ASSERT_TRUE(start("A"));
  pacer.tick();
  ASSERT_TRUE(start("B"));
  EXPECT_EQ(events, std::vector<std::string>{"cancel A"});
  pacer.tick();
  // A's 0x50000 bytes would have been done on this third tick, so it shows that the cancelled load
  // stays silent.
  pacer.tick();
  EXPECT_EQ(events, (std::vector<std::string>{"cancel A", "done B"}));
}

TEST_F(PacerFixture, UnknownSizeRunsNoCallbackAndCancelsThePrevious) {
  sizes["A"] = 0x50000;
  pacer.setMode(1);
  ASSERT_TRUE(start("A"));
  EXPECT_FALSE(start("missing"));
  EXPECT_EQ(events, std::vector<std::string>{"cancel A"});
  EXPECT_TRUE(pacer.pollFinished());
  pacer.tick();
  EXPECT_EQ(events.size(), 1u);
  // Without a fileSize function no size can be known, so start refuses and runs neither callback.
  LoadPacer bare;
  EXPECT_FALSE(bare.start("x", [] { FAIL(); }, [] { FAIL(); }));
}

TEST_F(PacerFixture, CancelAndModes) {
  sizes["A"] = 0x50000;
  pacer.setMode(2);
  // This mode leaves the rate as it was: 0x10000 from mode 2 here, just as mode 7 leaves 0x20000
  // on the fresh pacer below.
  pacer.setMode(3);
  EXPECT_EQ(pacer.rate(), 0x10000);
  bool activeWhileCancelling = false;
  ASSERT_TRUE(pacer.start("A", [] { FAIL(); }, [&] {
    activeWhileCancelling = pacer.active();
    events.push_back("cancel A");
  }));
  pacer.cancel();
  EXPECT_EQ(events, std::vector<std::string>{"cancel A"});
  EXPECT_TRUE(activeWhileCancelling) << "the load ends after its cancel callback";
  EXPECT_FALSE(pacer.active());
  EXPECT_EQ(pacer.count(), 0);
  EXPECT_EQ(pacer.kind(), -1);
  EXPECT_TRUE(pacer.pollFinished());
  LoadPacer fresh;
  fresh.setMode(7);
  EXPECT_EQ(fresh.rate(), 0x20000);
}

TEST(LoadKindTest, Extensions) {
  struct Case { char const* path; int kind; };
  // A dot counts only after the last slash or backslash, case is ignored, and the extension must
  // match whole, so 3DTX is not 3DT.
  Case const cases[] = {{"DECORS/A.B/C", 0}, {"TRACKS\\12.adp", 2}, {"x.3dt", 1}, {"x.3DTX", 0},
                        {"noext", 0}, {"a.b\\c", 0}, {"dir.ADP/", 0}, {"", 0}};
  for (auto const& c : cases) EXPECT_EQ(loadKindFromExtension(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace zalvern::formats
