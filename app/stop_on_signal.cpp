#include "app/stop_on_signal.h"

#ifdef _WIN32

namespace zalvern {
struct StopOnSignal::Watch {};
StopOnSignal::StopOnSignal(std::string /*line*/, int /*exitCode*/) {}
StopOnSignal::~StopOnSignal() = default;
}  // namespace zalvern

#else

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace zalvern {
namespace {

constexpr std::array<int, 2> kSignals = {SIGINT, SIGTERM};

// The pipe from the handler to the watching thread, and the process that owns
// them: a process forked meanwhile (the question's) inherits the handler and
// leaves its signals to the program, which ends it.
int gWriteEnd = -1;
pid_t gOwner = 0;

extern "C" void onStopSignal(int number) {
  if (getpid() != gOwner) return;
  int const saved = errno;
  unsigned char const byte = static_cast<unsigned char>(number);
  [[maybe_unused]] ssize_t const written = write(gWriteEnd, &byte, 1);
  errno = saved;
}

// Ends the program's child processes: the question's own process, and the
// folder dialog's, which would otherwise stay on the screen without it.
void endChildren() {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
    std::ifstream children(it->path() / "children");
    for (long pid = 0; children >> pid;) {
      if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
}

}  // namespace

struct StopOnSignal::Watch {
  std::array<int, 2> pipe{-1, -1};
  std::array<struct sigaction, kSignals.size()> previous{};
  std::thread thread;
};

StopOnSignal::StopOnSignal(std::string line, int exitCode) {
  auto watch = std::make_unique<Watch>();
  if (::pipe2(watch->pipe.data(), O_CLOEXEC) != 0) {
    spdlog::warn("Signals: no pipe ({}); a signal waits for the question's answer", std::strerror(errno));
    return;
  }
  gWriteEnd = watch->pipe[1];
  gOwner = getpid();
  int const readEnd = watch->pipe[0];
  watch->thread = std::thread([readEnd, line = std::move(line), exitCode] {
    unsigned char number = 0;
    for (;;) {
      ssize_t const got = read(readEnd, &number, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1 || number == 0) return;  // the guard is going
      endChildren();
      spdlog::info("{} ({})", line, number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "signal");
      spdlog::default_logger()->flush();
      std::fflush(stdout);
      std::_Exit(exitCode);
    }
  });
  struct sigaction action{};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &watch->previous[i]);
  watch_ = std::move(watch);
}

StopOnSignal::~StopOnSignal() {
  if (!watch_) return;
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &watch_->previous[i], nullptr);
  unsigned char const stop = 0;
  while (write(watch_->pipe[1], &stop, 1) < 0 && errno == EINTR) {
  }
  watch_->thread.join();
  close(watch_->pipe[0]);
  close(watch_->pipe[1]);
  gWriteEnd = -1;
}

}  // namespace zalvern

#endif
