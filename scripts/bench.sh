#!/usr/bin/env bash
# Runs every benchmark binary of a release build, one after another.
set -euo pipefail
build=${1:-build-release}
shopt -s nullglob
for b in "$build"/bin/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
for s in bench/*.sh; do
  echo "== $(basename "$s")"
  bash "$s" "$build"
done
