#pragma once

namespace zalvern {

// The whole program: start-up, the interactive loop or a batch run, shutdown.
// Returns the process exit code.
int runProgram(int argc, char** argv);

}  // namespace zalvern
