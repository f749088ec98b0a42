#!/usr/bin/env bash
# Runs the plug-ins in a real host: the headless Carla build in ../shared/hosts/carla, each
# scenario under its own 60 s watchdog. The editor opens on a bare X server (no window manager,
# no other client: the plug-in is the server's first client), and two instances open, close and
# remove their editors in each of the host's orders, in both formats.
# Usage: carla-scenarios.sh <VST3 bundle> <VST2 library>. Skips (exit 0) without the host.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
carla="$root/../shared/hosts/carla"
if [ ! -x "$carla/run.sh" ]; then
  echo "carla: ../shared/hosts/carla not found; real-host scenarios skipped"
  exit 0
fi
export PLUG_VST3="$(realpath "$1")" PLUG_VST2="$(realpath "$2")"

if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null || ! command -v gdb >/dev/null; then
  bash "$carla/setup.sh" >/dev/null 2>&1 || { echo "carla: the host's libraries did not install" >&2; exit 1; }
fi

# The scenarios run from a copy: the shared folder may be read-only.
work="$(mktemp -d)"
cp -r "$carla/." "$work/"
export CARLA_LOGS="$work/logs"

# The servers' process IDs, one a line (start_server runs in a subshell).
servers="$work/servers"
: >"$servers"
cleanup() {
  while read -r pid; do kill "$pid" 2>/dev/null; done <"$servers"
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a fresh X server and prints its display name.
start_server() {
  local fifo="$work/display-$RANDOM"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  echo "$!" >>"$servers"
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  echo ":$number"
}

failed=0
run() {
  local line
  line="$(bash "$work/run.sh" "$@")" || failed=1
  echo "carla: $line"
  case "$line" in
    *": ok") ;;
    *) failed=1
       local log="${line##*log: }"
       log="${log%)}"
       [ -f "$log" ] && tail -n 20 "$log" >&2 ;;
  esac
}

for format in vst3 vst2; do
  bare="$(start_server)"
  run "$bare" editor_open.py "$format"
done

managed="$(start_server)"
DISPLAY="$managed" openbox >/dev/null 2>&1 &
echo "$!" >>"$servers"
sleep 1
for format in vst3 vst2; do
  for scenario in s1 s2 s3 s4 s5 s6 s7; do
    run "$managed" two_instances.py "$format" "$scenario"
  done
done

exit "$failed"
