#!/bin/sh
# `cpack -G DEB` of a built tree makes a Debian package that holds exactly
# the program, its gzipped manual page, the copyright file and the changelog
# under /usr, says what it is and what it needs, and whose program runs once
# unpacked. The copyright file is Debian's machine-readable form of LICENSE;
# the changelog's latest entry is the package's version.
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
. "$here/make_package.sh"
make_package DEB
status=0

for field in Package Version Architecture Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$package" "$field")" ] || { echo "the package has no $field"; status=1; }
done
dpkg-deb -f "$package" Depends | grep -q 'libc6' ||
  { echo "the package does not depend on the C library"; status=1; }

dpkg-deb -x "$package" "$scratch/root"
outside=$(cd "$scratch/root" && find . ! -type d ! -path './usr/*')
[ -z "$outside" ] || { echo "the package installs outside /usr: $outside"; status=1; }
doc=share/doc/qvsum
"$here/check_installed_tree.sh" "$scratch/root/usr" "$source" share/man/man1/qvsum.1.gz \
  "$doc/copyright" "$doc/changelog.gz" || exit 1

copyright=$scratch/root/usr/$doc/copyright
[ "$(head -n 1 "$copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  { echo "the copyright file is not in the machine-readable format"; status=1; }
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qx "Copyright: $holder" "$copyright" ||
  { echo "the copyright file does not name LICENSE's holder \"$holder\""; status=1; }
[ "$(grep -cx 'License: Expat' "$copyright")" -eq 2 ] ||
  { echo "the copyright file lacks the Expat licence for its files or the licence's text"; status=1; }
# A line of blanks would end the paragraph there: an empty line is " .".
! grep -qE '^[[:blank:]]+$' "$copyright" ||
  { echo "the copyright file has a line of blanks"; status=1; }
# The licence's text, its field's lines unindented and " ." lines emptied.
sed -n -e 's/^ \.$//p' -e t -e 's/^ //p' "$copyright" >"$scratch/terms"
sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | cmp -s - "$scratch/terms" ||
  { echo "the copyright file's licence text is not LICENSE's:"; cat "$scratch/terms"; status=1; }

version=$(dpkg-deb -f "$package" Version)
latest=$(gzip -dc "$scratch/root/usr/$doc/changelog.gz" | head -n 1)
case $latest in
  "qvsum ($version) "*) ;;
  *) echo "the changelog's latest entry \"$latest\" is not version $version"; status=1 ;;
esac
exit "$status"
