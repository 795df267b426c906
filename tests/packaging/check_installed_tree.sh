#!/bin/sh
# An installed tree holds exactly bin/qvsum, the manual page and the other
# files named, under the given root; the manual page, plain or gzipped, is
# the project's own, and the program runs: on a log that does not exist it
# ends with error 53 (a path without pauses, so quick).
#   usage: check_installed_tree.sh root source-folder manual-page [file...]
#   (the manual page and the files relative to the root)
set -eu
root=$1
source=$2
manual=$3
shift 2
status=0

expected=$(printf './%s\n' bin/qvsum "$@" | sort)
actual=$(cd "$root" && find . ! -type d | sort)
if [ "$actual" != "$expected" ]; then
  echo "installed under $root:"
  echo "$actual"
  echo "expected:"
  echo "$expected"
  exit 1
fi
case $manual in
  *.gz) gzip -dc "$root/$manual" ;;
  *) cat "$root/$manual" ;;
esac | cmp -s - "$source/docs/qvsum.1" ||
  { echo "the installed manual page $manual differs from docs/qvsum.1"; status=1; }

# setsid takes away the controlling terminal: it draws on no one's screen.
if command -v setsid >/dev/null 2>&1; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  code=0
  (cd "$scratch" && setsid -w "$root/bin/qvsum" no-such.log </dev/null >/dev/null 2>&1) || code=$?
  [ "$code" -eq 53 ] || { echo "$root/bin/qvsum on a missing log exited $code, not 53"; status=1; }
else
  echo "setsid is not installed: $root/bin/qvsum was not started"
fi
exit "$status"
