#!/usr/bin/env bash
# No folder includes a header of a folder above it, nor of another folder of its own layer. The
# layers, lower to higher:
#   util; grid; terrain, chart; flight, render; dialog; plugin; host
# grid (the terrain as numbers) has a layer of its own above util, whose rounding and colours it uses.
# The build enforces the same (a target sees only the headers of the targets it links); this check
# also covers headers that no source of their folder includes, and includes by a path from the file's
# own folder ("../dialog/x.h"), which the compiler finds whatever the include path.
#
#   include_layers_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
declare -A layer=([util]=0 [grid]=1 [terrain]=2 [chart]=2 [flight]=3 [render]=3 [dialog]=4 [plugin]=5 [host]=6)

failures=0
for folder in "${!layer[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    # A path from the file's own folder ("../dialog/x.h") names the folder after its "../".
    included=$(sed -nE 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](\.\./)*([A-Za-z0-9_]+)/.*@\2@p' <<<"$text")
    [ -n "$included" ] && [ -n "${layer[$included]+set}" ] && [ "$included" != "$folder" ] || continue
    if (( layer[$included] >= layer[$folder] )); then
      echo "${file#"$root"/}:$line: $folder/ includes $included/, which is not below it: $text"
      failures=$((failures + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' --include='*.c' "$root/$folder" || true)
done

if (( failures > 0 )); then
  echo "$failures include(s) against the layers"
  exit 1
fi
echo "every include runs to a lower layer or within its folder"
