#!/usr/bin/env bash
# Random use of the editor in Carla (a check for a release, not run by test.sh): the host's
# monkey.sh for every seed, format and instance mode given, each on a fresh X server with a
# window manager and a fresh HOME; prints each run's result line (ok, or the first crash, X error
# or hang) and a count at the end. Logs stay in the logs folder (default /tmp/carla-monkey).
# Usage: carla-monkey.sh [-t SECONDS] [-f "vst3 vst2"] [-m "one two"] [-j JOBS] [-d FIRST_DISPLAY]
#                        [-o LOGS] <VST3 bundle> <VST2 library> SEED...
# -j runs that many at once (each takes about a core); -d is the first X display number tried.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/carla/common.sh"
seconds=300
formats="vst3 vst2"
modes="one two"
parallel=1
first_display=130
logs=/tmp/carla-monkey
while getopts "t:f:m:j:d:o:" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    f) formats="$OPTARG" ;;
    m) modes="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    d) first_display="$OPTARG" ;;
    o) logs="$OPTARG" ;;
    *) echo "carla-monkey: see the usage at the head of $0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 3 ] || { echo "carla-monkey: give the two plug-ins and at least one seed" >&2; exit 2; }
carla_present || { echo "carla-monkey: ../shared/hosts/carla not found" >&2; exit 1; }
carla_plugins "$1" "$2"
shift 2
carla_setup
carla_copy
mkdir -p "$logs"
export CARLA_LOGS="$logs"
echo "carla-monkey: $seconds s a run, logs in $logs"

# A display number that no X server and no run of ours holds; the run's marker holds it.
claim_display() {
  local d="$first_display"
  while [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ] || [ -e "$work/display-$d" ]; do
    d=$((d + 1))
  done
  : >"$work/display-$d"
  echo "$d"
}

one_run() {
  local display="$1" line
  shift
  mkdir -p "$work/home-$display-$$"
  line="$(MONKEY_HOME="$work/home-$display-$$" bash "$work/monkey.sh" ":$display" "$@")"
  rm -f "$work/display-$display"
  echo "$line" | tee -a "$work/results"
}

: >"$work/results"
for seed in "$@"; do
  for format in $formats; do
    for mode in $modes; do
      while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
      one_run "$(claim_display)" "$format" "$seed" "$seconds" "$mode" &
    done
  done
done
wait
total="$(grep -c . "$work/results")"
ok="$(grep -c ': ok$' "$work/results")"
echo "carla-monkey: $ok of $total runs ok"
[ "$ok" = "$total" ]
