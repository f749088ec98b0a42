#!/usr/bin/env bash
# Cross-builds the Windows plug-ins in Release with MinGW-w64 and checks them statically:
#   dist/windows/VU-ZODOVA2_deza.vst3     VST3 bundle, Contents/x86_64-win and Contents/x86-win
#   dist/windows/x64/VU-ZODOVA2_deza.dll  VST2, 64-bit
#   dist/windows/x86/VU-ZODOVA2_deza.dll  VST2, 32-bit
# Build folders: build/windows-x64 and build/windows-x86. MBFX_JOBS sets the parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh --windows
jobs="${MBFX_JOBS:-$(nproc 2>/dev/null || echo 2)}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

# $1 architecture (x64, x86), $2 MinGW target triple; further arguments go to CMake.
build_arch() {
  local arch="$1" triple="$2"
  shift 2
  local dir="$root/build/windows-$arch"
  echo "build: Windows $arch"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/toolchain-$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMBFX_BUILD_TESTS=OFF "$@" >/dev/null \
    || { echo "build: CMake configuration for Windows $arch failed" >&2; exit 1; }
  cmake --build "$dir" -j "$jobs" --target VUZODOVA2_VST3 VUZODOVA2_VST \
    || { echo "build: Windows $arch compilation failed" >&2; exit 1; }
}

build_arch x64 x86_64-w64-mingw32
build_arch x86 i686-w64-mingw32

name="VU-ZODOVA2_deza"
out="$root/dist/windows"
rm -rf "$out"
mkdir -p "$out/x64" "$out/x86" "$out/$name.vst3/Contents"
cp -R "$root/build/windows-x64/plugins/$name.vst3/Contents/x86_64-win" "$out/$name.vst3/Contents/"
cp -R "$root/build/windows-x86/plugins/$name.vst3/Contents/x86-win" "$out/$name.vst3/Contents/"
cp "$root/build/windows-x64/plugins/$name.dll" "$out/x64/$name.dll"
cp "$root/build/windows-x86/plugins/$name.dll" "$out/x86/$name.dll"

bash scripts/check-windows-files.sh "$out"
echo "build: Windows plug-ins in $out ($name.vst3, x64/$name.dll, x86/$name.dll)"
