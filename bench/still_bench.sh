#!/usr/bin/env bash
# A single still's set-up: what terrain-host play does before its first frame (the process, the
# terrain read, the pyramid, the sky, the shadow and occlusion maps, and a drape read and warped),
# against POV-Ray's whole time for the same 1920 x 1080 still (its start, parse and trace; smooth,
# shadows, 4 samples, no drape: a texture would only add to its time). Ours is a run of the same still
# at 16 x 9 pixels and one sample, its frame next to nothing, timed from its start to its end. The
# terrain is the demo's as a GeoTIFF in UTM zone 32 N (the same heights, cells and world coordinates),
# the drape a coloured relief of it at 7.5 times its resolution, warped by gdalwarp into longitude and
# latitude (4254 x 2259 RGB, 29 MB, no-data 0 on each band), which the host warps back into UTM. Each
# time is the fastest of RUNS runs that alternate between the sides.
# Goal: the set-up with the drape at most 0.1x POV-Ray's still.
#
# Usage: still_bench.sh BUILD_DIR [RUNS]     prints "key value" lines
set -euo pipefail
build=${1:?usage: still_bench.sh BUILD_DIR [RUNS]}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
host=$build/terrain-host
script=$here/demo_flight.srp
command -v povray >/dev/null || { echo "still_bench: povray is not installed (scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d /tmp/still-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
threads=$(nproc)
now() { date +%s.%N; }
elapsed() { local start; start=$(now); "$@" >/dev/null 2>&1; awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }
# The fastest of the runs: on a shared machine the others are the same work plus someone else's.
m() { printf '%s\n' "$@" | sort -n | head -1; }

still=$work/still
mkdir -p "$still"
"$build/bench/povray_scene" "$script" "$still" 1920 1080 60 0 0 4
gdal_translate -q -a_srs EPSG:32632 -a_ullr 500000 5011550 515390 5000000 -ot Float32 -scale 0 65535 120 1450 \
  "$still/terrain.png" "$still/dem.tif"
gdal_translate -q -outsize 750% 750% -r bilinear "$still/dem.tif" "$still/fine.tif"
printf '%s\n' "120 40 90 40" "700 200 190 120" "1450 250 250 250" >"$still/colours.txt"
gdaldem color-relief -q "$still/fine.tif" "$still/colours.txt" "$still/utm.tif"
gdalwarp -q -t_srs EPSG:4326 -r bilinear -dstnodata 0 "$still/utm.tif" "$still/drape.tif"
rm -f "$still/fine.tif" "$still/utm.tif"
pov_still() { (cd "$still" && povray scene.ini +WT"$threads" +KFF0 -GA); }
setup() { "$host" play "$script" --terrain "$still/dem.tif" --out "$still/ours" --frames 0-0 --size 16x9 --samples 1 "$@"; }
pov_still >/dev/null 2>&1; setup --drape "$still/drape.tif" >/dev/null 2>&1
pov_times=() setup_times=() bare_times=()
for _ in $(seq 1 "$runs"); do
  pov_times+=("$(elapsed pov_still)")
  setup_times+=("$(elapsed setup --drape "$still/drape.tif")")
  bare_times+=("$(elapsed setup)")
done
echo "still_povray_s $(m "${pov_times[@]}")"
echo "still_setup_s $(m "${setup_times[@]}")"
echo "still_setup_without_drape_s $(m "${bare_times[@]}")"
echo "still_setup_ratio $(awk -v a="$(m "${setup_times[@]}")" -v b="$(m "${pov_times[@]}")" 'BEGIN { printf "%.3f", a / b }')"
echo "still_setup_without_drape_ratio $(awk -v a="$(m "${bare_times[@]}")" -v b="$(m "${pov_times[@]}")" 'BEGIN { printf "%.3f", a / b }')"
