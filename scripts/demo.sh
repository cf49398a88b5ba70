#!/usr/bin/env bash
# The main job, end to end (docs/demo.md): start brakmor-devserver on free loopback ports with
# the demo's update content, point a copy of the demo package at it, and run brakmor on the
# real clock through the version check, the download of the update to resource version 2 and
# its game session. The home persists under the build tree, so the next run finds the
# resources current and skips the download. Exits 0 only when the whole run succeeded.
#
#   scripts/demo.sh [BUILD_DIR]    (make demo runs it after the build)
#   BRAKMOR_DEMO_HOME=DIR          another demo home (default BUILD_DIR/demo-home)
#   BRAKMOR_DEMO_SECONDS=N         the wall-clock limit of the brakmor run (default 120)
set -euo pipefail
build=${1:-build}
bin=$build/bin
content=$build/demo/server
home=${BRAKMOR_DEMO_HOME:-$build/demo-home}
limit=${BRAKMOR_DEMO_SECONDS:-120}
# The demo quits by itself once it has shown everything; the frame count is only a cap.
frames=20000

say() { echo "demo: $*"; }
fail() {
    echo "demo: FAILED: $*" >&2
    exit 1
}

for need in "$bin/brakmor" "$bin/brakmor-devserver" "$build/demo/package" "$content/update.json" \
    "$content/1to2.zip"; do
    [[ -e $need ]] || fail "$need is missing (make build makes it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brakmor-demo.XXXXXX")
