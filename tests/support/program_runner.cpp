#include "tests/support/program_runner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace zalvern::testing {

std::filesystem::path programPath() {
  char const* dir = std::getenv("ZALVERN_TEST_BINARY_DIR");
  return std::filesystem::path(dir != nullptr ? dir : ".") / "new-zalvern";
}

namespace {
std::string quoted(std::string const& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}
}  // namespace

ProgramRun runProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                      std::vector<std::string> const& environment, std::vector<std::string> const& launcher) {
  std::filesystem::path const log = home / "program-output.txt";
  // The GPU device in debug mode, so that Vulkan validation checks every run.
  std::string command = "env ASAN_OPTIONS=detect_leaks=0 ZALVERN_GPU_DEBUG=1 HOME=" + quoted(home.string()) +
                        " XDG_DATA_HOME=" + quoted((home / "data").string());
  for (auto const& entry : environment) command += " " + quoted(entry);
  for (auto const& word : launcher) command += " " + quoted(word);
  command += " " + quoted(programPath().string());
  for (auto const& arg : args) command += " " + quoted(arg);
  command += " >" + quoted(log.string()) + " 2>&1 </dev/null";

  ProgramRun run;
  int const status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

}  // namespace zalvern::testing
