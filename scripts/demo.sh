#!/usr/bin/env bash
# The main job on its embedded default. Until the update subsystem and the devserver exist it
# runs brakmor on the demo package of the build tree on the virtual clock (0.02 s a frame) in a
# scratch home. The demo's scripts quit once they have shown everything; virtual-clock frames
# are not paced, so a worker job may finish hundreds of frames after it started on a loaded
# machine, and the frame count is only a cap far above what the demo needs.
set -euo pipefail
build=${1:-build}
# The demo quits by itself once it has shown everything; the frame count is only a cap.
frames=20000
home=$(mktemp -d "${TMPDIR:-/tmp}/brakmor-demo.XXXXXX")
trap 'rm -rf "$home"' EXIT
"$build/bin/brakmor" --package "$build/demo/package" --home "$home" --fixed-dt 0.02 --frames "$frames"
echo "demo: brakmor ran the demo package of $build and quit cleanly"
