# shellcheck shell=bash
# Sourced by the scripts that run the plug-ins in the headless Carla build (../shared/hosts/carla):
# where the host is, a private copy of it to run from, and fresh X servers that go with the script.
# Needs $root (the project's folder) set by the caller.
carla="$root/../shared/hosts/carla"

carla_present() { [ -x "$carla/run.sh" ]; }

# The plug-ins the scenarios load: $1 the VST3 bundle, $2 the VST2 library.
carla_plugins() {
  PLUG_VST3="$(realpath "$1")"
  PLUG_VST2="$(realpath "$2")"
  export PLUG_VST3 PLUG_VST2
}

# The host's run-time libraries and the X tools its scenarios use (drag_record.sh's watcher:
# xev, and python3-xlib on the system's Python).
carla_setup() {
  local tool missing=0
  for tool in Xvfb openbox gdb xdotool xwininfo xev import; do
    command -v "$tool" >/dev/null || missing=1
  done
  /usr/bin/python3 -c 'import Xlib' 2>/dev/null || missing=1
  if [ "$missing" = 1 ]; then
    bash "$carla/setup.sh" >/dev/null 2>&1 || { echo "carla: the host's libraries and X tools did not install" >&2; exit 1; }
  fi
}

# Copies the host and our own scenario scripts to $work, a fresh folder removed on exit with the
# X servers started here: the shared folder may be read-only.
carla_copy() {
  work="$(mktemp -d)"
  cp -r "$carla/." "$work/"
  chmod -R u+w "$work"
  cp "$root/scripts/carla/"*.py "$work/"
  servers="$work/servers"
  : >"$servers"
  trap carla_cleanup EXIT
}

carla_cleanup() {
  while read -r pid; do kill "$pid" 2>/dev/null; done <"$servers"
  rm -rf "$work"
}

# Starts a fresh X server (screen size $1, default 1600x1000) and prints its display name; with
# "openbox" as $2 a window manager runs on it.
start_server() {
  local fifo="$work/display-$RANDOM"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1600x1000}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  echo "$!" >>"$servers"
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  if [ "${2:-}" = openbox ]; then
    DISPLAY=":$number" openbox >/dev/null 2>&1 &
    echo "$!" >>"$servers"
    sleep 1
  fi
  echo ":$number"
}
