#!/usr/bin/env bash
# Encodes MPEG-1 clips from ffmpeg's test sources and prints, side by side, the
# pictures per second of ffmpeg's decoder (one thread) and of ours on the same
# streams, with the ratio. Usage: mpeg_compare.sh BUILD_FOLDER (a Release build
# gives the meaningful figures).
set -euo pipefail
build=${1:?usage: mpeg_compare.sh BUILD_FOLDER}
bench="$build/tests/mpeg_decoder_bench"
[ -x "$bench" ] || { echo "no $bench" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-28s %12s %12s %8s\n' clip ffmpeg ours ratio
for clip in "testsrc2:640x480:-g 12 -bf 2 -q:v 3" "testsrc:640x480:-g 12 -bf 2 -q:v 3" \
            "testsrc2:352x240:-g 12 -bf 2 -q:v 3" "testsrc2:320x240:-g 1 -q:v 3"; do
  IFS=: read -r source size options <<<"$clip"
  file="$work/clip.mpg"
  # shellcheck disable=SC2086
  ffmpeg -v error -nostdin -y -f lavfi -i "$source=size=$size:rate=30" -frames:v 300 -c:v mpeg1video $options \
    -an -f mpeg "$file"
  line=$(ffmpeg -nostdin -threads 1 -benchmark -i "$file" -f null - 2>&1 | grep -E '^bench: utime' || true)
  utime=$(sed -E 's/.*utime=([0-9.]+)s.*/\1/' <<<"$line")
  theirs=$(awk -v t="$utime" 'BEGIN { if (t > 0) printf "%.0f", 300 / t; else print 0 }')
  ours=$(ZALVERN_MPEG_BENCH_CLIP="$file" "$bench" --benchmark_filter=BM_DecodeClip --benchmark_format=csv 2>/dev/null |
         awk -F, '/BM_DecodeClip/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9.e+]+$/) v = $i } END { printf "%.0f", v }')
  ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-28s %12s %12s %8s\n' "$source $size ${options// /}" "$theirs" "$ours" "$ratio"
done
