#!/bin/sh
# `cpack -G TGZ` of a built tree makes a .tar.gz of one folder that holds
# the program, its gzipped manual page and LICENSE as they lie under a
# prefix (bin/, share/man/man1/, share/doc/qvsum/), and whose program runs.
# The source archive (`make package_source`) is one folder holding LICENSE
# and every file the repository tracks, and nothing of a build folder.
#   usage: check_archives.sh build-folder source-folder
set -eu
export LC_ALL=C  # one order for sort and comm
build=$1
source=$2
here=$(dirname "$0")
scratch=$(mktemp -d)
. "$here/make_package.sh"
status=0

make_package TGZ
mkdir "$scratch/binary"
tar -xzf "$package" -C "$scratch/binary"
set -- "$scratch"/binary/*
[ "$#" -eq 1 ] && [ -d "$1" ] || { echo "the .tar.gz does not hold one folder: $*"; exit 1; }
"$here/check_installed_tree.sh" "$1" "$source" share/man/man1/qvsum.1.gz share/doc/qvsum/LICENSE ||
  status=1
cmp -s "$1/share/doc/qvsum/LICENSE" "$source/LICENSE" ||
  { echo "the .tar.gz's LICENSE differs from LICENSE"; status=1; }

rm -rf "$scratch/out"
cpack --config "$build/CPackSourceConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
set -- "$scratch"/out/*.tar.gz
[ "$#" -eq 1 ] && [ -f "$1" ] || { echo "no single source archive: $*"; exit 1; }
tar -tzf "$1" | sed 's|/$||' | sort >"$scratch/entries"
top=$(sed 's|/.*||' "$scratch/entries" | sort -u)
[ "$(printf '%s\n' "$top" | wc -l)" -eq 1 ] || { echo "the source archive holds more than one folder"; exit 1; }
sed -n "s|^$top/||p" "$scratch/entries" >"$scratch/files"
grep -qx LICENSE "$scratch/files" || { echo "the source archive has no LICENSE"; status=1; }
stray=$(grep -E '(^|/)(CMakeCache\.txt|CMakeFiles|_CPack_Packages|install_manifest\.txt)$' "$scratch/files" || true)
[ -z "$stray" ] || { echo "the source archive holds a build folder's files:"; echo "$stray"; status=1; }
if command -v git >/dev/null 2>&1 && git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  missing=$(git -C "$source" ls-files | sort | comm -23 - "$scratch/files")
  [ -z "$missing" ] || { echo "the source archive lacks files the repository tracks:"; echo "$missing"; status=1; }
fi
exit "$status"
