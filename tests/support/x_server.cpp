/*
 * Runs Xvfb as a child process and learns its display number through a pipe. The constructor
 * blocks until the server has written a full line or closed the pipe, so ready() is settled once
 * it returns.
 */
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

namespace zalvern::testing {

XServer::XServer(std::string const& screen) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  // -displayfd: the server takes the first free number and writes it once it
  // listens.
  std::string const displayFd = std::to_string(fds[1]);
  char const* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(),
                        "-nolisten", "tcp", "-ac", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child needs only the write end, whose number it gets as text in displayFd.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t server = -1;
  if (posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) server = -1;
  server_ = server;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent's own write end is closed by now, so a server that exits early ends the loop
  // instead of blocking it.
  std::string number;
  char c = 0;
  while (server_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

XServer::~XServer() {
  // Waiting after the signal reaps the child.
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

std::filesystem::path onDisplayScript() {
  return std::filesystem::path(ZALVERN_SOURCE_DIR) / "scripts" / "on-display.sh";
}

}  // namespace zalvern::testing
