#!/usr/bin/env bash
# Boot to "Main" with the version check and the resources current, at 60 frames per second:
# brakmor runs the demo package against brakmor-devserver, which announces the installed
# resource version, so the check makes its three requests (server list, client version, update
# query) and nothing is downloaded. Each run is timed from just before the process starts to the
# first log line of the scripts' Main (the demo's "Main.lua version" line). Prints every run and
# the median. Goal: at most 120 ms.
#   bench/boot_bench.sh [BUILD_DIR] [RUNS]    (scripts/bench.sh runs it on the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
runs=${2:-15}
if [ -f "$build/build.ninja" ]; then
  cmake --build "$build" --target brakmor brakmor-devserver brakmor_demo_package >/dev/null
fi
bin=$build/bin
for need in "$bin/brakmor" "$bin/brakmor-devserver" "$build/demo/package"; do
  [ -e "$need" ] || { echo "boot_bench: $need is missing (build $build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brakmor-boot-bench.XXXXXX")
server_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server goes when the write end of its standard input closes, so it ends with this script.
mkfifo "$work/server-in"
"$bin/brakmor-devserver" --exit-on-eof <"$work/server-in" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
exec 3>"$work/server-in"
for _ in $(seq 100); do
  grep -qx ready "$work/server.out" && break
  sleep 0.05
done
grep -qx ready "$work/server.out" || { echo "boot_bench: brakmor-devserver did not start: $(cat "$work/server.err")" >&2; exit 1; }
gateway=$(awk '/^gateway /{print $2}' "$work/server.out")
origin=${gateway%/gateway/json.php}

# The demo package names its servers at port 10240; the copy names this server's port.
cp -R "$build/demo/package" "$work/package"
for file in config/shell.json assets/data/res/internal/config/configurl.txt; do
  sed -i "s#http://127.0.0.1:10240/#$origin/#g" "$work/package/$file"
done

# A returning player's start: the first run makes the home (settings, the language choice), the
# measured ones find it, as every start after the first does.
home=$work/home
# A test device (the package's marker file in the home's files/), so the log keeps the scripts'
# lines the measurement reads; a player's device logs errors only.
marker=$(grep -o '"markerFileName": *"[^"]*"' "$work/package/config/shell.json" | sed 's/.*"\([^"]*\)"$/\1/')
mkdir -p "$home/files" && : >"$home/files/$marker"
run_once() {
  local start line main
  start=$(date +%s%3N)
  "$bin/brakmor" --package "$work/package" --home "$home" --fps 60 --frames 40 --log-level off \
    >/dev/null 2>&1 || true
  line=$(grep -m1 'demo: Main.lua version' "$home/logs/brakmor.log" || true)
  [ -n "$line" ] || { echo "boot_bench: brakmor did not reach Main (see $home/logs/brakmor.log)" >&2; exit 1; }
  # The log's time stamp is local wall-clock time to the millisecond, like the start above.
  main=$(date -d "$(cut -c1-23 <<<"$line")" +%s%3N)
  echo $((main - start))
}
echo "first start (fresh home): $(run_once) ms to Main"
times=()
for i in $(seq "$runs"); do
  t=$(run_once)
  times+=("$t")
  echo "run $i: $t ms to Main"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
echo "boot to Main with the version check, resources current, 60 fps: median ${median} ms" \
  "(min $(head -1 <<<"$sorted"), max $(tail -1 <<<"$sorted"); goal <= 120 ms)"
