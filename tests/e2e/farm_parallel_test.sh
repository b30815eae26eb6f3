#!/usr/bin/env bash
# farm --parallel, the parts run by GNU parallel, join: the film as one run makes it; a part broken
# or missing is refused in one line naming it, and a part run again keeps its frames.
HOST=$1 WORK=$2
source "$(dirname "$0")/farm_lib.sh"
command -v parallel >/dev/null || { echo "SKIP: GNU parallel is not installed (Debian package parallel)"; exit 77; }

DIR="$WORK/farm dir"
"$HOST" farm "$SCRIPT" --parts 4 --out "$DIR" --parallel "${LOOK[@]}" >/dev/null
timeout 240 parallel --jobs 4 <"$DIR/parts.txt" || fail "a part failed: $(cat "$DIR"/logs/*.log)"
grep -q '^play: 6/6 frames' "$DIR/logs/part-2.log" || fail "no progress lines in a part's log"
check_joined "$DIR" 24

# A broken frame: join names the part; the part run again renders that frame alone.
printf 'x' >>"$DIR/part-1/frame-0007.png"
if message=$("$HOST" join "$DIR" 2>&1); then fail "join took a broken part"; fi
[ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] || fail "more than one line: $message"
[[ $message == *"part 1 ("*"frame-0007.png"* ]] || fail "the message does not name the part: $message"
sed -n 2p "$DIR/parts.txt" | bash || fail "part 1 again failed"
grep -q "5 of them kept" "$DIR/logs/part-1.log" || fail "part 1 again did not keep its 5 whole frames"
"$HOST" join "$DIR" >/dev/null || fail "join refused the mended part"

# A missing part.
rm -rf "$DIR/part-3"
if message=$("$HOST" join "$DIR" 2>&1); then fail "join took a missing part"; fi
[[ $message == *"part 3 ("*"missing"* ]] || fail "the message does not name the missing part: $message"
# A film's parts: the flight timed by film in each part, as film times it in one run.
FILM="$WORK/film dir"
DATA="$(dirname "$0")/../data/flight_4_points.srp"
"$HOST" farm "$DATA" --film --duration 1 --fps 12 --parts 3 --out "$FILM" --parallel --size 96x54 >/dev/null
timeout 240 parallel --jobs 3 <"$FILM/parts.txt" || fail "a film part failed: $(cat "$FILM"/logs/*.log)"
check_joined "$FILM" 12 film "$DATA" --duration 1 --fps 12 --size 96x54

echo "parallel farm: 24 frames in 4 parts byte-identical to one run, one video of 24 frames; a timed film in 3 parts likewise"
