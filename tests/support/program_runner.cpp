/*
 * Runs the program under test as a child process, collects its output and fails the test on Vulkan
 * validation messages. runProgram waits for the end, while RunningProgram lets a test poll, signal
 * and finish a live child. Both use the same shell command and the same log in the home folder, so
 * runs that overlap need separate homes. When a run ends for lack of a display, DisplayRepeat can
 * have it started once more, and the log then holds the output of the second start alone.
 */
#include "tests/support/program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/look_pacing.h"
#include "tests/support/x_server.h"

// Passed to posix_spawn, so that the child inherits the test's own environment.
extern char** environ;

namespace zalvern::testing {

// A non-empty ZALVERN_TEST_BINARY_DIR wins without a check that the program is there. Next comes
// the folder above this test program's own, and last the current folder.
std::filesystem::path programPath() {
  if (char const* dir = std::getenv("ZALVERN_TEST_BINARY_DIR"); dir != nullptr && dir[0] != '\0') {
    return std::filesystem::path(dir) / "new-zalvern";
  }
  // Run by hand from anywhere: the program sits in the build folder that holds this test program.
  std::error_code error;
  std::filesystem::path const self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // A test program at build/tests/run looks for build/new-zalvern.
    std::filesystem::path const beside = self.parent_path().parent_path() / "new-zalvern";
    if (std::filesystem::exists(beside, error)) return beside;
  }
  return std::filesystem::path(".") / "new-zalvern";
}

namespace {
// Within single quotes the shell leaves all but the quote itself alone, so a quote closes the
// string, is added escaped and opens it again: it's becomes 'it'\''s'.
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
  // `env` applies assignments in order, so the caller's entries can replace HOME and the others
  // above. An entry needs its "=", or env would take it for the command to run.
  for (auto const& entry : environment) command += " " + runnerQuoted(entry);
  // The launcher stands between the assignments and the program: it gets the environment too and
  // receives the program's path as an argument.
  for (auto const& word : launcher) command += " " + runnerQuoted(word);
  command += " " + runnerQuoted(programPath().string());
  for (auto const& arg : args) command += " " + runnerQuoted(arg);
  // The order counts: standard error is joined after standard output already points to the log, so
  // both end up there.
  command += " >" + runnerQuoted(log.string()) + " 2>&1 </dev/null";
  return command;
}

// A file that can't be opened yields an empty string, so a log that doesn't exist yet reads as no
// output.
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
  // Not fatal: the caller goes on and still returns its result.
  ADD_FAILURE() << "Vulkan validation messages in the output of new-zalvern:\n" << shown;
}

}  // namespace

// Whether a run found no X display, and the one place where it is run again
// on an X server of its own (see runProgram).
class DisplayRepeat {
 public:
  explicit DisplayRepeat(std::vector<std::string> environment) : environment_(std::move(environment)) {
    // A display chosen by the caller is kept: such a run is not repeated.
    given_ = std::any_of(environment_.begin(), environment_.end(),
                         [](std::string const& entry) { return entry.starts_with("DISPLAY="); });
  }

  // The environment of the run's next start.
  std::vector<std::string> const& environment() const { return environment_; }

  // Whether the run that printed `output` lost the shared display and is to
  // be started again with environment(), which then names a display of its
  // own: once a run at most.
  bool again(std::string const& output) {
    // own_ is set from the first attempt on, even if that server failed to start, and this limits
    // a run to one repeat.
    if (given_ || own_ || output.find("SDL_Init: No available video device") == std::string::npos) return false;
    std::cerr << "The program found no X display at DISPLAY=" << setting("DISPLAY")
              << " (XAUTHORITY=" << setting("XAUTHORITY") << ").\n";
    showSharedServerLog();
    // Held by this object, so the server stays for the whole repeated run and not just for this
    // call.
    own_ = std::make_unique<XServer>();
    if (!own_->ready()) {
      std::cerr << "No X server of the run's own could be started: the run stands as it ended.\n";
      return false;
    }
    std::cerr << "The program runs again on a display of its own (" << own_->name() << ").\n";
    // Added at the end, where it overrides earlier settings of the same name.
    environment_.push_back(own_->environment());
    return true;
  }

 private:
  // The value that the run's environment gives `name`, else the test's.
  std::string setting(std::string const& name) const {
    std::string const prefix = name + "=";
    // Searched from the back because the last assignment is the one that env leaves in force.
    for (auto it = environment_.rbegin(); it != environment_.rend(); ++it) {
      if (it->starts_with(prefix)) return it->substr(prefix.size());
    }
    char const* value = std::getenv(name.c_str());
    return value != nullptr ? value : "(not set)";
  }

