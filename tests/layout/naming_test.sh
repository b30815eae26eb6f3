#!/usr/bin/env bash
# Names of data members follow one rule, stated in the .clang-tidy at the source root: a private or
# protected field starts with F, a method never starts with F and a capital. clang-tidy checks every
# source of our own folders and the headers they include; any warning fails.
#
#   naming_test.sh SOURCE_ROOT BUILD_DIR   the sources as the build compiles them (compile_commands.json)
#   naming_test.sh SOURCE_ROOT             every .cpp under the root as plain C++20 (a fixture tree)
#
# CORVANE_TIDY_JOBS sets how many clang-tidy run at once (6 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
root=$(cd "$1" && pwd)
build=${2:-}
jobs=${CORVANE_TIDY_JOBS:-6}
folders='bench|chart|dialog|display|flight|grid|host|plugin|render|terrain|util'
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (scripts/install-deps)"; exit 1; }

# The build reaches each folder's headers through a link in build/folder-headers/<target>/: a header
# seen there is ours too, and is reported at its path in the source tree.
filter="(^$root/|/folder-headers/[^/]+/)($folders)/"
output=$(mktemp)
trap 'rm -f "$output"' EXIT

if [ -z "$build" ]; then
  # A compile database of its own for a tree that the build does not know.
  build=$(mktemp -d)
  trap 'rm -f "$output"; rm -rf "$build"' EXIT
  {
    echo '['
    first=1
    while IFS= read -r source; do
      (( first )) || echo ','
      first=0
      printf '{"directory": "%s", "file": "%s", "command": "c++ -std=c++20 -I%s -c %s"}' "$root" "$source" "$root" "$source"
    done < <(find "$root" -name '*.cpp' | LC_ALL=C sort)
    echo ']'
  } >"$build/compile_commands.json"
fi
database=$build/compile_commands.json
[ -f "$database" ] || { echo "$database is missing: configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON"; exit 1; }
# A source built into two targets is checked once.
mapfile -t sources < <(sed -nE 's@^.*"file": "([^"]+\.cpp)".*$@\1@p' "$database" |
                       grep -E "^$root/($folders)/" | LC_ALL=C sort -u || true)
if (( ${#sources[@]} == 0 )); then
  echo "no source of ours under $root"
  exit 1
fi

printf '%s\0' "${sources[@]}" |
  xargs -0 -n 4 -P "$jobs" clang-tidy --quiet -p "$build" --config-file="$here/.clang-tidy" --header-filter="$filter" \
    >"$output" 2>/dev/null || true
# A header included by many sources is reported once.
mapfile -t findings < <(grep -E '(warning|error):' "$output" | sed -E 's@^.*/folder-headers/[^/]+/@'"$root"'/@' |
                        sed "s@^$root/@@" | LC_ALL=C sort -t: -k1,1 -k2,2n -k3,3n | uniq)
if (( ${#findings[@]} > 0 )); then
  printf '%s\n' "${findings[@]}"
  echo "${#findings[@]} name(s) against the rule: private and protected fields start with F, methods do not"
  exit 1
fi
echo "${#sources[@]} sources checked: every private and protected field starts with F, no method does"
