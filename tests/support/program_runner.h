#pragma once
// Runs the built new-zalvern program as a child process, for end-to-end tests
// of its exit codes and output. The program asks for the Vulkan validation
// layer; a run whose output holds a message of the layer fails the test.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zalvern::testing {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// The new-zalvern binary of the build under test: in ZALVERN_TEST_BINARY_DIR
// when it is set (ctest sets it), else in the build folder of the running
// test program (<build>/tests/tests_app), else in the working folder.
std::filesystem::path programPath();

// Runs the program with `args`; `environment` entries ("NAME=value") are added
// to the child's environment. HOME and XDG_DATA_HOME point into `home` so that
// the preference folder (engine.ini, the log) stays inside the test (the
// program's GPU device runs in debug mode, so Vulkan validation checks it).
// `launcher` words come before the program (such as `timeout`'s).
// Each line of the validation layer in the output is a test failure.
//
// The test run's programs share one X display (scripts/on-display.sh's),
// and the machine may be shared: a run that finds no display there ("No
// available video device") is run again once on an X server of its own,
// unless `environment` gave it a display of its own (a DISPLAY entry). The
// program never reaches the game without a display, so the repeat changes
// nothing the run checks; the test's output tells the display that was
// missing and the shared server's log.
ProgramRun runProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                      std::vector<std::string> const& environment = {},
                      std::vector<std::string> const& launcher = {});

class DisplayRepeat;

// The program started in the background, for tests that signal it while it
// runs. Its output goes to the same file as runProgram's. SIGINT and SIGTERM
// have their default handling in the child, whatever the test's are. A start
// that finds no display is made again as runProgram's run is.
class RunningProgram {
 public:
  RunningProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                 std::vector<std::string> const& environment = {});
  // Kills the program when it still runs.
  ~RunningProgram();
  RunningProgram(RunningProgram const&) = delete;
  RunningProgram& operator=(RunningProgram const&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether the program is still running (a start that found no display is
  // made again, as for the waits below).
  bool running() { return !ended(); }
  // Waits until the output holds `text`: false when the program ended or the
  // time ran out first. Its looks are paced as lookPacing says.
  bool waitForOutput(std::string_view text, std::chrono::seconds timeout);
  // Whether the output holds `text` now.
  bool said(std::string_view text) const;
  void signal(int number) const;
  // Waits for the end, at most `timeout`, then kills it (exit code -1).
  ProgramRun finish(std::chrono::seconds timeout);

 private:
  std::string output() const;
  void start();
  // Whether the program has ended; its wait status is then kept. A start
  // that found no display is made again: the program runs then.
  bool ended();

  std::vector<std::string> args_;
  std::filesystem::path home_;
  std::unique_ptr<DisplayRepeat> display_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path log_;
};

// The lines of a program's output that the Vulkan validation layer wrote:
// its errors and warnings.
std::vector<std::string> validationMessages(std::string const& output);

// Asks `seen` every 200 ms until it answers true; false when `timeout`
// passed first. The deadline is a ceiling, never what the verdict waits on.
// The environment can pace the looks otherwise (look_pacing.h).
bool waitUntil(std::function<bool()> const& seen, std::chrono::seconds timeout);

}  // namespace zalvern::testing
