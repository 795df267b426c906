#!/bin/sh
# lintian, at its pedantic level, finds in the .deb that `cpack -G DEB` makes
# no error, no warning and no missing hardening; what else it says (pedantic
# and informational tags) is shown.
#   usage: check_debian_package_lint.sh build-folder
# Exits 77 (skipped) where lintian is not installed.
set -eu
build=$1
here=$(dirname "$0")
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed: skipped"
  exit 77
fi
scratch=$(mktemp -d)
. "$here/make_package.sh"
make_package DEB

lintian --pedantic --display-info --fail-on none "$package" >"$scratch/tags" 2>"$scratch/errors" ||
  { echo "lintian failed:"; cat "$scratch/errors"; exit 1; }
cat "$scratch/tags"
if grep -E '^[EW]: |hardening' "$scratch/tags" >/dev/null; then
  echo "lintian --pedantic finds errors, warnings or missing hardening in $(basename "$package")"
  exit 1
fi
