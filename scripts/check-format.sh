#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what the repository's .clang-format makes of it,
# naming each file and the command that fixes them all.
set -uo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (scripts/install-deps.sh)"; exit 1; }
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null) || files=$(find src app tools tests bench fuzz -name '*.cpp' -o -name '*.h')
bad=$(printf '%s\n' $files | xargs -P 4 -n 64 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  printf '%s: not formatted\n' $bad
  echo "check-format: $(printf '%s\n' $bad | wc -l) file(s) differ from .clang-format; fix with: make format"
  exit 1
fi
