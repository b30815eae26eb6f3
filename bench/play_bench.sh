#!/usr/bin/env bash
# terrain-host play against a real ray tracer, and its peak memory on a large grid.
#
#  1. The frames of a flight made in the dialog over the demo terrain (bench/demo_flight.srp), 640 x 360,
#     60 degrees: `terrain-host play` against Debian's POV-Ray rendering the same height field (the demo
#     terrain as a 16-bit PNG at the same scale and place, written by bench/povray_scene) with the same
#     cameras, one light, no anti-aliasing, on all threads, as one animation. Both write PNG frames.
#     Each side's start-up (POV-Ray's ~0.8 s, our terrain and pyramid) is taken out: the cost of a frame
#     is (time for all frames - time for the first alone) / (frames - 1), each time the fastest of
#     RUNS runs that alternate between the two. Goal: ours <= 0.05x.
#  2. Peak resident memory of `play` on an 8193^2 Float32 GeoTIFF, less that of the same run on a 65^2
#     one (the program, its libraries and the frames in flight), against the grid, its colour table and
#     twice the grid.
#
# Usage: play_bench.sh BUILD_DIR [RUNS]     prints "key value" lines
set -euo pipefail
build=${1:?usage: play_bench.sh BUILD_DIR [RUNS]}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
host=$build/terrain-host
script=$here/demo_flight.srp
command -v povray >/dev/null || { echo "play_bench: povray is not installed (scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d /tmp/play-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
frames=$(grep -c '^FRAME-' "$script")
last=$((frames - 1))
threads=$(nproc)

now() { date +%s.%N; }
elapsed() { local start; start=$(now); "$@" >/dev/null 2>&1; awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }
# The fastest of the runs: on a shared machine the others are the same work plus someone else's.
fastest() { sort -n | head -1; }
per_frame() { awk -v all="$1" -v one="$2" -v n="$frames" 'BEGIN { printf "%.5f", (all - one) / (n - 1) }'; }

"$build/bench/povray_scene" "$script" "$work" 640 360 60 0 "$last"
pov() { (cd "$work" && povray scene.ini +WT"$threads" +KFF"$1" -GA); }
ours() { "$host" play "$script" --out "$work/ours" --frames "0-$1"; }
pov 0 >/dev/null 2>&1; ours 0 >/dev/null 2>&1   # warm the caches

pov_all=() pov_one=() our_all=() our_one=()
for _ in $(seq 1 "$runs"); do
  pov_all+=("$(elapsed pov "$last")"); pov_one+=("$(elapsed pov 0)")
  our_all+=("$(elapsed ours "$last")"); our_one+=("$(elapsed ours 0)")
done
m() { printf '%s\n' "$@" | fastest; }
pov_frame=$(per_frame "$(m "${pov_all[@]}")" "$(m "${pov_one[@]}")")
our_frame=$(per_frame "$(m "${our_all[@]}")" "$(m "${our_one[@]}")")
echo "frames $frames"
echo "povray_frame_s $pov_frame"
echo "play_frame_s $our_frame"
echo "povray_startup_s $(m "${pov_one[@]}")"
echo "ratio $(awk -v a="$our_frame" -v b="$pov_frame" 'BEGIN { printf "%.3f", a / b }')"

# Peak memory: the same smooth relief at 8193^2 and 65^2, without georeferencing (1 m cells from the
# top-left corner), and 30 frames circling over it.
awk 'BEGIN { n = 33; printf "ncols %d\nnrows %d\nxllcorner 0\nyllcorner 0\ncellsize 256\n", n, n
  for (r = 0; r < n; r++) { line = ""
    for (c = 0; c < n; c++) { h = ((r * 7919 + c * 104729 + r * c * 31) % 1000); line = line h " " }
    print line } }' >"$work/coarse.asc"
for size in 8193 65; do
  gdal_translate -q -of GTiff -ot Float32 -co PROFILE=BASELINE -r bilinear -outsize "$size" "$size" \
    "$work/coarse.asc" "$work/grid$size.tif"
  rm -f "$work/grid$size.tif.aux.xml"
done
awk 'BEGIN { printf "[Path Data]\n"
  for (m = 0; m < 30; m++) { a = m * 0.2; printf "FRAME-%d=%.3f:1800:%.3f:4096:300:4096:0:0:0\n", m, 4096 + 3000 * sin(a), 4096 + 3000 * cos(a) } }' \
  >"$work/circle.srp"
peak_kib() { /usr/bin/time -f %M "$host" play "$work/circle.srp" --terrain "$1" --out "$work/memory" 2>&1 >/dev/null | tail -1; }
big=$(peak_kib "$work/grid8193.tif")
small=$(peak_kib "$work/grid65.tif")
echo "peak_8193_mib $(awk -v k="$big" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "peak_65_mib $(awk -v k="$small" 'BEGIN { printf "%.1f", k / 1024 }')"
# grid 8193^2 floats, a colour table of 1001 elevations, twice the grid
echo "budget_mib $(awk 'BEGIN { g = 8193 * 8193 * 4; printf "%.1f", (3 * g + 1001 * 4) / 1048576 }')"
echo "above_small_mib $(awk -v a="$big" -v b="$small" 'BEGIN { printf "%.1f", (a - b) / 1024 }')"
