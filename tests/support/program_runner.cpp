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
std::string runnerQuoted(std::string const& text) {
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
  std::string command = "env ASAN_OPTIONS=detect_leaks=0 HOME=" + runnerQuoted(home.string()) + " XDG_DATA_HOME=" + runnerQuoted((home / "data").string());
  for (auto const& entry : environment) command += " " + runnerQuoted(entry);
  for (auto const& word : launcher) command += " " + runnerQuoted(word);
  command += " " + runnerQuoted(programPath().string());
  for (auto const& arg : args) command += " " + runnerQuoted(arg);
  command += " >" + runnerQuoted(log.string()) + " 2>&1 </dev/null";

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
