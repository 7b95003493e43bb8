// Runs arbitrary bytecode in all 32 contexts of the Tag machine: decoding and
// execution must never crash or hang, whatever the bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/scenario/random_stream.h"
#include "vm/tag_decoder.h"
#include "vm/tag_vm.h"

namespace {

using namespace zalvern;

// A host with a small variable table that answers every call, sometimes by
// freeing the calling context or asking for a retry.
class FuzzHost : public vm::TagHost {
 public:
  Result<int32_t> readVariable(int index) override {
    if (index < 0 || index >= static_cast<int>(variables.size())) return Failure{"variable"};
    return variables[static_cast<size_t>(index)];
  }
  bool writeVariable(int index, int32_t value) override {
    if (index < 0 || index >= static_cast<int>(variables.size())) return false;
    variables[static_cast<size_t>(index)] = value;
    return true;
  }
  Result<bool> hostCall(vm::TagHostCall const& call) override {
    ++calls;
    // The input picks the answer through the low three bits: a first argument of 5 with call id 4
    // gives 1, which frees the calling context while its own call is still under way.
    switch ((call.args[0] ^ call.callId) & 7) {
      case 0: return Failure{"host"};
      case 1:
        if (machine != nullptr) machine->freeContext(call.context);
        return false;
      case 2: return true;
      default: return false;
    }
  }
  int engineState() override { return calls % 13 == 0 ? 3 : 1; }
  uint32_t nowMs() override { return now; }

  std::array<int32_t, 32> variables{};
  // Set only after the machine is built, since the machine's constructor needs the host first.
  vm::TagVm* machine = nullptr;
  uint32_t calls = 0;
  uint32_t now = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::span<uint8_t const> const bytes(data, size);
  for (uint32_t p = 0; p < size; ++p) (void)vm::decodeTagInstruction(bytes, p);

  FuzzHost host;
  vm::TagVm machine(host);
  host.machine = &machine;
  game::RandomStream random;
  random.seed(size);
  machine.setRandom(&random);
  // Leaves before the code below divides by the size or reads the first byte.
  if (size == 0) return 0;

  for (int i = 0; i < vm::kTagContextCount; ++i) {
    // Takes three bytes a slot, wrapping round short inputs, and keeps each result below the size:
    // with 10 bytes, slot 4 and k 1 read data[3], as 13 % 10 is 3.
    auto const at = [&](size_t k) -> uint32_t { return data[(static_cast<size_t>(i) * 3 + k) % size] % size; };
    vm::TagContext* c = machine.allocateContext(static_cast<uint8_t>(i & 1), bytes, at(0), at(1), at(2));
    if (c == nullptr) break;
    c->hasLocals = (i % 3) != 0;
    c->locals = {static_cast<int16_t>(data[i % size] - 128), static_cast<int16_t>(-3 * i), 5};
  }
  // Only multiples of four name a slot: a first byte of 40 gives slot 8, while 41 gives -1.
  machine.setTransitionSlot(data[0] % 4 == 0 ? data[0] % 32 : -1);
  for (int pass = 0; pass < 4; ++pass) {
    // The clock moves only between passes, so every context in a pass sees the same time.
    host.now += 30000;
    for (int slot = 0; slot < vm::kTagContextCount; ++slot) {
      vm::TagContext* c = machine.context(slot);
      if (c == nullptr) continue;
      machine.postEvent(*c, 1 + (data[(slot + pass) % size] % 4));
      if (pass == 1) (void)machine.runBlock(*c, slot & 1, 20000);
      // A host call may have freed this context, so the slot is looked up again before the pointer
      // is used.
      if ((c = machine.context(slot)) == nullptr) continue;
      machine.serviceContext(*c);
      if ((c = machine.context(slot)) == nullptr) continue;
      (void)machine.run(*c, 20000);
    }
  }
  return 0;
}
