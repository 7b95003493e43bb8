#include "tests/support/program_runner.h"

#include <gtest/gtest.h>

#include <array>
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
  std::string command = "env ASAN_OPTIONS=detect_leaks=0 HOME=" + quoted(home.string()) + " XDG_DATA_HOME=" + quoted((home / "data").string());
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
  std::vector<std::string> const messages = validationMessages(run.output);
  if (!messages.empty()) {
    std::string shown;
    for (auto const& line : messages) shown += line + "\n";
    ADD_FAILURE() << "Vulkan validation messages in the output of new-zalvern:\n" << shown;
  }
  return run;
}

std::vector<std::string> validationMessages(std::string const& output) {
  // The layer starts each message with its kind and names the rule it broke.
  static constexpr std::array<char const*, 4> kMarks{"Validation Error: ", "Validation Warning: ",
                                                     "Validation Performance Warning: ", "VUID-"};
  std::vector<std::string> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    for (char const* mark : kMarks) {
      if (line.find(mark) != std::string::npos) {
        lines.push_back(line);
        break;
      }
    }
  }
  return lines;
}

}  // namespace zalvern::testing
