#!/bin/sh
# The manual page passes mandoc's checker without a warning: systems that
# show manual pages with mandoc (the BSDs, some Linux distributions) show
# all of it, tables included, as groff does.
#   usage: check_manual_page_mandoc.sh docs/qvsum.1
# Exits 77 (skipped) where mandoc is not installed.
set -eu
page=$1
if ! command -v mandoc >/dev/null 2>&1; then
  echo "mandoc is not installed: skipped"
  exit 77
fi
code=0
messages=$(mandoc -Tlint -W warning "$page" 2>&1) || code=$?
if [ "$code" -ne 0 ] || [ -n "$messages" ]; then
  echo "mandoc -Tlint -W warning $page (exit $code):"
  printf '%s\n' "$messages"
  exit 1
fi
