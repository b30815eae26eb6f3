#!/usr/bin/env bash
# The cost of detail finer than a pixel, and what it looks like: `terrain-host play` over the same
# fractal relief (bench/fractal_terrain.h) at 1025^2 and 8193^2 cells of its 20 km square, a flight
# of FRAMES 1920 x 1080 frames circling its middle about 10 km away, play's defaults (4 samples where
# pixels differ, smooth shading, shadows).
#  - cost: (time for all frames - time for the first alone) / (frames - 1) on each grid, the PNG files
#    written, the fastest of RUNS runs that alternate between the grids; the figure is 8193^2 / 1025^2
#    by the CPU time of all threads (steadier on a shared machine), and by the wall time beside it.
#  - look: the mean absolute difference of the two grids' frames, in 8-bit levels of all channels,
#    averaged over the frames (ImageMagick's MAE), the largest frame's also; and the same of the
#    frames averaged over 4 x 4 pixels, about a cell of the coarser grid at that distance, which
#    leaves out the finer grid's own detail.
#  - with FINEST=1, also how far the 8193^2 frames differ from the same frames over 16385^2 (1 GiB of
#    raster, some 2 GiB for play): filtered ground that has converged changes little with a finer grid,
#    so what is left between 1025^2 and 8193^2 is the detail the coarser grid does not hold.
#
# Usage: detail_bench.sh BUILD_DIR [RUNS]     prints "key value" lines
set -euo pipefail
build=${1:?usage: detail_bench.sh BUILD_DIR [RUNS]}
runs=${2:-3}
host=$build/terrain-host
frames=${FRAMES:-8}
work=$(mktemp -d /tmp/detail-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

for size in 1025 8193; do "$build/bench/fractal_raster" "$size" "$work/fractal$size.tif"; done
# World Z runs south from the raster's top edge (northing 20000).
awk -v n="$frames" 'BEGIN { printf "[Path Data]\n"
  for (m = 0; m < n; m++) { a = m * 0.05
    printf "FRAME-%d=%.3f:4500:%.3f:10000:300:-10000:0:0:0\n", m, 10000 + 9000 * sin(a), -10000 - 9000 * cos(a) } }' \
  >"$work/far.srp"

now() { date +%s.%N; }
elapsed() { local start; start=$(now); "$@" >/dev/null 2>&1; awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }

m() { printf '%s\n' "$@" | sort -n | head -1; }
play() { "$host" play "$work/far.srp" --terrain "$work/fractal$1.tif" --out "$work/out$1" --size 1920x1080 --frames "0-$2"; }
# The user and system time of a play run, all its threads.
cpu() {
  /usr/bin/time -f "%U %S" "$host" play "$work/far.srp" --terrain "$work/fractal$1.tif" --out "$work/out$1" \
    --size 1920x1080 --frames "0-$2" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.4f", $1 + $2 }'
}

play 1025 0 >/dev/null 2>&1; play 8193 0 >/dev/null 2>&1  # warm the caches
declare -A all one cpu_all cpu_one
for _ in $(seq 1 "$runs"); do
  for size in 1025 8193; do
    all[$size]+="$(elapsed play "$size" $((frames - 1))) "
    one[$size]+="$(elapsed play "$size" 0) "
    cpu_all[$size]+="$(cpu "$size" $((frames - 1))) "
    cpu_one[$size]+="$(cpu "$size" 0) "
  done
done
per_frame() { awk -v a="$(m $1)" -v b="$(m $2)" -v n="$frames" 'BEGIN { printf "%.5f", (a - b) / (n - 1) }'; }
for size in 1025 8193; do
  frame=$(per_frame "${all[$size]}" "${one[$size]}")
  cpu_frame=$(per_frame "${cpu_all[$size]}" "${cpu_one[$size]}")
  echo "frame_${size}_s $frame"
  echo "frame_${size}_cpu_s $cpu_frame"
  eval "frame_$size=$frame cpu_frame_$size=$cpu_frame"
done
echo "frame_ratio $(awk -v a="$cpu_frame_8193" -v b="$cpu_frame_1025" 'BEGIN { printf "%.2f", a / b }')"
echo "frame_ratio_wall $(awk -v a="$frame_8193" -v b="$frame_1025" 'BEGIN { printf "%.2f", a / b }')"

# mae A B: the mean absolute difference in 8-bit levels (ImageMagick prints it as a fraction in
# parentheses; it exits 1 when the images differ).
mae() { compare -metric MAE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p' | awk '{ printf "%.4f", 255 * $1 }' || true; }
sum=0 worst=0 coarse=0
for f in "$work"/out1025/frame-*.png; do
  name=$(basename "$f")
  value=$(mae "$f" "$work/out8193/$name")
  sum=$(awk -v s="$sum" -v v="$value" 'BEGIN { print s + v }')
  worst=$(awk -v w="$worst" -v v="$value" 'BEGIN { print (v > w ? v : w) }')
  convert "$f" -scale 25% "$work/small1025.png"
  convert "$work/out8193/$name" -scale 25% "$work/small8193.png"
  coarse=$(awk -v s="$coarse" -v v="$(mae "$work/small1025.png" "$work/small8193.png")" 'BEGIN { print s + v }')
done
echo "difference_levels $(awk -v s="$sum" -v n="$frames" 'BEGIN { printf "%.2f", s / n }')"
echo "difference_worst_levels $(awk -v w="$worst" 'BEGIN { printf "%.2f", w }')"
echo "difference_4x4_levels $(awk -v s="$coarse" -v n="$frames" 'BEGIN { printf "%.2f", s / n }')"
if [ "${FINEST:-0}" = 1 ]; then
  "$build/bench/fractal_raster" 16385 "$work/fractal16385.tif"
  play 16385 $((frames - 1)) >/dev/null 2>&1
  sum=0
  for f in "$work"/out8193/frame-*.png; do
    sum=$(awk -v s="$sum" -v v="$(mae "$f" "$work/out16385/$(basename "$f")")" 'BEGIN { print s + v }')
  done
  echo "difference_finest_levels $(awk -v s="$sum" -v n="$frames" 'BEGIN { printf "%.2f", s / n }')"
fi
