#!/usr/bin/env bash
# Builds the plug-ins and every test with assertions on, runs all tests through ctest, then runs
# the DSP node and modulation tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
# `--no-sanitize` skips the sanitizer pass; `--sanitize` runs only it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

mode="all"
case "${1:-}" in
  --no-sanitize) mode="plain" ;;
  --sanitize) mode="sanitize" ;;
esac

bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"

if [ "$mode" != "sanitize" ]; then
  build_dir="$root/build/test"
  # Release optimisation without NDEBUG, so assert() and the framework's assertion log stay on.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" \
    -DVO_BUILD_TESTS=ON -DVO_ASSERTIONS=ON >/dev/null \
    || { echo "test: CMake configuration failed" >&2; exit 1; }
  cmake --build "$build_dir" -j "$jobs" || { echo "test: build failed" >&2; exit 1; }

  # The host tests open editors, which need an X display.
  run=(ctest --test-dir "$build_dir" --output-on-failure -j "$jobs")
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
  else
    "${run[@]}"
  fi
fi

if [ "$mode" != "plain" ]; then
  asan_dir="$root/build/asan"
  san="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="$san" -DCMAKE_C_FLAGS="$san" \
    -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" -DCMAKE_MODULE_LINKER_FLAGS="$san" \
    -DVO_BUILD_TESTS=ON -DVO_ASSERTIONS=ON >/dev/null \
    || { echo "test: sanitizer configuration failed" >&2; exit 1; }
  cmake --build "$asan_dir" -j "$jobs" --target vo_unit_tests || { echo "test: sanitizer build failed" >&2; exit 1; }
  echo "test: effect-node tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$asan_dir/tests/vo_unit_tests" --gtest_filter='FxNode*:FxUnitEngine*:ThreeBandCrossover*:BandEngine*:MainEngine*:LfoEngine*:LfoShapes*:EnvEngine*:Limiter*:ThreeBandEQ*:MacroEngine*:ProcessorThreads*:ModAssignBlock*' --gtest_brief=1 \
    || { echo "test: sanitizer run failed" >&2; exit 1; }
fi
