#!/usr/bin/env bash
# Runs the plug-ins in a real host: the headless Carla build in ../shared/hosts/carla, each
# scenario under its own 60 s watchdog with a fresh HOME (so a fresh settings file), in both
# formats. The editor opens on a bare X server (no window manager, no other client: the plug-in
# is the server's first client), and two instances open, close and remove their editors in each
# of the host's orders. With a window manager: fast corner drags end with the host's window, the
# editor's window and the stored window size equal, and where the mouse was released (a VST3 drag
# that ends elsewhere passes only where Carla, not the plug-in, first set the older size); Tab and
# Return, from the low band's power button on, collapse no effect unit; keys typed after a click
# reach the clicked control; a menu or chooser open when the host hides the editor or
# removes the plug-in, or both one after the other, leaves nothing of the editor on screen. The
# VST2 plug-in's latency change reaches Carla, announced with the VST 2.4 number (13), and no call
# of the plug-in's carries a number no VST 2.4 host knows.
# Usage: carla-scenarios.sh <VST3 bundle> <VST2 library>. Without the host it says SKIPPED and
# exits 0 (then nothing has run in a real host), or fails under MBFX_REQUIRE_ALL=1 (CI).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/carla/common.sh"
if ! carla_present; then
  if [ "${MBFX_REQUIRE_ALL:-0}" = 1 ]; then
    echo "carla: ../shared/hosts/carla not found, and MBFX_REQUIRE_ALL=1 requires the real host" >&2
    exit 1
  fi
  echo "carla: real-host scenarios SKIPPED: ../shared/hosts/carla not found; the plug-ins did not run in a real host"
  exit 0
fi
carla_plugins "$1" "$2"
carla_setup
carla_copy
# Stands in the VST2 plug-in's place and logs the numbers of its calls into Carla (latency_change.py).
"${CC:-cc}" -shared -fPIC -o "$work/vst2_call_log.so" "$root/scripts/carla/vst2_call_log.c" -ldl \
  || { echo "carla: the VST2 call log library did not build" >&2; exit 1; }

# Each run's log in a folder of its own, so a check below can read it.
failed=0
runs=0
run_log=""
run() {
  local logs="$work/logs/$format-$((++runs))" line
  mkdir -p "$logs/home"
  line="$(HOME="$logs/home" CARLA_LOGS="$logs" bash "$work/run.sh" "$@")" || failed=1
  echo "carla: $line"
  run_log="$(ls "$logs"/*.log 2>/dev/null | head -n 1)"
  [ -n "$run_log" ] && grep -o 'CHECK: .*' "$run_log" | sed 's/^/carla:   /'
  case "$line" in
    *": ok") ;;
    *) failed=1
       [ -n "$run_log" ] && tail -n 20 "$run_log" >&2 ;;
  esac
}

# Fails the run before with a reason, and shows the end of its log.
fail_check() {
  echo "carla:   CHECK FAILED: $1"
  failed=1
  [ -f "$run_log" ] && tail -n 20 "$run_log" >&2
}

# drag_lands.py's verdict: the drag ended where the mouse was released (the host's window and
# the editor's own window at the size the release point asks for).
check_drag_lands() {
  [ -f "$run_log" ] || { fail_check "no log"; return; }
  local verdict
  verdict="$(grep -oE '(LANDS|ELSEWHERE) host .*' "$run_log" | tail -n 1)"
  case "$verdict" in
    LANDS*) echo "carla:   CHECK: drag lands: $verdict" ;;
    ELSEWHERE*) fail_check "drag ended elsewhere: $verdict" ;;
    *) fail_check "no verdict logged" ;;
  esac
}

# One drag_lands.py run (VST3) watched by drag_record.sh: every client's ConfigureWindow requests
# through the X server's RECORD extension, beside Carla's log. Carla's log alone cannot tell who
# took a drag back to an older size (it logs handlePluginUIResized with that size also when it
# follows the plug-in's window); drag_who.py's verdict can. The drag must land, or end elsewhere
# only where Carla's side first set the older size after the drag's last request (Carla's onSize,
# or the window manager carrying out Carla's older requests: a fault of the host's, which the
# check line names). Where the plug-in moved first, or nobody is seen doing it, the check fails.
# Arguments: the display, then drag_lands.py's (DX DY STEPS SLEEP).
run_recorded_drag() {
  local out="$work/logs/$format-$((++runs))" lines line verdict
  lines="$(bash "$work/drag_record.sh" "$1" "$out" vst3 "${@:2}" 2>&1)" || failed=1
  line="$(grep -m 1 "drag_lands.py" <<<"$lines")"
  verdict="$(tail -n 1 <<<"$lines")"
  echo "carla: ${line:-no result line}"
  run_log="$(ls "$out"/*.log 2>/dev/null | head -n 1)"
  case "$line" in
    *": ok") ;;
    *) fail_check "the run did not end ok"; return ;;
  esac
  verdict="${verdict#"$out": }"
  case "$verdict" in
    LANDS*) echo "carla:   CHECK: drag lands: $verdict" ;;
    ELSEWHERE*"first to the older size: Carla,"*)
      echo "carla:   CHECK: drag ended elsewhere, Carla's side set the older size first (the host's fault): $verdict" ;;
    ELSEWHERE*"first to the older size: plug-in,"*) fail_check "the plug-in took the drag back to an older size: $verdict" ;;
    *) fail_check "drag not seen to land: $verdict"
       python3 "$work/drag_who.py" -s "$out" >&2 ;;
  esac
}