package=$work/package
server_pid=
cleanup() {
    exec 3>&-
    if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A home that took another update package than the one served now would stay at its version
# and never fetch the new one, so the home remembers which package it was made with.
patch_md5=$(md5sum "$content/1to2.zip" | cut -d' ' -f1)
patch_size=$(stat -c %s "$content/1to2.zip")
if [[ -f $home/demo-update.md5 ]]; then
    if [[ $(cat "$home/demo-update.md5") != "$patch_md5" ]]; then
        say "the demo's update package changed since $home was made: starting with a fresh home"
        rm -rf "$home"
    fi
elif [[ -d $home && -n $(ls -A "$home") ]]; then
    # Only a home this script made is ever deleted.
    fail "$home is not empty and is no demo home (it has no demo-update.md5): choose another BRAKMOR_DEMO_HOME"
fi
mkdir -p "$home/files"
echo "$patch_md5" >"$home/demo-update.md5"
# A test device (the marker the demo package names): the log shows everything, not only errors.
: >"$home/files/lanternquiver"

version_file=$home/files/data/res/version.txt
before=$(cat "$version_file" 2>/dev/null || echo 1)
# The update replaces the version file, so its identity tells whether this run applied one.
stamp_of() { stat -c '%i %y' "$version_file" 2>/dev/null || echo none; }
before_stamp=$(stamp_of)
if ((before >= 2)); then
    say "the demo home $home already holds resource version $before: the resources are current," \
        "so this run skips the download (delete $home to see the update again)"
else
    say "the demo home $home holds resource version 1: this run downloads and applies the update to version 2"
fi

# The server stops when the write end of its standard input closes, so it goes with this
# script however the script ends; the trap stops it too.
mkfifo "$work/server-in"
# Loopback would deliver the patch at once: sent at half its size per second, the download
# and its progress bar last about two seconds.
throttle=$((patch_size / 2 > 1024 ? patch_size / 2 : 1024))
"$bin/brakmor-devserver" --content "$content" --fault "throttle_bps=$throttle" --exit-on-eof \
    <"$work/server-in" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
exec 3>"$work/server-in"
for _ in $(seq 100); do
    grep -qx ready "$work/server.out" && break
    kill -0 "$server_pid" 2>/dev/null || fail "brakmor-devserver ended: $(cat "$work/server.err")"
    sleep 0.1
done
grep -qx ready "$work/server.out" || fail "brakmor-devserver did not get ready within 10 s"
gateway=$(awk '/^gateway /{print $2}' "$work/server.out")
game=$(awk '/^game /{print $2}' "$work/server.out")
origin=${gateway%/gateway/json.php}
say "brakmor-devserver is up: gateway $gateway, update query $origin/update/query.php, game server $game"

# The demo package names the servers at their default port (10240); a copy of it names the
# ports the OS gave this server.
cp -R "$build/demo/package" "$package"
for file in config/shell.json assets/data/res/internal/config/configurl.txt; do
    sed -i "s#http://127.0.0.1:10240/#$origin/#g" "$package/$file"
    grep -q "$origin/" "$package/$file" || fail "$package/$file names no server at http://127.0.0.1:10240/"
done

say "running brakmor (real clock, at most $limit s)"
status=0
timeout --foreground -k 5 "$limit" "$bin/brakmor" --package "$package" --home "$home" --frames "$frames" \
    --pref demo_pictures=1 ||
    status=$?

log=$home/logs/brakmor.log
after=$(cat "$version_file" 2>/dev/null || echo 1)
# A failed run ends with the last errors of its log, which usually name the cause.
fail_run() {
    if [[ -f $log ]] && grep -qE ' \[(E|X)\] ' "$log"; then
        echo "demo: the last errors in $log:" >&2
        grep -E ' \[(E|X)\] ' "$log" | tail -n 5 | sed 's/^/    /' >&2
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "demo: brakmor-devserver had stopped: $(tail -n 3 "$work/server.err")" >&2
    fi
    fail "$* (brakmor's log: $log)"
}
((status == 124 || status == 137)) && fail_run "brakmor did not finish within $limit s"
((status == 0)) || fail_run "brakmor exited with status $status"
grep -q "demo: Main.lua version 1" "$log" && fail_run "the update did not happen: Main.lua version 1 ran"
((after == 2)) || fail_run "the home holds resource version $after after the run, not 2"
grep -q "demo: Main.lua version 2" "$log" || fail_run "Main.lua version 2 did not run"
grep -q "demo: game session complete" "$log" || fail_run "the game session did not complete"
grep -q "demo: all shown, quitting" "$log" || fail_run "the scripts did not finish the demo"

# The error the session reports on purpose, as the error-collection endpoint received it (asked
# with bash's own /dev/tcp, so the demo needs no HTTP tool).
errors_url=$(awk '/^errors /{print $2}' "$work/server.out")
received_errors() {
    local hostport=${origin#http://}
    exec 5<>"/dev/tcp/${hostport%:*}/${hostport##*:}" || return 1
    printf 'GET /control/errors HTTP/1.0\r\nHost: %s\r\n\r\n' "$hostport" >&5
    cat <&5
    exec 5<&-
}
received=$(received_errors || true)
reported=$(grep -o 'Error: demo: an error reported on purpose[^\"]*' <<<"$received" | head -n 1 || true)
[[ -n $reported ]] || fail_run "the error-collection endpoint $errors_url received no error from the session"
say "the error-collection endpoint $errors_url received the session's error: \"$reported\"" \
    "(user $(grep -o 'userid[^0-9]*[0-9]*' <<<"$received" | head -n 1 | grep -o '[0-9]*$'))"

# The pictures the scripts wrote (demo_pictures=1): the loading screen part-way through the
# download, and the game screen after the session.
pictures=$home/files
grep -q "demo: picture of the game screen" "$log" && [[ -f $pictures/game-screen.png ]] ||
    fail_run "the scripts wrote no picture of the game screen"
if [[ $(stamp_of) != "$before_stamp" ]]; then
    grep -q "demo: picture of the loading screen" "$log" && [[ -f $pictures/loading-screen.png ]] ||
        fail_run "the scripts wrote no picture of the loading screen during the download"
    say "pictures: $pictures/loading-screen.png (the loading screen during the download)" \
        "and $pictures/game-screen.png (the game screen at the end)"
elif [[ -f $pictures/loading-screen.png ]]; then
    say "pictures: $pictures/game-screen.png (the game screen at the end); nothing was downloaded," \
        "so $pictures/loading-screen.png is the one of the run that downloaded"
else
    say "picture: $pictures/game-screen.png (the game screen at the end); nothing was downloaded," \
        "so there is no picture of the loading screen (delete $home to see the download again)"
fi

# The battle test's map screen (demo/src/lua/Demo/MapShowcase.lua) runs without any server, on
# the virtual clock, in a home of its own so the main run's log stays; its screenshot and the
# fog's pictures are copied into the demo home's files/, where the scripts' pictures go.
battle_home=$work/battle-home
mkdir -p "$battle_home/files"
: >"$battle_home/files/lanternquiver"
say "running the battle test's map screen (brakmor --battle-test, virtual clock)"
if ! timeout --foreground -k 5 "$limit" "$bin/brakmor" --package "$package" --home "$battle_home" \
    --battle-test --fixed-dt 0.02 --frames 400 >"$work/battle.out" 2>&1; then
    tail -n 5 "$work/battle.out" >&2
    fail "the battle test's map screen did not run to its end"
fi
grep -q "demo: map: showcase done" "$work/battle.out" ||
    fail "the map screen did not finish: $(grep -E 'demo: map' "$work/battle.out" | tail -n 1)"
for picture in battle-map.png battle-map-fog.png battle-map-blended.png; do
    [[ -s $battle_home/files/$picture ]] || fail "the map screen wrote no $picture"
    cp "$battle_home/files/$picture" "$home/files/$picture"
done
say "the map screen: $(grep -o 'the proxy walked.*' "$work/battle.out" | head -n 1); its screenshot is" \
    "$home/files/battle-map.png, the fog texture and the blended fog beside it" \
    "(battle-map-fog.png, battle-map-blended.png)"

if [[ $(stamp_of) == "$before_stamp" ]]; then
    say "done: the resources were current at version 2, nothing was downloaded;" \
        "Main.lua version 2 played its game session and quit"
else
    ((before >= 2)) && say "the start-up clean-up threw the downloaded data away, so the update was applied again"
    say "done: brakmor updated the resources from version 1 to 2 (1to2.zip, $patch_size bytes), then" \
        "Main.lua version 2 played its game session and quit"
    say "run make demo again to see the resources found current and the download skipped"
fi

# The battle test's UI screen, run on its own (no server needed); its picture goes beside the
# demo's other pictures in the home's files.
"$(dirname "$0")/demo-lists.sh" "$build" "$home/files"
