# Shared steps of the farm tests: a flight, one run of it, and the joined film checked against it.
# Source it; HOST names terrain-host, WORK the test's own folder (made anew).
set -euo pipefail
rm -rf "$WORK"
mkdir -p "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

# 24 frames over the demo terrain, in a script whose name has a space and a quote.
SCRIPT="$WORK/it's a flight.srp"
{
  printf '[Path Parameters]\nPathType=Flight\n[Path Data]\n'
  for m in $(seq 0 23); do
    x=$((2000 + 60 * m))
    printf 'FRAME-%d=%d:1500:10000:%d:900:4000:0:0:0\n' "$m" "$x" $((x + 3000))
  done
} >"$SCRIPT"
LOOK=(--size 160x90 --samples 2 --threads 2)

# The joined film of DIR against one run: every frame byte-identical, one video with every frame,
# the same sheet. check_joined DIR COUNT [COMMAND SCRIPT OPTION...] (default: play of SCRIPT).
check_joined() {
  local dir=$1 count=$2
  shift 2
  [ $# -gt 0 ] || set -- play "$SCRIPT" "${LOOK[@]}"
  local one="$dir-one"
  "$HOST" "$@" --out "$one" >/dev/null 2>&1 || fail "the single run failed"
  "$HOST" join "$dir" || fail "join refused the parts"
  local n=0
  for frame in "$one"/frame-*.png; do
    name=$(basename "$frame")
    found=("$dir"/part-*/"$name")
    cmp -s "$frame" "${found[0]}" || fail "$name differs from the single run's"
    n=$((n + 1))
  done
  [ "$n" -eq "$count" ] || fail "the single run made $n frames, not $count"
  frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    "$dir/film.mp4")
  [ "$frames" = "$count" ] || fail "the joined film has $frames frames, not $count"
  cmp -s "$dir/sheet.png" "$one/sheet.png" || fail "the whole film's sheet is not the single run's"
}
