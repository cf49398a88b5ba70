#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each from its own corpus folder, and fails when any
# target finds a crash (the input is kept as <build>/artifacts/<target>/crash-*).
#
#   scripts/fuzz.sh [BUILD] [SECONDS]
#   FUZZ_TARGETS="zip_fuzz scene_fuzz"  only these targets
#   FUZZ_FLAGS="-jobs=4 -workers=4"     more libFuzzer flags (at most 4 processes here)
#
# Seeds: fuzz/corpus/<target>/ (small, committed) plus the project's own fixtures gathered into
# <build>/seeds/<target>/: the demo package the fuzz build packs (its bundles, their indexes and
# manifest, its scene, template and settings files) and the demo sources.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
shopt -s nullglob globstar
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

gather() {
  local name=$1 dir=$build/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  local pkg=$build/demo f
  # Seeds are named by their content, so the same file met twice is one seed. Files over 64 KiB
  # (the demo's terrain bundle) are left out: every mutation of them would cost as much.
  put() {
    [ -f "$1" ] && [ "$(stat -c %s "$1")" -le 65536 ] && cp "$1" "$dir/$(md5sum <"$1" | cut -c1-16)"
    return 0
  }
  # One entry of a zip file as one seed.
  put_entry() {
    command -v unzip >/dev/null || return 0
    unzip -p "$1" "$2" >"$dir/entry" 2>/dev/null && put "$dir/entry"
    rm -f "$dir/entry"
  }
  case $name in
    engine_bundle_index_fuzz)
      for f in "$pkg"/package*/**/*.bundle "$pkg"/package*/assets/data/data; do
        put "$f"
        put_entry "$f" index.json
      done ;;
    engine_manifest_fuzz)
      for f in "$pkg"/package*/assets/data/data; do put_entry "$f" assets/AssetBundleManifest.json; done ;;
    zip_fuzz)
      for f in "$pkg"/package*/**/*.bundle "$pkg"/package*/assets/data/data; do put "$f"; done ;;
    scene_fuzz)
      for f in demo/**/*.json; do
        case $f in */bundle.json | */config/* | demo/server/*) ;; *) put "$f" ;; esac
      done ;;
    shell_config_fuzz)
      for f in demo/**/config/shell.json; do put "$f"; done ;;
    engine_png_fuzz)
      for f in $(git ls-files '*.png' 2>/dev/null); do put "$f"; done ;;
  esac
}

failed=()
for f in "$build"/bin/*_fuzz; do
  name=$(basename "$f")
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  gather "$name"
  dirs=("$corpus" "$build/seeds/$name")
  [ -d "fuzz/corpus/$name" ] && dirs+=("fuzz/corpus/$name")
  extra=()
  if [ "$name" = engine_font_fuzz ]; then
    # A whole real font (too big for the repository) from the Debian package as a seed.
    font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    [ -f "$font" ] && cp -n "$font" "$corpus/"
    extra=(-max_len=400000)
  fi
  echo "== $name (${seconds}s)"
  # shellcheck disable=SC2086
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "${extra[@]}" ${FUZZ_FLAGS:-} "${dirs[@]}"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes found by: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
