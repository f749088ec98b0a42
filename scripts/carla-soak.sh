#!/usr/bin/env bash
# Fast corner drags in Carla, many times over (a check for a release, not run by test.sh): for each
# format, N runs, each with a fresh HOME and one drag of the editor's corner in a random direction
# (40 moves 10 ms apart, the seed makes the directions repeatable); prints each run's sizes and how
# many runs ended with the host's window, the editor's window and the stored window size equal.
# Usage: carla-soak.sh [-n RUNS] [-s SEED] <VST3 bundle> <VST2 library> [vst3] [vst2]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/carla/common.sh"
runs=20
seed=1
while getopts "n:s:" option; do
  case "$option" in
    n) runs="$OPTARG" ;;
    s) seed="$OPTARG" ;;
    *) echo "usage: carla-soak.sh [-n RUNS] [-s SEED] <VST3 bundle> <VST2 library> [vst3] [vst2]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
carla_present || { echo "carla-soak: ../shared/hosts/carla not found" >&2; exit 1; }
carla_plugins "$1" "$2"
shift 2
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(vst3 vst2)
carla_setup
carla_copy

RANDOM="$seed"
display="$(start_server 2560x1200 openbox)"
status=0
for format in "${formats[@]}"; do
  equal=0
  for ((i = 1; i <= runs; ++i)); do
    # Any direction, 100 to 400 pixels in x and 40 to 150 in y.
    dx=$(((RANDOM % 2 * 2 - 1) * (100 + RANDOM % 301)))
    dy=$(((RANDOM % 2 * 2 - 1) * (40 + RANDOM % 111)))
    logs="$work/logs/$format-$i"
    mkdir -p "$logs/home"
    line="$(HOME="$logs/home" CARLA_LOGS="$logs" bash "$work/run.sh" "$display" corner_drag.py "$format" 40 0.01 "$dx" "$dy")"
    sizes="$(grep -ho 'CHECK: .*' "$logs"/*.log)"
    echo "$format run $i: ${sizes:-$line}"
    case "$line" in
      *": ok") equal=$((equal + 1)) ;;
      *) cp "$logs"/*.log "/tmp/carla-soak-$format-$i.log" 2>/dev/null && echo "  (log: /tmp/carla-soak-$format-$i.log)" ;;
    esac
  done
  echo "$format: $equal of $runs drags ended with the host's window, the editor's window and the stored size equal"
  [ "$equal" = "$runs" ] || status=1
done
exit "$status"
