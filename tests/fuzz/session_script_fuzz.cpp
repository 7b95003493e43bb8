// Runs random game scripts through a whole game session where the game's
// data runs them (session_script_run.h): the input is a place and a short
// script of host calls whose ids are the synthetic game's own. A finding of
// the run's checks stops the process, so that libFuzzer keeps the input; the
// sanitizers report memory faults themselves. An input is replayed with
// `session_script_fuzz FILE`, and ZALVERN_FUZZ_PRINT_CASE=1 names its case;
// tests/fuzz/session_script_seeds.cpp keeps the inputs that found faults,
// and the faults not mended yet, which ZALVERN_FUZZ_SKIP_OPEN=1 leaves unrun.
#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "tests/fuzz/session_script_run.h"
#include "tests/fuzz/session_script_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // No sound device, and no log line for each area a run loads: the run
  // collects the game's error lines itself.
  setenv("SDL_AUDIO_DRIVER", "dummy", 0);
  spdlog::set_level(spdlog::level::off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using namespace zalvern::testing::session_script;
  Case const c = decode(std::span<uint8_t const>(data, size));
  // Set when an input is replayed, so that a sanitizer's report can be told
  // to its case.
  static bool const printCase = std::getenv("ZALVERN_FUZZ_PRINT_CASE") != nullptr;
  if (printCase) std::fprintf(stderr, "case: %s\n", describe(c).c_str());
  // The tests' bounded run stops only at a fault not known yet: a case that
  // comes to one known is left unrun, and out of the corpus.
  static bool const skipOpen = std::getenv("ZALVERN_FUZZ_SKIP_OPEN") != nullptr;
  if (skipOpen && comesToOpenFault(c) != nullptr) return -1;
  RunReport const report = runCase(c);
  if (!report.findings.empty()) {
    std::fprintf(stderr, "session-script: FINDING\n%s", reportText(c, report).c_str());
    std::fflush(stderr);
    std::abort();
  }
  return 0;
}
