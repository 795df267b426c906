#!/bin/sh
# `cpack -G RPM` of a built tree makes an .rpm that holds exactly the
# program, its gzipped manual page and LICENSE (marked as the licence) under
# /usr, says what it is, its licence and what it needs, and whose program
# runs once unpacked.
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

mkdir "$scratch/root"
rpm2archive - <"$package" | tar -xzf - -C "$scratch/root"
outside=$(cd "$scratch/root" && find . ! -type d ! -path './usr/*')
[ -z "$outside" ] || { echo "the package installs outside /usr: $outside"; status=1; }
"$here/check_installed_tree.sh" "$scratch/root/usr" "$source" share/man/man1/qvsum.1.gz \
  share/licenses/qvsum/LICENSE || exit 1
cmp -s "$scratch/root/usr/share/licenses/qvsum/LICENSE" "$source/LICENSE" ||
  { echo "the package's licence file differs from LICENSE"; status=1; }
exit "$status"
