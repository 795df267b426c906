#!/bin/sh
# The manual page renders without a single warning, both as man(1) shows it
# and through groff directly, has the sections a reader looks for, and
# explains every error number the program has.
#   usage: check_manual_page.sh docs/qvsum.1 src/base/error_numbers.h
# Exits 77 (skipped) where groff is not installed.
set -eu
page=$1
numbers_header=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed: skipped"
  exit 77
fi

# Renders the page with the command given; fails on any warning.
render() {
  "$@" >"$scratch/text" 2>"$scratch/warnings" || true
  if [ -s "$scratch/warnings" ] || [ ! -s "$scratch/text" ]; then
    echo "$* warns or shows nothing:"
    cat "$scratch/warnings"
    exit 1
  fi
}

if command -v man >/dev/null 2>&1; then
  MANWIDTH=80
  export MANWIDTH
  render man --warnings=w -l "$page"
fi
# -t: the error table is a tbl(1) table; -ww: every warning troff has.
render groff -t -man -Tutf8 -ww "$page"

# Plain text: drop the escape sequences and overstrikes of bold and underline.
sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' "$scratch/text" >"$scratch/plain"

status=0
for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" ERRORS EXAMPLES NOTES \
               "SEE ALSO"; do
  if ! grep -qx "$section" "$scratch/plain"; then
    echo "the manual page has no $section section"
    status=1
  fi
done

# Every number of the program's error table is explained under ERRORS.
sed -n '/^ERRORS$/,/^EXAMPLES$/p' "$scratch/plain" >"$scratch/errors"
for number in $(sed -n 's/.*constexpr int k[A-Za-z]* = \([0-9][0-9]*\);.*/\1/p' "$numbers_header"); do
  if ! grep -Eq "(^|[^0-9])$number([^0-9]|$)" "$scratch/errors"; then
    echo "error $number is missing from the ERRORS section"
    status=1
  fi
done

# A reader looks a number up in ascending order: the table's rows keep it.
sed -n '/^\.TS/,/^\.TE/s/^\([0-9][0-9]*\)|.*/\1/p' "$page" >"$scratch/numbers"
if ! sort -n -c "$scratch/numbers" 2>/dev/null; then
  echo "the ERRORS table is not in ascending order:" $(cat "$scratch/numbers")
  status=1
fi
exit "$status"
