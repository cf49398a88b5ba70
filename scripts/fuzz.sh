#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each from its own corpus folder.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
shopt -s nullglob
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
for f in "$build"/bin/*_fuzz; do
  name=$(basename "$f")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  echo "== $name (${seconds}s)"
  "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus" $seeds
done
