#!/usr/bin/env bash
# Release build of the plug-ins into dist/. `--install` also copies them to ~/.vst3, ~/.vst and
# ~/.lxvst; `--install-system` copies the VST2 library to /usr/local/lib/lxvst, on Ardour's
# default Linux VST path (Ardour scans no folder in the home for VST2), with sudo unless run as
# root; `--windows` cross-builds the Windows plug-ins into dist/windows instead
# (scripts/build-windows.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# `--windows`: the Windows plug-ins instead, cross-built into dist/windows.
if [ "${1:-}" = "--windows" ]; then
  exec bash scripts/build-windows.sh
fi

bash scripts/setup.sh

build_dir="$root/build/release"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMBFX_BUILD_TESTS=OFF >/dev/null \
  || { echo "build: CMake configuration failed" >&2; exit 1; }
# MBFX_JOBS (or CMake's CMAKE_BUILD_PARALLEL_LEVEL) limits the parallel compile jobs; by default
# the build tool runs about one a core.
jobs=()
if [ -n "${MBFX_JOBS:-}" ]; then
  jobs=(-j "$MBFX_JOBS")
fi
cmake --build "$build_dir" "${jobs[@]}" --target VUZODOVA2_VST3 VUZODOVA2_VST \
  || { echo "build: compilation failed" >&2; exit 1; }

mkdir -p dist
rm -rf dist/VU-ZODOVA2_deza.vst3
cp -R "$build_dir/plugins/VU-ZODOVA2_deza.vst3" dist/
cp "$build_dir/plugins/VU-ZODOVA2_deza.so" dist/VU-ZODOVA2_deza.so
echo "build: plug-ins in $root/dist (VU-ZODOVA2_deza.vst3, VU-ZODOVA2_deza.so)"

if [ "${1:-}" = "--install" ]; then
  mkdir -p ~/.vst3 ~/.vst ~/.lxvst
  rm -rf ~/.vst3/VU-ZODOVA2_deza.vst3
  cp -R dist/VU-ZODOVA2_deza.vst3 ~/.vst3/
  cp dist/VU-ZODOVA2_deza.so ~/.vst/
  cp dist/VU-ZODOVA2_deza.so ~/.lxvst/
  echo "build: installed into ~/.vst3, ~/.vst and ~/.lxvst"
fi

if [ "${1:-}" = "--install-system" ]; then
  system_dir=/usr/local/lib/lxvst
  as_root=()
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "build: $system_dir needs root (run as root or install sudo)" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" install -d "$system_dir"
  "${as_root[@]}" install -m 644 dist/VU-ZODOVA2_deza.so "$system_dir/"
  echo "build: VST2 library installed into $system_dir"
fi
