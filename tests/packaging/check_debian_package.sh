#!/bin/sh
# `cpack -G DEB` of a built tree makes a Debian package that holds exactly
# the program and its manual page under /usr, says what it is and what it
# needs, and whose program runs once unpacked.
#   usage: check_debian_package.sh build-folder source-folder
# Exits 77 (skipped) where dpkg-deb is not installed.
set -eu
build=$1
source=$2
here=$(dirname "$0")
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "dpkg-deb is not installed: skipped"
  exit 77
fi
scratch=$(mktemp -d)
. "$here/keep_install_manifest.sh"
status=0

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
set -- "$scratch"/out/*.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || { echo "cpack made no single .deb: $*"; exit 1; }
package=$1

for field in Package Version Architecture Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$package" "$field")" ] || { echo "the package has no $field"; status=1; }
done
dpkg-deb -f "$package" Depends | grep -q 'libc6' ||
  { echo "the package does not depend on the C library"; status=1; }

dpkg-deb -x "$package" "$scratch/root"
outside=$(cd "$scratch/root" && find . ! -type d ! -path './usr/*')
[ -z "$outside" ] || { echo "the package installs outside /usr: $outside"; status=1; }
"$here/check_installed_tree.sh" "$scratch/root/usr" "$source" || status=1
exit "$status"
