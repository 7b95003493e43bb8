#pragma once
// Runs the built new-zalvern program as a child process, for end-to-end tests
// of its exit codes and output.

#include <filesystem>
#include <string>
#include <vector>

namespace zalvern::testing {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// The new-zalvern binary of the build under test.
std::filesystem::path programPath();

// Runs the program with `args`; `environment` entries ("NAME=value") are added
// to the child's environment. HOME and XDG_DATA_HOME point into `home` so that
// the preference folder (engine.ini, the log) stays inside the test, and
// ZALVERN_GPU_DEBUG=1 creates the GPU device in debug mode (validation on).
// `launcher` words come before the program (such as a display server wrapper).
ProgramRun runProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                      std::vector<std::string> const& environment = {},
                      std::vector<std::string> const& launcher = {});

}  // namespace zalvern::testing
