#!/usr/bin/env bash
# Start-up of the stand-in host on a large elevation file, against GDAL's own colour-relief tool on the
# same file, in the same run: terrain-host --close-when-shown from start until the dialog's map is
# shown, versus a whole `gdaldem color-relief` process with a three-colour table. Goal: at most 0.5x.
# Also the host's peak resident memory (GNU time) against one grid and one bitmap of SIZE^2 cells
# (4 bytes each): the host hands its grid over to the plug-in, so the terrain is not held twice.
#
# Usage: host_startup.sh TERRAIN_HOST [SIZE [RUNS]]   (SIZE 8193, RUNS 3 by default)
# The raster, SIZE x SIZE Float32 GeoTIFF, is generated into a temporary folder under /tmp and
# removed afterwards. Without a display the measurement runs in an X server of its own.
set -euo pipefail

host=${1:?usage: host_startup.sh TERRAIN_HOST [SIZE [RUNS]]}
size=${2:-8193}
runs=${3:-3}

if [ -z "${DISPLAY:-}" ] && [ -z "${HOST_STARTUP_IN_XVFB:-}" ]; then
  HOST_STARTUP_IN_XVFB=1 exec bash "$(dirname "$0")/../tests/support/with-xvfb.sh" "$0" "$@"
fi

work=$(mktemp -d /tmp/host-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Smooth relief from 0 to 1000 m: a coarse grid of hashed heights, interpolated up to SIZE.
awk 'BEGIN {
  n = 33; printf "ncols %d\nnrows %d\nxllcorner 500000\nyllcorner 4000000\ncellsize 7680\n", n, n
  for (r = 0; r < n; r++) { line = ""
    for (c = 0; c < n; c++) { h = ((r * 7919 + c * 104729 + r * c * 31) % 1000); line = line h " " }
    print line } }' >"$work/coarse.asc"
gdal_translate -q -of GTiff -ot Float32 -a_srs EPSG:32633 -r bilinear -outsize "$size" "$size" \
  "$work/coarse.asc" "$work/terrain.tif"
printf '0 0 0 255\n500 180 255 180\n1000 255 0 0\n' >"$work/colours.txt"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One untimed pass of each warms the page cache, so both read the file from memory.
gdaldem color-relief -q "$work/terrain.tif" "$work/colours.txt" "$work/relief.tif"
"$host" --terrain "$work/terrain.tif" --close-when-shown >/dev/null 2>&1

gdal_times=() host_times=() host_whole=() host_peaks=()
for _ in $(seq 1 "$runs"); do
  rm -f "$work/relief.tif"
  start=$(now)
  gdaldem color-relief -q "$work/terrain.tif" "$work/colours.txt" "$work/relief.tif"
  gdal_times+=("$(seconds "$start" "$(now)")")

  start=$(now)
  /usr/bin/time -f "peak_kib %M" -o "$work/host.peak" \
    "$host" --terrain "$work/terrain.tif" --close-when-shown --verbose >/dev/null 2>"$work/host.err"
  host_whole+=("$(seconds "$start" "$(now)")")
  host_peaks+=("$(sed -n 's/^peak_kib //p' "$work/host.peak")")
  shown=$(sed -n 's/.*map shown \([0-9.]*\) s after start.*/\1/p' "$work/host.err")
  if [ -z "$shown" ]; then
    echo "host_startup: terrain-host did not report its map:" >&2
    cat "$work/host.err" >&2
    exit 1
  fi
  host_times+=("$shown")
done

gdal=$(printf '%s\n' "${gdal_times[@]}" | median)
host_shown=$(printf '%s\n' "${host_times[@]}" | median)
whole=$(printf '%s\n' "${host_whole[@]}" | median)
peak=$(printf '%s\n' "${host_peaks[@]}" | median)
budget_mib=$(awk -v n="$size" 'BEGIN { printf "%.0f", 2 * n * n * 4 / 1048576 }')
peak_mib=$(awk -v k="$peak" 'BEGIN { printf "%.0f", k / 1024 }')
above=$(awk -v p="$peak_mib" -v b="$budget_mib" 'BEGIN { printf "%.0f", p - b }')
ratio=$(awk -v h="$host_shown" -v g="$gdal" 'BEGIN { printf "%.2f", h / g }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 0.5 ? "goal met" : "goal missed") }')
echo "host_startup ${size}x${size} Float32, median of $runs:"
echo "  gdaldem color-relief (whole process)      ${gdal} s"
echo "  terrain-host, start to map shown          ${host_shown} s   (whole process ${whole} s)"
echo "  ratio ${ratio}x (goal: at most 0.5x): ${verdict}"
echo "  peak memory ${peak_mib} MiB: ${above} MiB above one grid + one bitmap (${budget_mib} MiB)"
