#pragma once
// A TagHost for tests: a small variable table, a record of every host call and
// of every notification, and a settable answer per call.

#include <functional>
#include <vector>

#include "vm/tag_context.h"
#include "vm/tag_host.h"

namespace zalvern::testing {

class FakeTagHost : public vm::TagHost {
 public:
  explicit FakeTagHost(size_t variableCount = 64) : variables(variableCount, 0) {}

  Result<int32_t> readVariable(int index) override;
  bool writeVariable(int index, int32_t value) override;
  Result<bool> hostCall(vm::TagHostCall const& call) override;
  void flaggedBlockEnded(uint8_t ownerKind, uint8_t opcode, std::array<vm::TagOperand, 4> const&) override {
    flaggedBlocks.push_back({ownerKind, opcode});
  }
  void blockEnded(vm::TagContext&) override { ++blockEndedCount; }
  void contextFinished(vm::TagContext& context) override { finishedSlots.push_back(context.slot); }
  int engineState() override { return state; }
  uint32_t nowMs() override { return now; }
  void waitTimedOut(int32_t exitActivation, int32_t previousArea, vm::TagContextRef gate, int flag) override {
    timeouts.push_back({exitActivation, previousArea, gate.empty() ? -1 : gate.slot, flag});
  }

  std::vector<int32_t> variables;
  std::vector<vm::TagHostCall> calls;
  // Answers a host call; empty answers false.
  std::function<Result<bool>(vm::TagHostCall const&)> answer;
  std::vector<std::pair<int, int>> flaggedBlocks;
  int blockEndedCount = 0;
  std::vector<int> finishedSlots;
  std::vector<std::array<int32_t, 4>> timeouts;
  int state = 1;
  uint32_t now = 0;
};

}  // namespace zalvern::testing
