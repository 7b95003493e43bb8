// The seeds of the session-script fuzz target, replayed through a whole
// session: each comes to its place, its script runs there, and nothing is
// found. The inputs that found faults are kept among them, so that each
// fault, once mended, stays mended in every build; those whose fault is not
// mended yet run only with ZALVERN_OPEN_SEEDS=1 (for the change that mends
// one).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/fuzz/session_script_run.h"
#include "tests/fuzz/session_script_seeds.h"

namespace zalvern::testing::session_script {

void PrintTo(SeedCase const& seed, std::ostream* out) { *out << describe(seed.c); }

namespace {

class SessionScriptSeedsTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SessionScriptSeedsTest, ComesToItsPlaceAndFindsNothing) {
  SeedCase const& seed = GetParam();
  if (!seed.open.empty() && std::getenv("ZALVERN_OPEN_SEEDS") == nullptr) {
    GTEST_SKIP() << "not mended yet: " << seed.open;
  }
  std::string error;
  std::vector<uint8_t> const input = encode(seed.c, &error);
  ASSERT_FALSE(input.empty()) << error;
  Case const c = decode(input);
  ASSERT_EQ(describe(c), describe(seed.c)) << "the input decodes to its case";
  RunReport const report = runCase(c);
  EXPECT_TRUE(report.reached) << describe(c);
  if (seed.marks) {
    ASSERT_EQ(report.variables.size(), static_cast<std::size_t>(kReportedVariables));
    EXPECT_EQ(report.variables[kMarkVariable], kMark) << "the script ran: " << describe(c);
  }
  EXPECT_TRUE(report.findings.empty()) << reportText(c, report);
}

// The tests' bounded run leaves unrun the cases of faults not mended yet:
// the open seeds come to one of them, and no other seed does, so that the
// run still reaches every place and every mended fault.
TEST(SessionScriptOpenFaultsTest, OnlyTheOpenSeedsComeToAnOpenFault) {
  for (SeedCase const& seed : seedCases()) {
    OpenFault const* fault = comesToOpenFault(seed.c);
    EXPECT_EQ(fault != nullptr, !seed.open.empty()) << seed.name << ": " << describe(seed.c);
  }
}

std::string seedName(::testing::TestParamInfo<SeedCase> const& info) {
  std::string name;
  for (char ch : info.param.name) name += ch == '-' ? '_' : ch;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SessionScriptSeedsTest, ::testing::ValuesIn(seedCases()), seedName);

}  // namespace
}  // namespace zalvern::testing::session_script
