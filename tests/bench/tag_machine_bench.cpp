// Nanoseconds per Tag instruction: the machine alone, variables through the
// world, host calls, and one context that spends its whole budget. A counting
// allocator shows that the steps of a run allocate nothing (the one allocation
// per run is the message of the budget error that ends it).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "formats/scenario_state.h"
#include "game/scenario/world.h"
#include "tests/bench/allocation_counter.h"
#include "tests/support/start_writer.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_vm.h"

using zalvern::bench::allocations;

namespace {

using namespace zalvern;

formats::ScenarioState benchState() {
  testing::ScenarioImageLayout spec = testing::smallScenario();
  spec.variables.assign(64, 0);
  return formats::parseScenarioState(testing::writeScenarioImage(spec)).value();
}

// A loop body, then a jump to a trampoline that jumps back. Offsets with bit
// 0x4000 set read as local references, so a direct jump goes forward by less
// than 0x4000 or backward by more: the trampoline lies 16383 bytes after the
// top, which makes the way back -16386.
std::vector<uint8_t> loopProgram(void (*body)(testing::TagAssembler&)) {
  testing::TagAssembler a;
  a.op(0x02).label("top");
  body(a);
  a.op(0x04).j("trampoline");
  while (a.here() < 1 + 16383) a.op(0x02);
  a.label("trampoline").op(0x04).j("top");
  return a.build();
}

void runLoop(benchmark::State& state, vm::TagHost& host, std::vector<uint8_t> const& code, uint32_t budget) {
  vm::TagVm machine(host);
  vm::TagContext* c = machine.allocateContext(0, code, 1, 0, 0);
  machine.postEvent(*c, vm::kTagEventStart);
  machine.serviceContext(*c);
  uint64_t executed = 0;
  uint64_t const before = allocations.load();
  for (auto _ : state) {
    auto result = machine.run(*c, budget);  // ends with the budget error
    if (result.ok() || result.error() != "Tags: too many instructions without the script ending") {
      state.SkipWithError(result.ok() ? "the loop ended" : result.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
    executed += budget;
  }
  uint64_t const after = allocations.load();
  state.counters["ns/instruction"] = benchmark::Counter(
      static_cast<double>(executed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations/run"] =
      static_cast<double>(after - before) / static_cast<double>(state.iterations());
  state.counters["instructions/run"] = budget;
}

// Variables in a plain array: the machine without the world.
class ArrayHost : public vm::TagHost {
 public:
  Result<int32_t> readVariable(int index) override {
    if (index < 0 || index >= 64) return Failure{"variable"};
    return variables[static_cast<size_t>(index)];
  }
  bool writeVariable(int index, int32_t value) override {
    if (index < 0 || index >= 64) return false;
    variables[static_cast<size_t>(index)] = value;
    return true;
  }
  std::array<int32_t, 64> variables{};
};

void MachineOnlyLoop(benchmark::State& state) {
  ArrayHost host;
  auto const code = loopProgram([](testing::TagAssembler& a) {
    a.op(0x07).b(3).op(0x07).b(4).op(0x1F).op(0x12).v(5);  // push, push, add, store
  });
  runLoop(state, host, code, 10000);
}
BENCHMARK(MachineOnlyLoop);

void WorldVariableLoop(benchmark::State& state) {
  game::World world(benchState());
  auto const code = loopProgram([](testing::TagAssembler& a) {
    a.op(0x0A).v(3).op(0x07).b(1).op(0x1F).op(0x12).v(3);  // var3 = var3 + 1
    a.op(0x07).b(2).op(0x13).v(4);                       // var4 += 2
  });
  runLoop(state, world, code, 10000);
}
BENCHMARK(WorldVariableLoop);

void HostCallLoop(benchmark::State& state) {
  game::World world(benchState());
  auto const code = loopProgram([](testing::TagAssembler& a) {
    // zone on and off, address on and off, radar on and off
    a.op(0x40).v(2).op(0x41).v(2).op(0x57).v(1).op(0x58).v(1).op(0x92).op(0x93);
  });
  runLoop(state, world, code, 10000);
}
BENCHMARK(HostCallLoop);

void WholeBudget(benchmark::State& state) {
  ArrayHost host;
  auto const code = loopProgram([](testing::TagAssembler& a) { a.op(0x07).b(1).op(0x0B); });
  runLoop(state, host, code, vm::kTagRunBudget);
}
BENCHMARK(WholeBudget)->Unit(benchmark::kMillisecond);

}  // namespace
