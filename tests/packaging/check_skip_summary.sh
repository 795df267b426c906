#!/bin/sh
# The summary tests/run-all ends with, made from the logs of two ctest runs
# (skipped_run/: a normal and a sanitized build with tmux and mandoc
# missing) and a part left out: each reason once, with how many tests of
# each build it kept from running, the disabled and the passed tests left
# out, then the part.
#   usage: check_skip_summary.sh source-folder
set -eu
source=$1
run=$source/tests/packaging/skipped_run
skips=$(mktemp)
trap 'rm -f "$skips"' EXIT
for folder in build build-asan; do
  "$source/tests/skip_reasons" "$folder" "$run/$folder.ctest-output.txt" "$run/$folder.LastTest.log" >>"$skips"
done
printf '%s\t%s\t%s\n' - fuzzing "clang++ not found" >>"$skips"
expected="skipped: tmux is not installed: the terminal tests need it (3 in build, 1 in build-asan)
skipped: mandoc is not installed (1 in build)
skipped: fuzzing: clang++ not found"
actual=$("$source/tests/skip_summary" "$skips")
if [ "$actual" != "$expected" ]; then
  printf 'the summary is:\n%s\nnot:\n%s\n' "$actual" "$expected"
  exit 1
fi
empty=$(mktemp)
[ "$("$source/tests/skip_summary" "$empty")" = "skipped: nothing" ] ||
  { echo "a run that skipped nothing does not say so"; rm -f "$empty"; exit 1; }
rm -f "$empty"
