#!/usr/bin/env bash
# The scene renderer's benchmark beside its like-for-like floor on lavapipe:
# z3de_renderer_bench (Z3deRenderer::upload and one finished frame of small
# triangles in 64 buckets at 1280 x 720, every second bucket alpha-blended)
# and the gpu-floor tool drawing the same triangles in as many draws with the
# renderer's 100-byte vertex and its 24-bit fragment depth, the cheapest sound
# way. The two run in turn (engine first in odd rounds, the floor first in even
# ones) at each lavapipe thread count; each run's figure is its mean frame time
# once warm, and the summary is the median of each side and of the per-round
# ratios. On a shared machine single runs move by 10 to 30 per cent: read the
# ratios, with the load average printed beside them.
#
# Usage: render_vs_floor.sh BUILD_FOLDER [ROUNDS]   (a Release build; 4 rounds)
# Environment: ZALVERN_GPU_FLOOR, the gpu-floor folder (default: the shared
# tools folder beside the checkout, ../shared/tools/gpu-floor); THREADS, the
# LP_NUM_THREADS values (default "2 8"); SIZES, the triangle counts (default
# "50000"; the benchmark also has 131072); MIN_TIME, the benchmark's seconds
# per run (default 6).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: render_vs_floor.sh BUILD_FOLDER [ROUNDS]}
rounds=${2:-4}
bench="$build/tests/z3de_renderer_bench"
floor_dir=${ZALVERN_GPU_FLOOR:-$root/../shared/tools/gpu-floor}
[ -x "$bench" ] || { echo "no $bench" >&2; exit 1; }
[ -x "$floor_dir/run.sh" ] || { echo "no gpu-floor in $floor_dir (set ZALVERN_GPU_FLOOR)" >&2; exit 1; }

# Both sides with the program's allocator thresholds, on lavapipe, offscreen.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432}
export VK_ICD_FILENAMES=${VK_ICD_FILENAMES:-$(ls /usr/share/vulkan/icd.d/lvp_icd*.json | head -n 1)}
export SDL_VIDEO_DRIVER=${SDL_VIDEO_DRIVER:-offscreen}

engine() {
  LP_NUM_THREADS=$1 "$bench" --benchmark_filter="^BM_UploadAndDraw/$2/" --benchmark_min_time="${MIN_TIME:-6}" \
    --benchmark_format=csv 2>/dev/null | awk -F, '/BM_UploadAndDraw/ { printf "%.1f", $3 }'
}
floor() {
  LP_NUM_THREADS=$1 "$floor_dir/run.sh" --vertex part --layout bench --n "$2" --leg 12 --draws 64 --half-blend \
    2>/dev/null | sed -n 's/^RESULT .*mean_ms=\([0-9.]*\).*/\1/p'
}
median() {
  sort -g | awk 'NF { v[++n] = $1 } END { if (n == 0) print "-"; else if (n % 2) print v[(n + 1) / 2]; else printf "%.2f\n", (v[n / 2] + v[n / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }'; }

floor 2 64 >/dev/null || true  # builds the tool once, outside the timed runs
summary=()
printf '%-8s %-10s %-6s %-6s %12s %12s %7s\n' threads triangles round load "engine ms" "floor ms" ratio
for threads in ${THREADS:-2 8}; do
  for n in ${SIZES:-50000}; do
    engines=() floors=() ratios=()
    for round in $(seq "$rounds"); do
      load=$(cut -d' ' -f1 /proc/loadavg)
      if [ $((round % 2)) -eq 1 ]; then
        e=$(engine "$threads" "$n"); f=$(floor "$threads" "$n")
      else
        f=$(floor "$threads" "$n"); e=$(engine "$threads" "$n")
      fi
      r=$(ratio "${e:-0}" "${f:-0}")
      printf '%-8s %-10s %-6s %-6s %12s %12s %7s\n' "$threads" "$n" "$round" "$load" "${e:--}" "${f:--}" "$r"
      [ -n "$e" ] && engines+=("$e")
      [ -n "$f" ] && floors+=("$f")
      [ "$r" != "-" ] && ratios+=("$r")
    done
    summary+=("$(printf '%-8s %-10s %12s %12s %7s' "$threads" "$n" \
      "$(printf '%s\n' ${engines[@]+"${engines[@]}"} | median)" "$(printf '%s\n' ${floors[@]+"${floors[@]}"} | median)" \
      "$(printf '%s\n' ${ratios[@]+"${ratios[@]}"} | median)")")
  done
done
echo
echo "medians (the ratio is the median of the per-round ratios); load now: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-10s %12s %12s %7s\n' threads triangles "engine ms" "floor ms" ratio
printf '%s\n' "${summary[@]}"
