#!/usr/bin/env bash
# Release build of the plug-ins into dist/. `--install` also copies them to ~/.vst3, ~/.vst and
# ~/.lxvst (where Ardour looks for VST2 plug-ins); `--windows` cross-builds the Windows plug-ins
# into dist/windows instead (scripts/build-windows.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# `--windows`: the Windows plug-ins instead, cross-built into dist/windows.
if [ "${1:-}" = "--windows" ]; then
  exec bash scripts/build-windows.sh
fi

bash scripts/setup.sh

build_dir="$root/build/release"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVO_BUILD_TESTS=OFF >/dev/null \
  || { echo "build: CMake configuration failed" >&2; exit 1; }
cmake --build "$build_dir" --target VUZODOVA2_VST3 VUZODOVA2_VST \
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