  // scripts/on-display.sh names its server's log in ZALVERN_DISPLAY_LOG.
  static void showSharedServerLog() {
    char const* log = std::getenv("ZALVERN_DISPLAY_LOG");
    if (log == nullptr || log[0] == '\0') return;
    std::cerr << "The log of the test run's X server (" << log << "):\n" << fileText(log) << "(end of the log)\n";
  }

  std::vector<std::string> environment_;
  bool given_ = false;
  std::unique_ptr<XServer> own_;
};

ProgramRun runProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                      std::vector<std::string> const& environment, std::vector<std::string> const& launcher) {
  std::filesystem::path const log = home / "program-output.txt";
  DisplayRepeat display(environment);
  ProgramRun run;
  // At most two rounds, since again() agrees only once. Exit code and output are those of the last
  // round.
  do {
    int const status = std::system(commandLine(args, home, display.environment(), launcher, log).c_str());
    // Anything but a normal exit is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = fileText(log);
  } while (display.again(run.output));
  failOnValidationMessages(run.output);
  return run;
}

RunningProgram::RunningProgram(std::vector<std::string> const& args, std::filesystem::path const& home,
                               std::vector<std::string> const& environment)
    : args_(args), home_(home), display_(std::make_unique<DisplayRepeat>(environment)),
      log_(home / "program-output.txt") {
  start();
}

void RunningProgram::start() {
  // "exec": the child's process is the program itself, so signals reach it.
  std::string const command = "exec " + commandLine(args_, home_, display_->environment(), {}, log_);
  // Ignored and blocked signals are inherited through a program start. SIGINT and SIGTERM get
  // their default action back and the mask is emptied, so that signal() reaches the child whatever
  // the test process has set.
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
  // Without these flags the two settings above would have no effect.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char const* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  // -1 marks that no child exists. The other methods test for pid_ > 0 before they use it, because
  // kill() takes 0 and negative numbers as groups of processes.
  if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
}

RunningProgram::~RunningProgram() {
  // Not ended(): a program that ends now is not started again.
  if (pid_ <= 0 || status_ || ::waitpid(pid_, nullptr, WNOHANG) != 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string RunningProgram::output() const { return fileText(log_); }

// More than a query: it reaps an ended child and may start the program again, in which case it
// returns false and pid_ names the new process. Once status_ is set the child is gone, and its
// number must not be waited for or signalled again.
bool RunningProgram::ended() {
  if (pid_ <= 0 || status_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return false;
  if (display_->again(output())) {
    start();
    // A failed second start counts as ended, with status_ left empty.
    return pid_ <= 0;
  }
  status_ = status;
  return true;
}

bool RunningProgram::waitForOutput(std::string_view text, std::chrono::seconds timeout) {
  return lookUntil(std::chrono::milliseconds(100), timeout, [&]() -> std::optional<bool> {
    // The text is looked for before the end, so a program that has printed it and already stopped
    // still counts as a success. An empty result keeps the wait going, also across a second start.
    if (said(text)) return true;
    if (ended()) return false;
    return std::nullopt;
  });
}

bool RunningProgram::said(std::string_view text) const { return output().find(text) != std::string::npos; }

void RunningProgram::signal(int number) const {
  // After the child is reaped its number may belong to another process, so nothing is sent then.
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

ProgramRun RunningProgram::finish(std::chrono::seconds timeout) {
  auto const end = std::chrono::steady_clock::now() + timeout;
  while (!ended() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Asked once more because the loop may have stopped on time alone; a child still running is
  // killed and reaped.
  if (!ended()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // A negative status records the kill, and the exit code below becomes -1.
    status_ = -1;
  }
  ProgramRun run;
  // pid_ is tested first since status_ is empty when no child could be started; with a child, the
  // steps above have set it.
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
        // One message line can hold several marks, such as an error kind and a rule name, but is
        // listed once.
        break;
      }
    }
  }
  return lines;
}

bool waitUntil(std::function<bool()> const& seen, std::chrono::seconds timeout) {
  // A false from `seen` becomes an empty result, which means look again; a returned false would
  // end the wait.
  return lookUntil(std::chrono::milliseconds(200), timeout,
                   [&]() -> std::optional<bool> { return seen() ? std::optional<bool>(true) : std::nullopt; });
}

}  // namespace zalvern::testing
