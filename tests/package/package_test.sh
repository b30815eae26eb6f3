#!/usr/bin/env bash
# The Debian package as a user gets it, built by CPack from this build tree: its control fields and
# file list, and the tree it installs, unpacked with dpkg -x into a temporary root: no search path
# and no path of the building machine in its binaries, the C host test built against the installed
# header and run against the installed plug-in, and the installed terrain-host finding and running
# the installed plug-in by itself, quietly. The same checks of paths cover `cmake --install`, whose
# binaries keep their debug information.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR OUTPUT_DIR VERSION PLUGIN_DIR C_COMPILER HOLD_FREE_DISPLAY
# (CMAKE and CPACK in the environment name those programs; by default the ones on the PATH.)
set -euo pipefail
build=$1 source=$2 out=$3 version=$4 plugin_dir=$5 cc=$6 hold_free_display=$7
cmake=${CMAKE:-cmake} cpack=${CPACK:-cpack}
rm -rf "$out"
mkdir -p "$out"

passed=0 failed=0
check() {  # description command...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
no_search_path() { local dynamic; dynamic=$(readelf -d "$1"); ! grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic"; }
no_tree_path() { local text; text=$(strings -a "$1"); ! grep -qF -e "$source" -e "$build" <<<"$text"; }
is_empty() { [ ! -s "$1" ]; }

# The package and its control fields.
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAILED: cpack"
  exit 1
fi
deb=$out/corvane_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  echo "FAILED: no $deb; cpack made:"
  ls "$out"
  exit 1
fi
check "Package: corvane" test "$(dpkg-deb -f "$deb" Package)" = corvane
check "Version: $version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 'libgdal[0-9]+' 'libstdc\+\+6' libc6; do
  check "Depends names $package: $depends" grep -qE "(^|, )$package( |,|$)" <<<"$depends"
done

# Its files: the host, the plug-in where hosts look for it, the header; nothing else.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/terrain-host ./usr/include/kelmsdkdef.h "./usr/$plugin_dir/corvane.kpl" | sort)
check "the package holds exactly
$expected
but holds
$listed" test "$listed" = "$expected"

root=$out/root
dpkg -x "$deb" "$root"
root=$(realpath "$root")
host=$root/usr/bin/terrain-host
plugin=$root/usr/$plugin_dir/corvane.kpl

# No build-tree path in the package's binaries nor in those `cmake --install` puts under a prefix.
"$cmake" --install "$build" --prefix "$out/prefix" >"$out/install.log"
for file in "$host" "$plugin" "$out/prefix/bin/terrain-host" "$out/prefix/$plugin_dir/corvane.kpl"; do
  check "$file has no RPATH or RUNPATH" no_search_path "$file"
  check "$file names no path of $source or $build" no_tree_path "$file"
done

# The C host test, built against the installed header, on the installed plug-in.
"$cc" -std=c11 -Wall -Wextra -Werror -I "$root/usr/include" "$source/tests/plugin/c_host.c" -ldl -o "$out/c_host"
check "c_host exports on the installed plug-in" "$out/c_host" exports "$plugin"
check "c_host nodisplay on the installed plug-in" "$hold_free_display" CORVANE_FREE_DISPLAY "$out/c_host" nodisplay "$plugin"

# The installed host finds the installed plug-in relative to itself and runs it; on success it prints
# only what was asked for.
check "terrain-host --version" test "$("$host" --version)" = "terrain-host $version"
status=0
QT_QPA_PLATFORM=offscreen "$host" --close-when-shown >"$out/quiet.out" 2>"$out/quiet.err" || status=$?
check "a quiet run ends with exit code 0, not $status: $(cat "$out/quiet.err")" test "$status" -eq 0
check "a quiet run prints nothing: $(cat "$out/quiet.out" "$out/quiet.err")" is_empty "$out/quiet.out"
check "a quiet run prints nothing on stderr: $(cat "$out/quiet.err")" is_empty "$out/quiet.err"
status=0
QT_QPA_PLATFORM=offscreen "$host" --close-when-shown --verbose >/dev/null 2>"$out/verbose.err" || status=$?
check "a verbose run ends with exit code 0, not $status" test "$status" -eq 0
check "the installed host runs the installed plug-in: $(cat "$out/verbose.err")" \
  grep -qF "terrain-host: plug-in \"Animation script creator\" (kind 2) from $plugin" "$out/verbose.err"
check "the installed plug-in showed its map: $(cat "$out/verbose.err")" grep -q "map shown" "$out/verbose.err"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
