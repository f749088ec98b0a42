#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need (`--windows`: also
# what the Windows cross build and its Wine tests need).
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git patch clang-format ccache
  juce-modules-source fst-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev fontconfig-config fonts-dejavu-core
  libasound2-dev libgl-dev libcurl4-openssl-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth libxtst6 libxcb1-dev python3-xlib
)

# The Windows cross build and its tests under Wine (scripts/build-windows.sh, test-windows.sh),
# only when asked for with --windows. No 32-bit Wine: 32-bit programs cannot start here.
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest wine64)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive

# Another package-manager run (a fresh machine's automatic upgrades, a second build started at
# the same time) may hold apt's and dpkg's locks for minutes: wait for them, up to lock_wait
# seconds, instead of failing at once. apt-get waits for dpkg's locks itself (DPkg::Lock::Timeout);
# for the package lists' lock it does not, so an update that fails while a lock is held is retried.
lock_wait=300
apt_wait=(-o "DPkg::Lock::Timeout=$lock_wait")
lock_files=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# True while another process holds one of those locks (/proc/locks lists each lock with its
# file's inode).
package_lock_held() {
  local f inode
  for f in "${lock_files[@]}"; do
    inode="$(stat -c %i "$f" 2>/dev/null)" || continue
    grep -Eq " [0-9a-f]+:[0-9a-f]+:$inode " /proc/locks 2>/dev/null && return 0
  done
  return 1
}

say_waiting() {
  if package_lock_held; then
    echo "setup: another package-manager run holds its lock (automatic upgrades?); waiting for it, up to $((lock_wait / 60)) minutes"
  fi
}

say_waiting
deadline=$((SECONDS + lock_wait))
update_errors="$(mktemp)"
trap 'rm -f "$update_errors"' EXIT
while :; do
  held_before=0
  if package_lock_held; then held_before=1; fi
  if $SUDO apt-get update -qq "${apt_wait[@]}" 2>"$update_errors"; then
    break
  fi
  if [ "$SECONDS" -lt "$deadline" ] && { [ "$held_before" = 1 ] || package_lock_held; }; then
    echo "setup: still waiting for the package manager's lock"
    sleep 5
  else
    cat "$update_errors" >&2
    echo "setup: apt-get update failed" >&2
    exit 1
  fi
done
cat "$update_errors" >&2
say_waiting
$SUDO apt-get install -y -qq --no-install-recommends "${apt_wait[@]}" "${missing[@]}" >/dev/null \
  || { echo "setup: apt-get install failed for: ${missing[*]}" >&2; exit 1; }
