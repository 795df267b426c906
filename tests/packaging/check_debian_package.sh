#!/bin/sh
# `cpack -G DEB` of a built tree makes a Debian package that holds exactly
# the program, its gzipped manual page, the copyright file and the changelog
# under /usr, says what it is and what it needs, and whose program runs once
# unpacked. The copyright file is Debian's machine-readable form of LICENSE;
# the changelog's latest entry is the package's version. Each library it
# depends on is named with the least version the program needs (libc6 at
# least the newest GLIBC_ symbol version the program asks for), and where
# dpkg-shlibdeps or file is missing (hidden in a mount namespace, where the
# system lets one be made) cpack refuses the .deb and names what it lacks.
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
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libstdc++6; do
  case ", $depends" in
    *", $library (>= "[0-9]*) ;;
    *) echo "the package does not depend on a version of $library: $depends"; status=1 ;;
  esac
done
# A sanitized build's also needs the sanitizer's runtime, whose package
# gives no version.
unversioned=$(printf '%s\n' "$depends" | tr ',' '\n' | grep -v -e '(>= ' -e '^ *lib[a-z]*san[0-9]*$' || true)
[ -z "$unversioned" ] || { echo "Depends names libraries without a version: $unversioned"; status=1; }
if command -v readelf >/dev/null 2>&1; then
  needed=$(readelf -V "$build/qvsum" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
  given=$(printf '%s\n' "$depends" | sed -n 's/.*libc6 (>= \([^)]*\)).*/\1/p')
  dpkg --compare-versions "$given" ge "$needed" ||
    { echo "the package asks for libc6 $given, the program for glibc $needed"; status=1; }
fi

# Without either tool: no .deb, and the reason said.
if unshare -m true 2>/dev/null; then
  for tool in dpkg-shlibdeps file; do
    path=$(command -v "$tool")
    code=0
    unshare -m sh -c 'mount --bind /dev/null "$1" && exec cpack --config "$2" -G DEB -B "$3"' sh \
      "$path" "$build/CPackConfig.cmake" "$scratch/without-$tool" >"$scratch/without.log" 2>&1 || code=$?
    if [ "$code" -eq 0 ] || ls "$scratch/without-$tool"/*.deb >/dev/null 2>&1 ||
       ! grep -q "No .deb: $tool not found (Debian: apt-get install dpkg-dev file)" "$scratch/without.log"; then
      echo "without $tool, cpack -G DEB (exit $code) did not refuse the .deb saying why:"
      cat "$scratch/without.log"
      status=1
    fi
  done
else
  echo "no mount namespace here: cpack without dpkg-shlibdeps or file not tried"
fi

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
