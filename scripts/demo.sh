#!/usr/bin/env bash
# The main job on its embedded default: runs brakmor on the demo package.
set -euo pipefail
build=${1:-build}
home=$(mktemp -d "${TMPDIR:-/tmp}/brakmor-demo.XXXXXX")
trap 'rm -rf "$home"' EXIT
"$build/bin/brakmor" --package "$build/demo/package" --home "$home" --fixed-dt 0.02 --frames 300
