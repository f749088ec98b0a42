#!/usr/bin/env bash
# The Windows plug-ins: cross-builds all three and checks them statically (build-windows.sh),
# then builds the Windows test host for x64 and runs it under 64-bit Wine against both x64
# formats, including the chunk exchange with the Linux build: the Linux host saves a chunk that
# the Windows host loads, and loads the one the Windows host saves. The 32-bit files are built
# and checked statically only: 32-bit Wine cannot start on these machines.
# MBFX_LINUX_HOST_TESTS names the Linux host-test program (test.sh passes the one it built).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/build-windows.sh
jobs="${MBFX_JOBS:-$(nproc 2>/dev/null || echo 2)}"

wine="/usr/lib/wine/wine64"
if [ ! -x "$wine" ]; then
  if [ "${MBFX_REQUIRE_ALL:-0}" = 1 ]; then
    echo "test: 64-bit Wine not found, and MBFX_REQUIRE_ALL=1 requires the Windows tests under Wine" >&2
    exit 1
  fi
  echo "test: 64-bit Wine not found; the Windows tests under Wine are skipped"
  exit 0
fi

with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  else
    "$@"
  fi
}

win_dir="$root/build/windows-x64"
cmake -S . -B "$win_dir" -DMBFX_WINDOWS_TEST_HOST=ON >/dev/null \
  || { echo "test: CMake configuration of the Windows test host failed" >&2; exit 1; }
cmake --build "$win_dir" -j "$jobs" --target mbfx_host_tests_windows \
  || { echo "test: Windows test host build failed" >&2; exit 1; }
win_host="$win_dir/tests/windows/mbfx_host_tests_windows_artefacts/Release/mbfx_host_tests_windows.exe"

linux_host="${MBFX_LINUX_HOST_TESTS:-$root/build/test/tests/host/mbfx_host_tests_artefacts/Release/mbfx_host_tests}"
if [ ! -x "$linux_host" ]; then
  # The Linux host as scripts/test.sh builds it.
  linux_dir="$root/build/test"
  cmake -S . -B "$linux_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" \
    -DMBFX_BUILD_TESTS=ON -DMBFX_ASSERTIONS=ON >/dev/null \
    || { echo "test: CMake configuration failed" >&2; exit 1; }
  cmake --build "$linux_dir" -j "$jobs" --target mbfx_host_tests || { echo "test: Linux host build failed" >&2; exit 1; }
  linux_host="$linux_dir/tests/host/mbfx_host_tests_artefacts/Release/mbfx_host_tests"
fi

exchange="$win_dir/state-exchange"
rm -rf "$exchange"
mkdir -p "$exchange"

echo "test: the Linux build saves a chunk for the Windows build"
MBFX_STATE_EXCHANGE_DIR="$exchange" with_display "$linux_host" --gtest_brief=1 \
  --gtest_filter='*StateExchangeHost.SavesAChunkForTheOtherPlatform*' \
  || { echo "test: Linux chunk save failed" >&2; exit 1; }

# A fresh Wine prefix per run; no debugger waiting on a crash; Wine's own Mono and Gecko
# installers stay off. The 64-bit loader is called directly: with 32-bit Wine packages installed
# /usr/bin/wine would choose the 32-bit one, which cannot start here.
export WINEPREFIX; WINEPREFIX="$(mktemp -d /tmp/vo-wine.XXXXXX)"
export WINELOADER="$wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
stop_wine() { /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
trap stop_wine EXIT

echo "test: Windows x64 plug-ins (VST3 and VST2) through the Windows test host under Wine"
# Drive Z: of the prefix is the build machine's root.
MBFX_STATE_EXCHANGE_DIR="Z:$exchange" with_display timeout 1800 "$wine" "$win_host" --gtest_brief=1 \
  || { echo "test: Windows tests under Wine failed" >&2; exit 1; }

echo "test: the Linux build loads the chunk the Windows build saved"
MBFX_STATE_EXCHANGE_DIR="$exchange" with_display "$linux_host" --gtest_brief=1 \
  --gtest_filter='*StateExchangeHost.LoadsTheOtherPlatformsChunkToTheSameValuesAndBytes*' \
  || { echo "test: Linux load of the Windows chunk failed" >&2; exit 1; }
