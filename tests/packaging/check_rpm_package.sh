#!/bin/sh
# `cpack -G RPM` of a built tree makes an .rpm that holds exactly the
# program, its gzipped manual page and LICENSE (marked as the licence) under
# /usr, says what it is, its licence and what it needs, and whose program
# runs once unpacked. Its changelog is packaging/changelog's, newest entry
# first at the package's version and release; its Packager and URL are the
# .deb's Maintainer and Homepage; rpmlint finds no error in it.
#   usage: check_rpm_package.sh build-folder source-folder
# Exits 77 (skipped) where rpmbuild or rpm2archive is not installed.
set -eu
build=$1
source=$2
here=$(dirname "$0")
for tool in rpmbuild rpm2archive; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done
scratch=$(mktemp -d)
. "$here/make_package.sh"
make_package RPM
status=0

for tag in NAME VERSION RELEASE ARCH SUMMARY DESCRIPTION; do
  [ -n "$(rpm -qp --qf "%{$tag}" "$package" 2>/dev/null)" ] || { echo "the package has no $tag"; status=1; }
done
[ "$(rpm -qp --qf '%{LICENSE}' "$package" 2>/dev/null)" = MIT ] ||
  { echo "the package's licence is not MIT"; status=1; }
rpm -qp --requires "$package" 2>/dev/null | grep -q '^libc\.so\.6' ||
  { echo "the package does not require the C library"; status=1; }
rpm -qp --licensefiles "$package" 2>/dev/null | grep -qx /usr/share/licenses/qvsum/LICENSE ||
  { echo "the package marks no /usr/share/licenses/qvsum/LICENSE as its licence"; status=1; }

# The .deb's fields, as package.cmake gives them.
contact=$(sed -n 's/^set(QVSUM_PACKAGE_CONTACT "\(.*\)"$/\1/p' "$source/packaging/package.cmake")
homepage=$(sed -n 's/^project(.* HOMEPAGE_URL "\([^"]*\)".*/\1/p' "$source/CMakeLists.txt")
[ -n "$contact" ] && [ "$(rpm -qp --qf '%{PACKAGER}' "$package" 2>/dev/null)" = "$contact" ] ||
  { echo "the package's Packager is not \"$contact\""; status=1; }
[ -n "$homepage" ] && [ "$(rpm -qp --qf '%{URL}' "$package" 2>/dev/null)" = "$homepage" ] ||
  { echo "the package's URL is not \"$homepage\""; status=1; }

# The newest entry: the version and release, the date and maintainer, and
# the items' words as packaging/changelog has them.
rpm -qp --changelog "$package" 2>/dev/null >"$scratch/changelog"
release=$(rpm -qp --qf '%{VERSION}-%{RELEASE}' "$package" 2>/dev/null)
trailer=$(sed -n 's/^ -- \(.*\)  \([A-Z][a-z]*\), 0*\([0-9]*\) \([A-Z][a-z]*\) \([0-9]*\) .*/\2 \4 \3 \5 \1/p' \
          "$source/packaging/changelog" | head -n 1)
expected="* $trailer - $release"
[ -n "$trailer" ] && [ "$(head -n 1 "$scratch/changelog")" = "$expected" ] ||
  { echo "the changelog's newest entry starts \"$(head -n 1 "$scratch/changelog")\", not \"$expected\""; status=1; }
words() { tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }
items=$(sed -n '/^ -- /q; s/^  \* //p; s/^    //p' "$source/packaging/changelog" | words)
newest=$(sed -n '2,/^$/{ s/^- //p; s/^  //p; }' "$scratch/changelog" | words)
[ -n "$items" ] && [ "$newest" = "$items" ] ||
  { echo "the changelog's newest items are \"$newest\", not \"$items\""; status=1; }

# Unsigned: signing is the distributor's, with its own key. Debian's
# rpmlint brings no distribution's settings: rpmlint.toml gives those of
# RPM-based ones.
if command -v rpmlint >/dev/null 2>&1; then
  rpmlint -c "$here/rpmlint.toml" "$package" >"$scratch/lint" 2>&1 || true
  cat "$scratch/lint"
  if grep -q ': E: ' "$scratch/lint" || ! grep -q ' 0 errors' "$scratch/lint"; then
    echo "rpmlint finds errors in $(basename "$package")"
    status=1
  fi
else
  echo "rpmlint is not installed: the package was not linted"
fi

mkdir "$scratch/root"
rpm2archive - <"$package" | tar -xzf - -C "$scratch/root"
outside=$(cd "$scratch/root" && find . ! -type d ! -path './usr/*')
[ -z "$outside" ] || { echo "the package installs outside /usr: $outside"; status=1; }
"$here/check_installed_tree.sh" "$scratch/root/usr" "$source" share/man/man1/qvsum.1.gz \
  share/licenses/qvsum/LICENSE || exit 1
cmp -s "$scratch/root/usr/share/licenses/qvsum/LICENSE" "$source/LICENSE" ||
  { echo "the package's licence file differs from LICENSE"; status=1; }
exit "$status"
