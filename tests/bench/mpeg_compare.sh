#!/usr/bin/env bash
# Times our MPEG-1 video decoding against ffmpeg's (one thread) on the same
# clips, which ffmpeg encodes from its test sources. The two decoders run in
# turn, ffmpeg then ours, RUNS times per clip, and each pair gives a ratio
# (our seconds / ffmpeg's), so that a machine whose speed drifts still gives
# a fair figure; the medians and the spread are printed with the machine's
# load average before and after. The first clip is the yardstick: 640 x 480,
# I-, P- and B-pictures, 1,800 pictures.
#
# Seconds are CPU seconds of the decoding alone, without process start-up:
# ffmpeg's own -benchmark user time of its decoding loop (reading the file as
# it goes), and the CPU time of one pass of BM_DecodeClip (demultiplexing and
# decoding the file held in memory, audio off).
#
# Usage: mpeg_compare.sh BUILD_FOLDER [RUNS]   (a Release build; RUNS: 7)
set -euo pipefail
build=${1:?usage: mpeg_compare.sh BUILD_FOLDER [RUNS]}
runs=${2:-7}
bench="$build/tests/mpeg_decoder_bench"
[ -x "$bench" ] || { echo "no $bench" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

theirs() {
  ffmpeg -nostdin -threads 1 -benchmark -i "$1" -f null - 2>&1 | sed -nE 's/^bench: utime=([0-9.]+)s.*/\1/p'
}

ours() {
  ZALVERN_MPEG_BENCH_CLIP="$1" "$bench" --benchmark_filter='^BM_DecodeClip$' --benchmark_min_time=0.001 \
    --benchmark_format=csv 2>/dev/null | awk -F, '$1 ~ /BM_DecodeClip/ { printf "%.4f\n", $4 / 1e9 }'
}

# min, median and max of the numbers on standard input
spread() {
  sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f %.3f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors); $runs alternated runs per clip"
printf '%-44s %8s %21s %21s %23s\n' clip pictures 'ffmpeg s (min med max)' 'ours s (min med max)' 'ours/ffmpeg (min med max)'
for clip in "testsrc2:640x480:1800:-g 12 -bf 2 -q:v 3" "testsrc:640x480:300:-g 12 -bf 2 -q:v 3" \
            "testsrc2:352x240:300:-g 12 -bf 2 -q:v 3" "testsrc2:320x240:300:-g 1 -q:v 3"; do
  IFS=: read -r source size frames options <<<"$clip"
  file="$work/clip.mpg"
  # shellcheck disable=SC2086
  ffmpeg -v error -nostdin -y -f lavfi -i "$source=size=$size:rate=30" -frames:v "$frames" -c:v mpeg1video $options \
    -an -f mpeg "$file"
  : >"$work/theirs" >"$work/ours" >"$work/ratio"
  for ((run = 0; run < runs; run++)); do
    t=$(theirs "$file")
    o=$(ours "$file")
    echo "$t" >>"$work/theirs"
    echo "$o" >>"$work/ours"
    awk -v o="$o" -v t="$t" 'BEGIN { if (t > 0) printf "%.4f\n", o / t }' >>"$work/ratio"
  done
  printf '%-44s %8s %21s %21s %23s\n' "$source $size ${options// /}" "$frames" "$(spread <"$work/theirs")" \
    "$(spread <"$work/ours")" "$(spread <"$work/ratio")"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
