#!/bin/sh
# The README's demo prints the report of the example log, both blocks, and
# leaves the repository as it was: no report or intermediate file appears
# beside the example log or in the source folder, and the log is unchanged.
# (The demo makes the program's seven pauses: about 7 s.)
#   usage: check_demo.sh source-folder path/to/qvsum
set -eu
source=$1
program=$2
status=0
if ! command -v setsid >/dev/null 2>&1; then
  echo "setsid is not installed: skipped"
  exit 77
fi
before=$(cksum <"$source/examples/quorvex.log")
output=$(setsid -w "$source/examples/demo" "$program" </dev/null 2>&1) ||
  { echo "the demo failed:"; echo "$output"; exit 1; }

for text in "Message Areas Tossed" "Total Messages Tossed:" "Message Areas Scanned" \
            "Total Messages Scanned:"; do
  printf '%s\n' "$output" | grep -q "$text" || { echo "the demo's report has no \"$text\""; status=1; }
done
for name in qvsum.rpt qv.log qvs.log qv.tmp qvs.tmp; do
  for folder in "$source" "$source/examples"; do
    [ ! -e "$folder/$name" ] || { echo "the demo left $folder/$name"; status=1; }
  done
done
[ "$(cksum <"$source/examples/quorvex.log")" = "$before" ] ||
  { echo "the demo changed examples/quorvex.log"; status=1; }
[ "$status" -eq 0 ] || printf '%s\n' "$output"
exit "$status"
