#!/bin/sh
# The program is built as distributions build theirs: a position-independent
# program whose relocations are resolved and made read-only at start, the
# stack guarded (it calls __stack_chk_fail) and the C library's checked
# functions used; every source of it compiled with stack clash probes and
# format checks, and on x86-64 each object marked for the processor's checks
# of jumps and returns (the program itself is marked only where the C
# library's start files are too).
#   usage: check_hardening.sh build-folder source-folder
# Exits 77 (skipped) where readelf is not installed.
set -eu
build=$1
source=$(cd "$2" && pwd)
program=$build/qvsum
if ! command -v readelf >/dev/null 2>&1; then
  echo "readelf is not installed: skipped"
  exit 77
fi
commands=$(mktemp)
trap 'rm -f "$commands"' EXIT
status=0
fail() { echo "$*"; status=1; }

readelf -h "$program" | grep -q 'Type: *DYN' || fail "the program is not position-independent"
readelf -d "$program" | grep -q 'BIND_NOW' || fail "the program's relocations are not resolved at start"
readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "the program has no read-only relocations"
symbols=$(readelf --dyn-syms -W "$program")
printf '%s\n' "$symbols" | grep -q ' __stack_chk_fail' || fail "the program's stack is not guarded"
printf '%s\n' "$symbols" | grep -Eq ' __[a-z0-9]+_chk' ||
  fail "the program calls none of the C library's checked functions"

# The compile commands of the program's own sources.
awk -v sources="$source/src/" '
  /"command":/ { command = $0 }
  /"file":/ && index($0, "\"" sources) { print command }
' "$build/compile_commands.json" >"$commands"
[ -s "$commands" ] || fail "no compile command of the program's sources found"
for flag in -fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security; do
  if grep -v -e " $flag " "$commands" | grep -q .; then
    fail "a source of the program is compiled without $flag"
  fi
done

if [ "$(uname -m)" = x86_64 ]; then
  for object in $(find "$build/src" -name '*.o'); do
    readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' ||
      fail "$object is not marked for the processor's checks of jumps and returns"
  done
fi
exit "$status"
