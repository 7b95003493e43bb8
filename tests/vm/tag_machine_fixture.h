#pragma once
// A Tag machine over a fake host, with helpers that start hand-assembled scripts.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tests/support/fake_tag_host.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_vm.h"

namespace zalvern::vm {

class TagMachineTest : public ::testing::Test {
 protected:
  // A script whose first byte is a no-op, so that its code starts at entry 1.
  static testing::TagAssembler program() {
    testing::TagAssembler a;
    a.op(0x02);
    return a;
  }

  TagContext* load(testing::TagAssembler const& a, uint32_t entry1 = 1, uint32_t entry2 = 0,
                   uint32_t entry3 = 0, uint8_t owner = 0) {
    scripts.push_back(a.build());
    return vm.allocateContext(owner, scripts.back(), entry1, entry2, entry3);
  }

  // Loads, starts (event 1) and runs a script once.
  Result<TagRunResult> start(testing::TagAssembler const& a) {
    context = load(a);
    EXPECT_NE(context, nullptr);
    vm.postEvent(*context, kTagEventStart);
    vm.serviceContext(*context);
    return vm.run(*context);
  }

  int32_t top() const { return context->top == 0 ? INT32_MIN : context->stack[context->top - 1]; }

  testing::FakeTagHost host;
  TagVm vm{host};
  std::deque<std::vector<uint8_t>> scripts;
  TagContext* context = nullptr;
};

}  // namespace zalvern::vm
