#!/usr/bin/env bash
# Runs the shards of tests_app in parallel on one X server, as scripts/test.sh
# runs ctest under scripts/on-display.sh, round after round on two cores that
# two busy loops keep loaded, and counts the program runs that found no
# display ("SDL_Init: No available video device" in a failure's output, or
# made again on a display of their own) and the shards that failed. A
# developer's check of the test run's shared display under load, not a test:
# it takes minutes.
#
#   scripts/display-stress.sh [--rounds N] [--jobs N] [--shards N] [--filter GTEST_FILTER]
#                             [--churn N] [--build DIR] [--cores A,B]
#
# --rounds: how many times every shard runs (default 3); --jobs: shards run
# at once (default 6); --shards: the shards the cases are split into (default
# 32, as ctest's numbered tests_app entries); --filter: the cases (default:
# those of ctest's numbered tests_app entries); --build: the build folder
# (default build-test). A filter of the short runs (the bad input cases) with
# more shards than the default brings more programs' starts and ends at once.
# --cores: the two cores the run is pinned to and kept busy (default 0,1).
# --churn: small X clients (xkbcomp, which comes with Xvfb) that connect to
# the display and leave again and again beside the shards, as the window
# tests of the other test programs do in a whole ctest run (default 2; their
# own connections that fail are counted apart).
# The outputs of the shards that failed or lost their display stay in a
# folder that the summary names. Exits 1 when a program run found no display
# or a shard failed.
set -euo pipefail
cd "$(dirname "$0")/.."

# The numbered entries of tests_app leave out the suites that ctest runs as
# entries of their own (tests/CMakeLists.txt).
long_cases="WholeGameRunTest.*:*WholeGamePicturesTest.*:GameStageMenusTest.*:GameStageSettingsTest.*"
long_cases+=":KeyInputProgramTest.*:SharedSavesTest.*:ModesByKeysTest.*:ScreensByKeysTest.*"
rounds=3
jobs=6
filter="-$long_cases"
build=build-test
shards=32
churn=2
cores=0,1

# Inner: one round of every shard, on the display that on-display.sh gave.
if [ "${1:-}" = "--round" ]; then
  out=$2 jobs=$3 shards=$4 filter=$5 build=$6 churn=$7
  neighbours=()
  for neighbour in $(seq "$churn"); do
    # The keymap goes to a file of the round's: xkbcomp removes its output
    # file when it fails, and as root it would remove /dev/null.
    keymap="$out/keymap.$neighbour" said="$out/churn-said.$neighbour"
    while [ ! -e "$out/stop" ]; do
      xkbcomp -w 0 "$DISPLAY" -xkb "$keymap" >"$said" 2>&1 ||
        echo "exit $?: $(tr -s ' \n' ' ' <"$said")" >>"$out/churn-dropped"
    done &
    neighbours+=($!)
  done
  run_shard() {
    local index=$1
    local status=0
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$index GTEST_FILTER=$filter \
      "$build/tests/tests_app" >"$out/shard-$index.txt" 2>&1 || status=$?
    echo "$status" >"$out/shard-$index.status"
  }
  export -f run_shard
  export out shards filter build
  seq 0 $((shards - 1)) | xargs -P "$jobs" -I{} bash -c 'run_shard {}'
  : >"$out/stop"
  for pid in "${neighbours[@]}"; do wait "$pid" || true; done
  rm -f "$out"/keymap.* "$out"/churn-said.*
  exit 0
fi

while [ "$#" -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --shards) shards=$2; shift 2 ;;
    --churn) churn=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    *) echo "display-stress: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$build/tests/tests_app" ] || { echo "display-stress: no $build/tests/tests_app" >&2; exit 2; }
build=$(cd "$build" && pwd)

export ZALVERN_TEST_BINARY_DIR=$build
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIO_DRIVER=${SDL_AUDIO_DRIVER:-dummy}
export VK_ICD_FILENAMES=${VK_ICD_FILENAMES:-$(ls /usr/share/vulkan/icd.d/lvp_icd*.json 2>/dev/null | head -n 1)}

kept=$(mktemp -d -t zalvern-display-stress.XXXXXX)
busy=()
stop() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop EXIT
for core in ${cores//,/ }; do
  taskset -c "$core" bash -c 'while :; do :; done' &
  busy+=($!)
done

lost=0 repeated=0 failed=0 runs=0 churn_dropped=0
for round in $(seq "$rounds"); do
  out="$kept/round-$round"
  mkdir -p "$out"
  started=$SECONDS
  taskset -c "$cores" bash scripts/on-display.sh bash "$0" --round "$out" "$jobs" "$shards" "$filter" "$build" "$churn" \
    >"$out/on-display.txt" 2>&1 || true
  dropped=0
  if [ -f "$out/churn-dropped" ]; then
    dropped=$(grep -c "Cannot open display" "$out/churn-dropped" || true)
    echo "round $round: the neighbours' failures: $(sort "$out/churn-dropped" | uniq -c | sort -rn | head -n 3 | tr -s ' \n' ' ')"
  fi
  churn_dropped=$((churn_dropped + dropped))
  round_lost=0 round_repeated=0 round_failed=0
  for index in $(seq 0 $((shards - 1))); do
    runs=$((runs + 1))
    text="$out/shard-$index.txt"
    # A failing case may print its run's output more than once: each run's
    # line, with its time, counts once.
    n=$({ grep "SDL_Init: No available video device" "$text" || true; } | sort -u | wc -l)
    r=$(grep -c "runs again on a display of its own" "$text" || true)
    round_lost=$((round_lost + n + r))
    round_repeated=$((round_repeated + r))
    if [ "$(cat "$out/shard-$index.status" 2>/dev/null || echo missing)" != 0 ]; then
      round_failed=$((round_failed + 1))
      echo "round $round: shard $index failed: $(grep -m 3 '^\[  FAILED  \]' "$text" | tr '\n' ' ')"
    elif [ "$((n + r))" -eq 0 ]; then
      rm -f "$text"
    fi
  done
  echo "round $round: $round_lost program run(s) found no display ($round_repeated of them run again)," \
       "$round_failed of $shards shard(s) failed, $dropped neighbour connection(s) dropped ($((SECONDS - started)) s)"
  lost=$((lost + round_lost)) repeated=$((repeated + round_repeated)) failed=$((failed + round_failed))
done
echo "display-stress: $rounds round(s), $runs shard runs: $lost program run(s) found no display" \
     "($repeated of them run again on a display of their own), $failed shard run(s) failed," \
     "$churn_dropped neighbour connection(s) dropped; outputs in $kept"
[ "$lost" -eq 0 ] && [ "$failed" -eq 0 ]
