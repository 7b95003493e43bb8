#include "tests/support/program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zalvern::testing {

std::filesystem::path programPath() {
  if (char const* dir = std::getenv("ZALVERN_TEST_BINARY_DIR"); dir != nullptr && dir[0] != '\0') {
    return std::filesystem::path(dir) / "new-zalvern";
  }
  // Run by hand from anywhere: the program sits in the build folder that holds this test program.
  std::error_code error;
  std::filesystem::path const self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path const beside = self.parent_path().parent_path() / "new-zalvern";
    if (std::filesystem::exists(beside, error)) return beside;
  }
  return std::filesystem::path(".") / "new-zalvern";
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

// The shell command that runs the program with its output in `log`.
std::string commandLine(std::vector<std::string> const& args, std::filesystem::path const& home,
                        std::vector<std::string> const& environment, std::vector<std::string> const& launcher,
                        std::filesystem::path const& log) {
  std::string command = "env ASAN_OPTIONS=detect_leaks=0 HOME=" + runnerQuoted(home.string()) +
                        " XDG_DATA_HOME=" + runnerQuoted((home / "data").string());
  for (auto const& entry : environment) command += " " + runnerQuoted(entry);
  for (auto const& word : launcher) command += " " + runnerQuoted(word);
  command += " " + runnerQuoted(programPath().string());
  for (auto const& arg : args) command += " " + runnerQuoted(arg);
  command += " >" + runnerQuoted(log.string()) + " 2>&1 </dev/null";
  return command;
}

std::string fileText(std::filesystem::path const& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run that the Vulkan validation layer complained about fails the test.
void failOnValidationMessages(std::string const& output) {
  std::vector<std::string> const messages = validationMessages(output);
  if (messages.empty()) return;
  std::string shown;
  for (auto const& line : messages) shown += line + "\n";
  ADD_FAILURE() << "Vulkan validation messages in the output of new-zalvern:\n" << shown;
}

}  // namespace

std::vector<std::string> ownDisplay(std::string const& screen) {
  return {"bash", (std::filesystem::path(ZALVERN_SOURCE_DIR) / "scripts" / "on-display.sh").string(), "--screen",
          screen};
}

ProgramRun runProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                      std::vector<std::string> const& environment, std::vector<std::string> const& launcher) {
  std::filesystem::path const log = home / "program-output.txt";
  auto const once = [&](std::vector<std::string> const& words) {
    ProgramRun run;
    int const status = std::system(commandLine(args, home, environment, words, log).c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = fileText(log);
    return run;
  };
  ProgramRun run = once(launcher);
  bool const ownDisplayGiven =
      !launcher.empty() || std::any_of(environment.begin(), environment.end(),
                                       [](std::string const& entry) { return entry.starts_with("DISPLAY="); });
  if (!ownDisplayGiven && run.output.find("SDL_Init: No available video device") != std::string::npos) {
    std::cerr << "The test run's X display was not there; the program runs again on a display of its own.\n";
    run = once(ownDisplay());
  }
  failOnValidationMessages(run.output);
  return run;
}

RunningProgram::RunningProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                               std::vector<std::string> const& environment)
    : log_(home / "program-output.txt") {
  // "exec": the child's process is the program itself, so signals reach it.
  std::string const command = "exec " + commandLine(args, home, environment, {}, log_);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char const* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
}

RunningProgram::~RunningProgram() {
  if (pid_ <= 0 || ended()) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string RunningProgram::output() const { return fileText(log_); }

bool RunningProgram::ended() {
  if (pid_ <= 0 || status_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return false;
  status_ = status;
  return true;
}

bool RunningProgram::waitForOutput(std::string_view text, std::chrono::seconds timeout) {
  auto const end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (output().find(text) != std::string::npos) return true;
    if (ended()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void RunningProgram::signal(int number) const {
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

ProgramRun RunningProgram::finish(std::chrono::seconds timeout) {
  auto const end = std::chrono::steady_clock::now() + timeout;
  while (!ended() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!ended()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    status_ = -1;
  }
  ProgramRun run;
  run.exitCode = pid_ > 0 && *status_ >= 0 && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
  run.output = output();
  failOnValidationMessages(run.output);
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

bool waitUntil(std::function<bool()> const& seen, std::chrono::seconds timeout) {
  auto const end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (seen()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return seen();
}

}  // namespace zalvern::testing
