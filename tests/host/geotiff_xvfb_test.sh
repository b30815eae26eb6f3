#!/usr/bin/env bash
# terrain-host on a GeoTIFF in a real X server: the dialog's plan view shows that raster's colour map,
# west to the left and north at the top, also when the file stores its rows from the south edge up.
# Usage (inside an X server, see tests/support/with-xvfb.sh): geotiff_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/../e2e/lib.sh"
mkdir -p "$out"

# 200 x 100 cells in four bands of 50 columns: 0, 250, 750 and 1000 m in the north half, the same
# reversed in the south half. The ramp from 0 to 1000 m colours them (0,0,255), (98,180,236),
# (236,180,98) and (255,0,0). Rows are written north first, or south first for the second file.
stripes() {  # first last step: the rows to write, in order
  printf 'ncols 200\nnrows 100\nxllcorner 400000\nyllcorner 5000000\ncellsize 25\n'
  for row in $(seq "$1" "$3" "$2"); do
    line=""
    for column in $(seq 0 199); do
      band=$((column / 50))
      [ "$row" -ge 50 ] && band=$((3 - band))
      case $band in 0) h=0 ;; 1) h=250 ;; 2) h=750 ;; 3) h=1000 ;; esac
      line+="$h "
    done
    echo "$line"
  done
}
stripes 0 99 1 >"$out/stripes.asc"
stripes 99 0 -1 >"$out/stripes_south_first.asc"
rm -f "$out/stripes.tif" "$out/south_up.tif"
gdal_translate -q -of GTiff -ot Float32 -a_srs EPSG:32633 "$out/stripes.asc" "$out/stripes.tif"
# The same cells stored south up: the geotransform's row step is positive (+25 m from the south edge).
gdal_translate -q -of GTiff -ot Float32 -a_srs EPSG:32633 -a_ullr 400000 5000000 405000 5002500 \
  "$out/stripes_south_first.asc" "$out/south_up.tif"

# A 200 x 100 grid fits the 321-pixel plan-view frame at (8, 8) as 321 x 160 at (8, 88): each band is
# about 80 pixels wide, each half 80 pixels high. Sample the middle of every band in both halves.
expected_north=("0,0,255" "98,180,236" "236,180,98" "255,0,0")
failed=0
for tiff in stripes.tif south_up.tif; do
  start_dialog --terrain "$out/$tiff"
  shot="$out/${tiff%.tif}.png"
  screenshot "$shot"
  for band in 0 1 2 3; do
    for half in north south; do
      if [ "$half" = north ]; then y=$((88 + 40)); colour=${expected_north[$band]}; else
        y=$((88 + 120)); colour=${expected_north[$((3 - band))]}; fi
      x=$((8 + 40 + band * 80))
      seen=$(convert "$shot" -crop "1x1+$((X + x))+$((Y + y))" +repage -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:-)
      if [ "$seen" != "$colour" ]; then
        echo "FAILED: $tiff: band $band of the $half half at ($x, $y) is ($seen), expected ($colour)"
        failed=1
      fi
    done
  done
  distinct=$(region_colours "$shot" 300 140 $((X + 18)) $((Y + 98)) | wc -l)
  echo "$tiff plan view: $distinct colours"
  close_and_expect_success
done
[ "$failed" -eq 0 ] || exit 1
echo "2 passed, 0 failed"
