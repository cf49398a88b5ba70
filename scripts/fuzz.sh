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
  extra=()
  if [ "$name" = engine_font_fuzz ]; then
    # A whole real font (too big for the repository) from the Debian package as a seed.
    font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    [ -f "$font" ] && cp -n "$font" "$corpus/"
    extra=(-max_len=400000)
  fi
  echo "== $name (${seconds}s)"
  "$f" -max_total_time="$seconds" -print_final_stats=1 "${extra[@]}" "$corpus" $seeds
done
