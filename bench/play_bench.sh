#!/usr/bin/env bash
# terrain-host play against a real ray tracer, and its peak memory on a large grid and with a drape.
#
#  1. The frames of a flight made in the dialog over the demo terrain (bench/demo_flight.srp), 60
#     degrees: `terrain-host play` against Debian's POV-Ray rendering the same height field `smooth`
#     (the demo terrain as a 16-bit PNG at the same scale and place, written by bench/povray_scene)
#     with the same cameras, one light from the same sun casting the terrain's shadows, on all
#     threads, as one animation. Both write PNG frames. Two sizes: the default 640 x 360 with play's
#     defaults (4 samples, smooth shading, shadows) over the first FRAMES_SMALL frames, and 1920 x 1080
#     with --samples 4 over the first FRAMES_LARGE frames. Ours casts one ray a pixel and the 4 of the
#     pattern where a pixel differs from a neighbour by more than 6 levels (0.0235), and looks its
#     shadows up in a map. POV-Ray, two ways:
#      - like for like: adaptive anti-aliasing at our threshold (+A0.0235 +AM1 +R2: one ray a pixel
#        corner, 4 more where corners differ by more than 0.0235), a shadow ray from every lit hit;
#        its cost is the trace time its own statistics give for each frame (+GS), the mean over the
#        frames, so that neither its start-up nor its idle time between frames counts;
#      - every pixel supersampled with 4 rays (sampling method 1, threshold 0, depth 2), its cost
#        (time for all frames - time for the first alone) / (frames - 1) as before (this leaves
#        some of POV-Ray's idle time between frames in each frame).
#     Our cost is (time for all frames - time for the first alone) / (frames - 1), the PNG files
#     written. Each time is the fastest of RUNS runs that alternate between the sides.
#     Goals: ours <= 0.2x of POV-Ray's trace time like for like, <= 0.05x of its supersampled frame.
#  3. A single still's set-up against POV-Ray's whole still (bench/still_bench.sh).
#  4. Peak resident memory of `play` on an 8193^2 Float32 GeoTIFF, less that of the same run on a 65^2
#     one (the program, its libraries and the frames in flight), against the grid, its colour table and
#     twice the grid; and the same 8193^2 run with an 8193^2 RGB drape, less the run without, per cell.
#     Goal: at most 4 bytes a cell.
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
threads=$(nproc)
frames_small=${FRAMES_SMALL:-24}
frames_large=${FRAMES_LARGE:-6}

now() { date +%s.%N; }
elapsed() { local start; start=$(now); "$@" >/dev/null 2>&1; awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }
# The fastest of the runs: on a shared machine the others are the same work plus someone else's.
fastest() { sort -n | head -1; }
m() { printf '%s\n' "$@" | fastest; }

# compare NAME WIDTH HEIGHT FRAMES [play options...]: prints NAME_povray_frame_s, NAME_play_frame_s
# and NAME_ratio.
compare() {
  local name=$1 width=$2 height=$3 frames=$4
  shift 4
  local last=$((frames - 1)) folder=$work/$name
  mkdir -p "$folder"
  "$build/bench/povray_scene" "$script" "$folder" "$width" "$height" 60 0 "$last" 4
  pov() { (cd "$folder" && povray scene.ini +WT"$threads" +KFF"$1" -GA); }
  # The adaptive run's statistics: the mean trace time and rays of its frames.
  pov_adaptive() {
    (cd "$folder" && povray scene.ini +WT"$threads" +KFF"$last" +A0.0235 +AM1 +R2 +GS -GR -GD -GW 2>&1) |
      awk '/^Rays:/ { rays += $2 } /Trace Time:/ { gsub(/[()]/, ""); time += $(NF - 1); n++ }
           END { if (n > 0) printf "%.5f %.0f\n", time / n, rays / n }'
  }
  ours() { local upto=$1; shift; "$host" play "$script" --out "$folder/ours" --size "${width}x${height}" --frames "0-$upto" "$@"; }
  pov 0 >/dev/null 2>&1; ours 0 "$@" >/dev/null 2>&1   # warm the caches
  local pov_all=() pov_one=() our_all=() our_one=() pov_trace=() pov_rays=0
  for _ in $(seq 1 "$runs"); do
    pov_all+=("$(elapsed pov "$last")"); pov_one+=("$(elapsed pov 0)")
    our_all+=("$(elapsed ours "$last" "$@")"); our_one+=("$(elapsed ours 0 "$@")")
    local adaptive
    adaptive=$(pov_adaptive)
    pov_trace+=("${adaptive% *}"); pov_rays=${adaptive#* }
  done
  local pov_frame our_frame
  pov_frame=$(awk -v all="$(m "${pov_all[@]}")" -v one="$(m "${pov_one[@]}")" -v n="$frames" 'BEGIN { printf "%.5f", (all - one) / (n - 1) }')
  our_frame=$(awk -v all="$(m "${our_all[@]}")" -v one="$(m "${our_one[@]}")" -v n="$frames" 'BEGIN { printf "%.5f", (all - one) / (n - 1) }')
  echo "${name}_frames $frames"
  echo "${name}_povray_frame_s $pov_frame"
  echo "${name}_play_frame_s $our_frame"
  echo "${name}_povray_startup_s $(m "${pov_one[@]}")"
  echo "${name}_ratio $(awk -v a="$our_frame" -v b="$pov_frame" 'BEGIN { printf "%.3f", a / b }')"
  local trace
  trace=$(m "${pov_trace[@]}")
  echo "${name}_povray_trace_s $trace"
  echo "${name}_povray_adaptive_rays $pov_rays"
  echo "${name}_trace_ratio $(awk -v a="$our_frame" -v b="$trace" 'BEGIN { printf "%.3f", a / b }')"
}

compare small 640 360 "$frames_small"
compare large 1920 1080 "$frames_large" --samples 4

# 3. A single still's set-up against POV-Ray's whole still (bench/still_bench.sh).
"$here/still_bench.sh" "$build" "$runs"

# 4. Peak memory: the same smooth relief at 8193^2 and 65^2, without georeferencing (1 m cells from the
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

# A drape of the grid's size: an 8193^2 RGB GeoTIFF, without a georeference (stretched over the grid).
printf '0 40 90 40\n500 160 140 100\n1000 250 250 250\n' >"$work/colours.txt"
gdaldem color-relief -q -co PROFILE=BASELINE "$work/grid8193.tif" "$work/colours.txt" "$work/drape.tif"
rm -f "$work/drape.tif.aux.xml"
peak_drape_kib() { /usr/bin/time -f %M "$host" play "$work/circle.srp" --terrain "$1" --drape "$2" --out "$work/memory" 2>&1 >/dev/null | tail -1; }
draped=$(peak_drape_kib "$work/grid8193.tif" "$work/drape.tif")
echo "peak_8193_drape_mib $(awk -v k="$draped" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "drape_bytes_per_cell $(awk -v a="$draped" -v b="$big" 'BEGIN { printf "%.2f", (a - b) * 1024 / (8193 * 8193) }')"
