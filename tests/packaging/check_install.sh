#!/bin/sh
# `cmake --install` of a built tree puts exactly the program and its manual
# page under the prefix, and under DESTDIR when that is set.
#   usage: check_install.sh build-folder source-folder
set -eu
build=$1
source=$2
here=$(dirname "$0")
scratch=$(mktemp -d)
. "$here/keep_install_manifest.sh"
manual=share/man/man1/qvsum.1  # plain: compressing is the packages' part
status=0

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
"$here/check_installed_tree.sh" "$scratch/prefix" "$source" "$manual" || status=1

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/qvsum >/dev/null
"$here/check_installed_tree.sh" "$scratch/stage/opt/qvsum" "$source" "$manual" || status=1
outside=$(cd "$scratch/stage" && find . ! -type d ! -path './opt/qvsum/*')
[ -z "$outside" ] || { echo "the DESTDIR install wrote outside the prefix: $outside"; status=1; }
exit "$status"
