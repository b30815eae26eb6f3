#!/usr/bin/env bash
# No folder includes a header of a folder above it, nor of another folder of its own layer. The
# layers, lower to higher:
#   util, display; grid; terrain, chart; flight, render; dialog; plugin; host/kit; host/dem; host/tools,
#   host/player; host
# host/ is built in wings: a file belongs to the deepest folder of the table that holds it (a file of
# host/dem/ is of host/dem, not of host), so no wing includes another wing above it or beside it
# (tools and player share a layer and see dem and kit below them; kit, the command kit, sees no
# terrain).
# grid (the terrain as numbers) has a layer of its own above util, whose rounding and colours it uses.
# The build enforces the same (a target sees only the headers of the targets it links); this check
# also covers headers that no source of their folder includes, and includes by a path from the file's
# own folder ("../dialog/x.h", "../player/x.h"), which the compiler finds whatever the include path.
#
#   include_layers_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
declare -A layer=([util]=0 [display]=0 [grid]=1 [terrain]=2 [chart]=2 [flight]=3 [render]=3 [dialog]=4 [plugin]=5
                  [host/kit]=6 [host/dem]=7 [host/tools]=8 [host/player]=8 [host]=9)

# Sets `folder` to the deepest folder of the table that holds the path (relative to the root); empty
# when none does.
folder_of() {
  folder=
  local candidate
  for candidate in "${!layer[@]}"; do
    if [[ $1 == "$candidate"/* ]] && (( ${#candidate} > ${#folder} )); then folder=$candidate; fi
  done
}

# Sets `normal` to the path with its "." and ".." steps taken out.
normalize() {
  local -a parts=() kept=()
  local part
  IFS=/ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..) (( ${#kept[@]} > 0 )) && unset 'kept[-1]' ;;
      *) kept+=("$part") ;;
    esac
  done
  normal=$(IFS=/; echo "${kept[*]}")
}

# The top folders to search, each once.
declare -A tops=()
for candidate in "${!layer[@]}"; do tops[${candidate%%/*}]=1; done
searched=()
for top in "${!tops[@]}"; do [ -d "$root/$top" ] && searched+=("$root/$top"); done
if (( ${#searched[@]} == 0 )); then
  echo "no folder of the layers under $root"
  exit 1
fi

failures=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  relative=${file#"$root"/}
  folder_of "$relative"
  own=$folder
  [ -n "$own" ] || continue
  path=$(sed -nE 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*@\1@p' <<<"$text")
  [ -n "$path" ] || continue
  # A path from the file's own folder ("../dialog/x.h") names the folder it reaches from there.
  if [[ $path == ../* || $path == ./* ]]; then
    normalize "$(dirname "$relative")/$path"
    path=$normal
  fi
  folder_of "$path"
  included=$folder
  [ -n "$included" ] && [ "$included" != "$own" ] || continue
  if (( layer[$included] >= layer[$own] )); then
    echo "$relative:$line: $own/ includes $included/, which is not below it: $text"
    failures=$((failures + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' --include='*.c' \
           "${searched[@]}" | LC_ALL=C sort -t: -k1,1 -k2,2n || true)

if (( failures > 0 )); then
  echo "$failures include(s) against the layers"
  exit 1
fi
echo "every include runs to a lower layer or within its folder; no wing of host/ includes one above or beside it"
