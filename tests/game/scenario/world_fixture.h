/*
 * Sets up a World with a script VM over it and lets a test issue host calls without running a
 * script. call packs an opcode and its arguments and hands them to World::hostCall. object fills
 * the header table that the World reads through a hook, and applied collects the ids of the
 * objects the World applies.
 */
#pragma once
// A World over a small scenario state with empty object lists.

#include <gtest/gtest.h>

#include <map>

#include "formats/scenario_state.h"
#include "game/scenario/world.h"
#include "tests/support/start_writer.h"
#include "vm/tag_vm.h"

namespace zalvern::game {

inline formats::ScenarioState worldState() {
  testing::ScenarioImageLayout spec = testing::smallScenario();
  // Forty variables, so ids 0 to 39 exist and ids such as 400 or 999 are out of range.
  spec.variables.assign(40, 0);
  auto const image = testing::writeScenarioImage(spec);
  auto parsed = formats::parseScenarioState(image);
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.value();
}

class WorldTest : public ::testing::Test {
 protected:
  WorldTest() {
    for (int n = 0; n < ObjectLists::kListCount; ++n) world.objects().clear(n);
    world.objects().resetList(0, 18);
    world.objects().resetList(1, 256);
    world.objects().resetList(2, 9);
    world.objects().resetList(3, 16);
    // An id without an entry in headers gives null, which the World reports as a missing object.
    world.objects().objectHeader = [this](int id) -> ObjectLists::Header const* {
      auto const found = headers.find(id);
      return found == headers.end() ? nullptr : &found->second;
    };
    world.objects().applyObject = [this](ObjectLists::Header const& h) { applied.push_back(h.values[0]); };
  }

  // An object whose header carries its id in the first value.
  void object(int id, int16_t type, int16_t flags = 0) { headers[id].values = {static_cast<int16_t>(id), type, flags}; }

  void fill(int list, std::vector<int> const& ids) {
    // pushFront would turn the order round, so the ids are pushed from the last to the first: {1,
    // 2, 3} pushes 3, 2, 1 and reads as 1, 2, 3. Objects already in the list end up behind them.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) ASSERT_TRUE(world.objects().pushFront(list, *it));
  }
  std::vector<int> contents(int list) const {
    std::vector<int> out;
    for (int i = 0; i < world.objects().count(list); ++i) out.push_back(world.objects().at(list, i));
    return out;
  }

  Result<bool> call(vm::TagOpcode opcode, std::vector<int32_t> args, vm::TagContext* ctx = nullptr) {
    vm::TagHostCall c;
    c.callId = vm::tagCallId(opcode);
    c.context = ctx != nullptr ? ctx : context;
    c.machine = &vm;
    c.argCount = static_cast<uint8_t>(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.args[i] = args[i];
    return world.hostCall(c);
  }

  // The order of these members matters: vm is built on world, and context is allocated from vm
  // with script, so all three must be initialised before context.
  World world{worldState()};
  vm::TagVm vm{world};
  std::vector<uint8_t> script{0x02, 0x03};
  vm::TagContext* context = vm.allocateContext(1, script, 1, 0, 0);
  std::map<int, ObjectLists::Header> headers;
  std::vector<int> applied;
};

}  // namespace zalvern::game
