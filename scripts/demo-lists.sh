#!/usr/bin/env bash
# The battle test's UI screen (docs/demo.md): runs brakmor --battle-test on the demo package
# with demo/input/lists.json replayed over it (a scrolled recycling list, a pull-to-refresh, a
# gem dragged onto a slot, a tween) and leaves its picture battle-lists.png in OUT_DIR (by
# default the demo home's files, beside the demo's other pictures). Exits 0 only when every
# reaction showed in the log.
#
#   scripts/demo-lists.sh [BUILD_DIR [OUT_DIR]]    (scripts/demo.sh runs it at its end)
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
shots=${2:-${BRAKMOR_DEMO_HOME:-$build/demo-home}/files}
say() { echo "demo: $*"; }
fail() {
    echo "demo: FAILED: $*" >&2
    exit 1
}
[[ -e $build/bin/brakmor && -e $build/demo/package ]] || fail "$build/bin/brakmor or $build/demo/package is missing (make build makes them)"
mkdir -p "$shots"
home=$(mktemp -d "${TMPDIR:-/tmp}/brakmor-lists.XXXXXX")
trap 'rm -rf "$home"' EXIT
# A test device: the log keeps the scripts' lines.
mkdir -p "$home/files" && : >"$home/files/lanternquiver"
log=$home/run.log
say "the battle test's UI screen, with a player's touches replayed from demo/input/lists.json"
"$build/bin/brakmor" --battle-test --package "$build/demo/package" --home "$home" --fixed-dt 0.02 \
    --frames 300 --pref demo_screen=lists --input "$root/demo/input/lists.json" --screenshot "$shots/battle-lists.png" >"$log" 2>&1 ||
    fail "brakmor --battle-test failed; its log: $(tail -n 20 "$log")"
grep "demo: lists:" "$log" | sed 's/^\[I\] /  /'
for want in "refresh 1: 8 mails" "Gem dropped in" "back to its place" "gold: bar full" "still 21 alive"; do
    grep -q "demo: lists:.*$want" "$log" || fail "the UI screen did not show \"$want\""
done
say "the UI screen's picture: $shots/battle-lists.png"
