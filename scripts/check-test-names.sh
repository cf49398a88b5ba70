#!/usr/bin/env bash
# Fails when a parameterised test's row prints as raw bytes in its ctest name ("GetParam() =
# 24-byte object <69-7A ...>"), naming each one: every row struct needs a PrintTo (see
# testsupport::PrintTo) so a failing case reads as its row.
#
#   scripts/check-test-names.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: check-test-names.sh BUILD_DIR}
listing=$(ctest --test-dir "$build" -N) || { echo "check-test-names: ctest -N failed"; exit 1; }
bad=$(printf '%s\n' "$listing" | grep -E 'GetParam\(\) = [0-9]+-byte object' | sed 's/^ *Test *#[0-9]*: //')
if [ -n "$bad" ]; then
  printf '%s\n' "$bad"
  echo "check-test-names: $(printf '%s\n' "$bad" | wc -l) test name(s) print their row as bytes; give the row type a PrintTo"
  exit 1
fi
