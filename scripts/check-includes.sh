#!/usr/bin/env bash
# Checks that the includes between the rooms of source/ run one way only:
#   shell -> engine -> fxnodes -> dsp,  shell -> gui,  gui/panels -> gui/toolkit -> dsp,
#   gui/panels -> fxnodes (the unit panels read the effect-type table there),
#   and every room -> core (the ground floor: helpers that are not signal processing)
# and that every include of our own names its file by its path from source/.
set -euo pipefail
cd "$(dirname "$0")/../source"

# The rooms each room may include, itself first. The folders under gui/panels (editor, presets,
# strips, unit, modulation) are one room: the editor and its panels call each other both ways.
declare -A allowed=(
  [core]="core"
  [dsp]="dsp core"
  [fxnodes]="fxnodes dsp core"
  [engine]="engine fxnodes dsp core"
  [gui/toolkit]="gui/toolkit dsp core"
  [gui/panels]="gui/panels gui/toolkit fxnodes dsp core"
  [shell]="shell engine fxnodes dsp gui/panels gui/toolkit core"
)

# Sets `room` to the room of a path from source/: gui/<x>/... is gui/<x>, any other <x>/... is <x>.
room_of() {
  case "$1" in
    gui/*) room=${1#gui/}; room=gui/${room%%/*} ;;
    *)     room=${1%%/*} ;;
  esac
}

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
failed=0
while IFS=: read -r file _ text; do
  [[ $text =~ $include ]] || continue
  target=${BASH_REMATCH[1]}
  room_of "$file"; from=$room
  room_of "$target"; to=$room
  if [ ! -f "$target" ]; then
    echo "check-includes: source/$file includes \"$target\", which is not a path from source/" >&2
    failed=1
  elif [[ " ${allowed[$from]:-} " != *" $to "* ]]; then
    echo "check-includes: source/$file ($from) includes \"$target\" ($to): wrong way" >&2
    failed=1
  fi
done < <(grep -rnE "$include" --include='*.h' --include='*.cpp' -- *)

if [ "$failed" -ne 0 ]; then
  echo "check-includes: includes must run shell -> engine -> fxnodes -> dsp, shell -> gui, gui/panels -> gui/toolkit -> dsp, all -> core" >&2
  exit 1
fi
echo "check-includes: every include runs the right way"
