#!/usr/bin/env bash
# Each folder's build links what its files include: every target of ours (corvane_*) that a folder's
# CMakeLists.txt links is the target of a folder that some file of that folder includes. A target's
# folder is the one its corvane_folder_headers names. A link that no include needs carries that
# target's own links (Qt's widgets, GDAL) into every program built on the folder.
#
#   links_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
cd "$root"
# The build's folders: those with a CMakeLists.txt, outside the tests, benchmarks and build trees.
mapfile -t lists < <(find . -name CMakeLists.txt -not -path './CMakeLists.txt' -not -path './tests/*' \
                       -not -path './bench/*' -not -path './build*' -not -path './.git/*' | sed 's|^\./||' | sort)
if (( ${#lists[@]} == 0 )); then
  echo "no CMakeLists.txt under $root"
  exit 1
fi

# target -> folder, from corvane_folder_headers(TARGET FOLDER).
declare -A folder_of=()
while read -r target folder; do folder_of[$target]=$folder; done < <(
  sed -n 's/^[[:space:]]*corvane_folder_headers(\([A-Za-z0-9_]*\)[[:space:]]\+\([^)[:space:]]*\)).*/\1 \2/p' \
    "${lists[@]}")

failures=0
for list in "${lists[@]}"; do
  folder=$(dirname "$list")
  # Every corvane_* named inside a target_link_libraries( ... ) of the list, which may span lines.
  mapfile -t linked < <(awk '
    /target_link_libraries\(/ { inside = 1 }
    inside { text = text " " $0 }
    inside && /\)/ { inside = 0 }
    END {
      while (match(text, /target_link_libraries\([^)]*\)/)) {
        call = substr(text, RSTART, RLENGTH)
        text = substr(text, RSTART + RLENGTH)
        sub(/target_link_libraries\([^ ]*/, "", call)
        n = split(call, words, /[ ()]+/)
        for (i = 1; i <= n; i++) if (words[i] ~ /^corvane_/) print words[i]
      }
    }' "$list" | sort -u)
  for target in "${linked[@]}"; do
    used=${folder_of[$target]:-}
    if [ -z "$used" ]; then
      echo "$list: links $target, a target without corvane_folder_headers"
      failures=$((failures + 1))
      continue
    fi
    [ "$used" = "$folder" ] && continue
    # The folder's own files only, not those of its sub-folders (host/ and its wings).
    if ! find "$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) \
           -exec grep -lq "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$used/[^/\"]*\"" {} + 2>/dev/null; then
      echo "$list: links $target, but no file of $folder/ includes $used/"
      failures=$((failures + 1))
    fi
  done
done
echo "$failures link(s) that no include needs"
(( failures == 0 ))
