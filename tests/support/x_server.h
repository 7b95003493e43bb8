#pragma once
// XServer: an X server of a test's own, Xvfb on a display number that it
// picks itself, for program runs that share no display with the rest of the
// test run. The server is only started and stopped here: no X headers.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zalvern::testing {

class XServer {
 public:
  // A screen of `screen` ("1366x768x24").
  explicit XServer(std::string const& screen = "1280x1024x24");
  // Stops the server.
  ~XServer();
  XServer(XServer const&) = delete;
  XServer& operator=(XServer const&) = delete;

  // Whether the server started and takes clients.
  bool ready() const { return !name_.empty(); }
  // The display's name (":7"); empty when the server did not start.
  std::string const& name() const { return name_; }
  // The environment entry that puts a program on this display.
  std::string environment() const { return "DISPLAY=" + name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

// scripts/on-display.sh of the source tree, which runs a command (ctest in
// scripts/test.sh) on an X server of its own.
std::filesystem::path onDisplayScript();

}  // namespace zalvern::testing
