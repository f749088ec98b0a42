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
  xvfb xauth libxtst6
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
$SUDO apt-get update -qq || { echo "setup: apt-get update failed" >&2; exit 1; }
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
  || { echo "setup: apt-get install failed for: ${missing[*]}" >&2; exit 1; }
