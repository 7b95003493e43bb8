// scripts/on-display.sh, the X server that the test run's programs share.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_display.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;

// An environment variable of the test set for as long as it lives.
class ScopedSetting {
 public:
  ScopedSetting(char const* name, std::string const& value) : name_(name) {
    if (char const* set = std::getenv(name)) before_ = set;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedSetting() {
    if (before_) ::setenv(name_, before_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedSetting(ScopedSetting const&) = delete;
  ScopedSetting& operator=(ScopedSetting const&) = delete;

 private:
  char const* name_;
  std::optional<std::string> before_;
};

// The server keeps what its clients left when the last of them leaves: a
// server that resets then drops the clients that are connecting at that
// moment, which the test run's programs, coming and going all the time, are.
TEST(OnDisplayScriptTest, TheServerKeepsItsStateWhenItsLastClientLeaves) {
  testing::TempFolder folder;
  fs::path const said = folder.path() / "display";
  // The command, no client itself, tells its display and cookie, then keeps
  // the server until the test closes the command's standard input.
  std::string const command = "bash '" + testing::onDisplayScript().string() +
                              "' sh -c 'echo \"$DISPLAY\" >\"$0.part\"; echo \"$XAUTHORITY\" >>\"$0.part\"; "
                              "mv \"$0.part\" \"$0\"; cat >/dev/null' '" +
                              said.string() + "'";
  struct Script {
    ~Script() {
      if (input == nullptr) return;
      int const status = ::pclose(input);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::FILE* input;
  } const script{::popen(command.c_str(), "w")};
  ASSERT_NE(script.input, nullptr) << command;

  ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(said); }, std::chrono::seconds(60)));
  std::ifstream in(said);
  std::string display;
  std::string cookie;
  std::getline(in, display);
  std::getline(in, cookie);
  ScopedSetting const authority("XAUTHORITY", cookie);
  ASSERT_TRUE(testing::markRootWindow(display, "ZALVERN_TEST_MARK", "kept")) << display;
  // The test's client was the server's only one, and has left.
  EXPECT_EQ(testing::rootWindowMark(display, "ZALVERN_TEST_MARK"), std::optional<std::string>("kept")) << display;
}

// A command that fails keeps its exit status, and the server's log, named to
// the command, follows its output.
TEST(OnDisplayScriptTest, AFailingCommandIsFollowedByTheServersLog) {
  testing::TempFolder folder;
  fs::path const errors = folder.path() / "errors";
  std::string const command = "bash '" + testing::onDisplayScript().string() +
                              "' sh -c 'test -f \"$ZALVERN_DISPLAY_LOG\" && exit 3; exit 4' 2>'" + errors.string() +
                              "'";
  int const status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  std::vector<uint8_t> const bytes = testing::readFile(errors);
  std::string const said(bytes.begin(), bytes.end());
  EXPECT_NE(said.find("on-display: the command failed (3); the log of the X server on :"), std::string::npos) << said;
  EXPECT_NE(said.find("on-display: (end of the server's log)"), std::string::npos) << said;
}

}  // namespace
}  // namespace zalvern
