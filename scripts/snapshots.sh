#!/usr/bin/env bash
# Builds the snapshot tool and writes PNGs of the editor and of each of its panels, at the base
# size and at twice it, into build/snapshots, for a person to look at. Needs no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

build_dir="$root/build/test"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" \
  -DMBFX_BUILD_TESTS=ON -DMBFX_ASSERTIONS=ON >/dev/null \
  || { echo "snapshots: CMake configuration failed" >&2; exit 1; }
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target mbfx_snapshots \
  || { echo "snapshots: build failed" >&2; exit 1; }

out="$root/build/snapshots"
"$build_dir/tests/snapshots/mbfx_snapshots" "$out" >/dev/null \
  || { echo "snapshots: writing the images failed" >&2; exit 1; }
echo "snapshots: PNGs in $out"
