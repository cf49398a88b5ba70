#!/usr/bin/env bash
# The main job on its embedded default. Until the update subsystem and the devserver exist it
# runs brakmor on the demo package of the build tree for six seconds of virtual time (300
# frames of 0.02 s) in a scratch home, and exits with brakmor's status.
set -euo pipefail
build=${1:-build}
home=$(mktemp -d "${TMPDIR:-/tmp}/brakmor-demo.XXXXXX")
trap 'rm -rf "$home"' EXIT
"$build/bin/brakmor" --package "$build/demo/package" --home "$home" --fixed-dt 0.02 --frames 300
echo "demo: brakmor ran 300 frames on $build/demo/package and quit cleanly"
