#!/usr/bin/env bash
# Runs the same integer loop in the Tag machine and in Lua 5.4 and prints the
# time of one turn of each side by side. The Tag loop is tag_machine_bench's
# MachineOnlyLoop: push 3, push 4, add, store into variable 5, then a jump out
# and one back (six instructions a turn). The Lua loop adds two locals and
# stores the sum into slot 5 of a table, as many turns as it takes a second.
# Usage: tests/bench/tag_vs_lua.sh BUILD_DIR   (a Release build with the benchmarks)
set -euo pipefail

build=${1:?usage: tag_vs_lua.sh BUILD_DIR}
bench="$build/tests/tag_machine_bench"
[ -x "$bench" ] || { echo "tag_vs_lua: $bench is missing (build the target tag_machine_bench)" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "tag_vs_lua: lua5.4 is missing (Debian's lua5.4)" >&2; exit 1; }

# The counter is a time per instruction, in seconds in the JSON output.
tag_s=$("$bench" --benchmark_filter='^MachineOnlyLoop$' --benchmark_min_time=1 --benchmark_format=json |
  sed -n 's/.*"ns\/instruction": \([0-9.e+-]*\).*/\1/p' | head -n1)

lua_ns=$(lua5.4 - <<'LUA'
local vars = {0, 0, 0, 0, 0, 0}
local a, b = 3, 4
local turns = 1000000
local spent = 0
while true do
  local start = os.clock()
  for _ = 1, turns do vars[5] = a + b end
  spent = os.clock() - start
  if spent >= 1 then break end
  turns = turns * 2
end
print(string.format("%.3f", spent * 1e9 / turns))
LUA
)

awk -v tag_s="$tag_s" -v lua="$lua_ns" 'BEGIN {
  tag = tag_s * 1e9
  printf "%-14s %14s %14s\n", "", "ns per turn", "ns per op"
  printf "%-14s %14.2f %14.2f\n", "Tag machine", tag * 6, tag
  printf "%-14s %14.2f %14s\n", "Lua 5.4", lua, "-"
  printf "Tag / Lua per turn: %.2fx\n", tag * 6 / lua
}'
