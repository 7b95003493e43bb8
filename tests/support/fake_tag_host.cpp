/*
 * Backs the host interface with a plain variable table, where an index outside it makes reads
 * return a failure and writes return false, and logs host calls for the test to inspect.
 */
#include "tests/support/fake_tag_host.h"

#include <string>

namespace zalvern::testing {

Result<int32_t> FakeTagHost::readVariable(int index) {
  if (index < 0 || static_cast<size_t>(index) >= variables.size())
    return Failure{"Scenario state: variable " + std::to_string(index) + " out of the table"};
  return variables[static_cast<size_t>(index)];
}

bool FakeTagHost::writeVariable(int index, int32_t value) {
  if (index < 0 || static_cast<size_t>(index) >= variables.size()) return false;
  variables[static_cast<size_t>(index)] = value;
  return true;
}

Result<bool> FakeTagHost::hostCall(vm::TagHostCall const& call) {
  // Recorded before answering, so calls that get a failure as their answer are listed too.
  calls.push_back(call);
  if (answer) return answer(call);
  return false;
}

}  // namespace zalvern::testing
