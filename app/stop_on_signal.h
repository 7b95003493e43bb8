#pragma once
// While a StopOnSignal lives, SIGINT and SIGTERM end the program at once. It
// guards the start-up questions (the folder question and the folder dialog):
// they wait in calls of their own that read none of the window's events, so a
// signal, which otherwise arrives as a quit event, would wait unseen until the
// player answered. On a signal the line is logged, the processes the program
// started meanwhile (the question's own) are ended, and the program exits with
// `exitCode`, without unwinding. Elsewhere nothing changes: the handlers in
// place before are restored when it goes.

#include <memory>
#include <string>

namespace zalvern {

class StopOnSignal {
 public:
  StopOnSignal(std::string line, int exitCode);
  ~StopOnSignal();
  StopOnSignal(StopOnSignal const&) = delete;
  StopOnSignal& operator=(StopOnSignal const&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace zalvern