# The units' collapse states after each walk of tab_walk.py: all as a fresh state has them.
check_tab_walk() {
  [ -f "$run_log" ] || { fail_check "no log"; return; }
  local fresh="0_1_1_1_1" walks changed
  # Not anchored: the host's own output may share a line with the scenario's.
  walks="$(grep -oE "tabs [0-9]+ \[.*\]" "$run_log")"
  changed="$(grep -vF "[(b'1', b'$fresh'), (b'2', b'$fresh'), (b'3', b'$fresh')]" <<<"$walks" | head -n 1)"
  if [ "$(grep -c . <<<"$walks")" != "$1" ]; then
    fail_check "tab walk: $(grep -c . <<<"$walks") of $1 walks logged"
  elif [ -n "$changed" ]; then
    fail_check "tab walk changed a collapse state: $changed"
  else
    echo "carla:   CHECK: tab walk: $1 walks, every collapse state as a fresh state has it ($fresh)"
  fi
}

# orphan_popup.py lists the plug-in's visible X windows (by process) beyond the editor at each
# stage: a popup must have been open, and nothing may be left once the host hid the editor and
# the user pressed Escape and clicked there, or once the host removed the plug-in.
check_orphans() {
  [ -f "$run_log" ] || { fail_check "no log"; return; }
  local open left
  open="$(grep -m 1 -oE 'popup_open plug-in windows beyond the editor: \[.*\]' "$run_log")"
  left="$(grep -m 1 -oE "$1 plug-in windows beyond the editor: \[.*\]" "$run_log")"
  if [ -z "$open" ] || [ "${open#*editor: }" = "[]" ]; then
    fail_check "no popup was open"
  elif [ -z "$left" ]; then
    fail_check "no $1 line logged"
  elif [ "${left#*editor: }" != "[]" ]; then
    fail_check "left on screen at $1: ${left#*editor: }"
  else
    echo "carla:   CHECK: the popup was open; nothing of the editor left on screen at $1"
  fi
}

# One format's scenarios, one after the other, on X servers of its own.
scenarios() {
  local bare managed wide scenario
  bare="$(start_server)"
  run "$bare" editor_open.py "$format"

  managed="$(start_server 1600x1000 openbox)"
  for scenario in s1 s2 s3 s4 s5 s6 s7; do
    run "$managed" two_instances.py "$format" "$scenario"
  done
  # The limiter switched on and off: Carla learns each latency, and for VST2 the plug-in announced
  # it with 13 (Carla reported no VST3 latency change within 20 s of the switch). A lost call waits
  # out two bounds of 20 s: a watchdog of 2 minutes.
  if [ "$format" = vst2 ]; then
    RUN_HALFSECS=240 run "$managed" latency_change.py "$format" "$work/vst2_call_log.so"
  fi

  # Room on the screen for drags that grow the editor. The corner drags as a user's quick hand
  # makes them, 40 moves 10 ms apart: larger, smaller, and to the right and up. The Tab walks: the
  # low band's power button clicked on and off, then Tab k times (k < 12) and Return, from a fresh
  # state each time the walk starts (tab_walk.py). The key probe: Return, Tab and an arrow after a
  # click, each changing what the state shows (the walk passes also where keys are lost).
  wide="$(start_server 2560x1200 openbox)"
  run "$wide" corner_drag.py "$format" 40 0.01 300 100 -350 -120 250 -40
  # One more fast drag, which must end where it was released; VST3 also a slow one (50 ms apart),
  # both watched for who moves first.
  if [ "$format" = vst3 ]; then
    run_recorded_drag "$wide" 243 -61 40 0.01
    run_recorded_drag "$wide" 243 -61 40 0.05
  else
    run "$wide" drag_lands.py "$format" 243 -61 40 0.01
    check_drag_lands
  fi
  run "$wide" tab_walk.py "$format" "$tab_walks"
  check_tab_walk "$tab_walks"
  # Its four checks may each wait long on a busy machine: a watchdog of 3 minutes.
  RUN_HALFSECS=360 run "$wide" key_probe.py "$format"
  for scenario in combo saveas setfolder; do
    run "$wide" orphan_popup.py "$format" "$scenario"
    check_orphans after_click
  done
  run "$wide" orphan_popup.py "$format" remove
  check_orphans after_remove
  run "$wide" hide_then_remove.py "$format" saveas
  return "$failed"
}

# The two formats side by side (the scenarios mostly wait on the host's own pauses); each one's
# lines are shown together once both are done.
tab_walks=12
formats=(vst3 vst2)
pids=()
for format in "${formats[@]}"; do
  scenarios >"$work/$format.out" 2>&1 &
  pids+=("$!")
done
for i in "${!formats[@]}"; do
  wait "${pids[i]}" || failed=1
  cat "$work/${formats[i]}.out"
done

exit "$failed"
