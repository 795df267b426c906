#!/bin/sh
# Configured with QVSUM_STATIC, the program is linked statically: it names
# no dynamic loader and no shared library, so it runs on systems whose C
# library is older than the build machine's; and it runs the README's demo.
# Builds the program alone (no tests) in the folder given.
#   usage: check_static_build.sh source-folder build-folder c++-compiler
# Exits 77 (skipped) where readelf is not installed.
set -eu
source=$1
folder=$2
compiler=$3
here=$(dirname "$0")
if ! command -v readelf >/dev/null 2>&1; then
  echo "readelf is not installed: skipped"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
{ cmake -S "$source" -B "$folder" -DQVSUM_STATIC=ON -DQVSUM_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" &&
  cmake --build "$folder" --target qvsum -j2; } >"$log" 2>&1 ||
  { cat "$log"; exit 1; }
program=$folder/qvsum

status=0
if readelf -l "$program" | grep -q 'INTERP'; then
  echo "the static program names a dynamic loader:"
  readelf -l "$program" | grep -A1 INTERP
  status=1
fi
if readelf -d "$program" | grep -q '(NEEDED)'; then
  echo "the static program needs shared libraries:"
  readelf -d "$program" | grep '(NEEDED)'
  status=1
fi
"$here/check_demo.sh" "$source" "$program" || status=1
exit "$status"
