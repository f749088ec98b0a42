#!/usr/bin/env bash
# Checks the include directions between the source rooms and the code layout (.clang-format),
# builds the plug-ins and every test (and the measuring host of scripts/editor-cost.sh)
# with assertions on, runs all tests through ctest, the plug-in validators and the plug-ins in a
# real host (headless Carla, when ../shared/hosts/carla is there), then runs the
# engine, effect, state and editor tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer (with the VST3 run-loop handler tests through the plug-ins built so,
# and the shared thread host of ../shared/hosts/vst3-threads when it is there), and the thread and
# editor-host tests under ThreadSanitizer.
# `--no-sanitize` skips the sanitizer passes; `--sanitize` runs only them.
# It also cross-builds the Windows plug-ins, checks them statically and tests the 64-bit ones
# under Wine; `--no-windows` (or MBFX_TEST_WINDOWS=0) leaves them out. Each stage ends with a line
# giving its wall time, for the CI log.
# The validators, the real host and the shared thread host come from ../shared; without it a
# developer's run skips them and says so at the end. MBFX_REQUIRE_ALL=1 (which .ci/run sets) makes
# such a skip, and a missing 64-bit Wine, fail the run instead: CI must not pass by skipping.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

mode="all"
windows="${MBFX_TEST_WINDOWS:-1}"
for arg in "$@"; do
  case "$arg" in
    --no-sanitize) mode="plain" ;;
    --sanitize) mode="sanitize" ;;
    --windows) windows=1 ;;
    --no-windows) windows=0 ;;
  esac
done

export MBFX_REQUIRE_ALL="${MBFX_REQUIRE_ALL:-0}"
skipped=()
# A part that cannot run: fails a run that requires everything, else is noted for the summary.
skip_part() {
  if [ "$MBFX_REQUIRE_ALL" = 1 ]; then
    echo "test: required by MBFX_REQUIRE_ALL=1 (as in CI) but cannot run: $1 ($2)" >&2
    exit 1
  fi
  echo "test: $1 SKIPPED: $2"
  skipped+=("$1 ($2)")
}
say_skipped() {
  if [ ${#skipped[@]} -gt 0 ]; then
    echo "test: passed, but these parts did not run:"
    printf 'test:   %s\n' "${skipped[@]}"
  fi
}
trap 'status=$?; [ "$status" = 0 ] && say_skipped' EXIT

# Prints the wall time of the stage that started at $stage_start.
stage_start=$SECONDS
stage_done() {
  echo "test: stage '$1' took $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

bash scripts/check-includes.sh || { echo "test: includes point the wrong way" >&2; exit 1; }
# The Windows packages too when the Windows stage runs, so that a new machine fails early.
if [ "$windows" = 1 ] && [ "$mode" != "sanitize" ]; then
  bash scripts/setup.sh --windows
else
  bash scripts/setup.sh
fi
stage_done "set-up"

# The code layout of .clang-format (clang-format 14), over our sources, tests and benchmarks.
mapfile -t layout_files < <(git ls-files 'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
clang-format --dry-run -Werror "${layout_files[@]}" || { echo "test: code layout differs from .clang-format (run clang-format -i)" >&2; exit 1; }
stage_done "layout"
# Parallel jobs of the builds and of ctest: MBFX_JOBS, else CMake's CMAKE_BUILD_PARALLEL_LEVEL,
# else one a core; the Windows stage takes the same.
jobs="${MBFX_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}}"
export MBFX_JOBS="$jobs"

# Runs a command under a virtual X display when there is none (editors and pluginval need one).
with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    # -noreset: a server that resets when its last client goes refuses the next test's
    # connection for a moment, and that test would skip itself for want of a display.
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
  else
    "$@"
  fi
}

# Configures a sanitizer build: $1 folder, $2 sanitizer (address or thread), then more options.
configure_sanitized() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DMBFX_SANITIZE="$2" -DMBFX_BUILD_TESTS=ON -DMBFX_ASSERTIONS=ON "${@:3}" >/dev/null
}

if [ "$mode" != "sanitize" ]; then
  build_dir="$root/build/test"
  # Release optimisation without NDEBUG, so assert() and the framework's assertion log stay on;
  # a warning from our own sources, tests or benchmarks is an error (not one from the framework).
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" \
    -DMBFX_BUILD_TESTS=ON -DMBFX_ASSERTIONS=ON -DMBFX_WARNINGS_AS_ERRORS=ON >/dev/null \
    || { echo "test: CMake configuration failed" >&2; exit 1; }
  # With the measuring host of scripts/editor-cost.sh (not run here), so that it keeps building.
  cmake --build "$build_dir" -j "$jobs" --target all mbfx_editor_cost || { echo "test: build failed" >&2; exit 1; }
  stage_done "build"

  with_display ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

  validators="$root/../shared/validators/validate.sh"
  if [ -x "$validators" ]; then
    echo "test: pluginval (strictness 10) and the VST3 SDK validator"
    bash "$validators" "$build_dir/plugins/VU-ZODOVA2_deza.vst3" "$build_dir/plugins/VU-ZODOVA2_deza.so" \
      "$build_dir/validator-logs" || { echo "test: plug-in validation failed" >&2; exit 1; }
  else
    skip_part "pluginval and the VST3 validator" "../shared/validators not found"
  fi
  stage_done "tests and validators"

  if [ -x "$root/../shared/hosts/carla/run.sh" ]; then
    echo "test: the plug-ins in a real host (headless Carla): the editor on a bare X server, two instances in each of the host's orders, fast corner drags, Tab and Return, popups open when the host hides or removes the editor"
    bash scripts/carla-scenarios.sh "$build_dir/plugins/VU-ZODOVA2_deza.vst3" "$build_dir/plugins/VU-ZODOVA2_deza.so" \
      || { echo "test: real-host scenarios failed" >&2; exit 1; }
    stage_done "real host"
  else
    skip_part "the real-host scenarios (Carla)" "../shared/hosts/carla not found"
    stage_done "real host (SKIPPED)"
  fi

  # The vector layer's plain backend, which every processor other than x86 builds: the
  # regression digests held exactly and every effect type's fast paths against its reference
  # loops. Only the unit tests of the signal path (tests/CMakeLists.txt) are built; with the
  # flags of the build above, the compiler cache serves every file that does not use the layer.
  plain_dir="$root/build/plain-vectors"
  cmake -S . -B "$plain_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" \
    -DMBFX_BUILD_TESTS=ON -DMBFX_ASSERTIONS=ON -DMBFX_PLAIN_VECTORS=ON -DMBFX_WARNINGS_AS_ERRORS=ON >/dev/null \
    || { echo "test: plain vector backend configuration failed" >&2; exit 1; }
  cmake --build "$plain_dir" -j "$jobs" --target mbfx_unit_tests || { echo "test: plain vector backend build failed" >&2; exit 1; }
  echo "test: regression digests (exact) and reference paths on the plain vector backend"
  MBFX_REGRESSION_EXACT=1 "$plain_dir/tests/mbfx_unit_tests" --gtest_brief=1 \
    --gtest_filter='Regression*:FxNodeReferencePath*:FxNodeTanhApprox*:ThreeBandCrossover*:Lanes*:MainEngine.RestingPass*' \
    || { echo "test: plain vector backend tests failed" >&2; exit 1; }
  stage_done "plain vector backend"
fi

# The Windows plug-ins (scripts/test-windows.sh): cross-built, checked statically and tested
# under Wine, with this build's Linux host for the chunk exchange.
if [ "$mode" != "sanitize" ]; then
  if [ "$windows" = 1 ]; then
    [ -x /usr/lib/wine/wine64 ] || skip_part "the Windows tests under Wine" "64-bit Wine not found"
    MBFX_LINUX_HOST_TESTS="$build_dir/tests/host/mbfx_host_tests_artefacts/Release/mbfx_host_tests" \
      bash scripts/test-windows.sh || { echo "test: Windows build or tests failed" >&2; exit 1; }
    stage_done "Windows"
  else
    echo "test: Windows plug-ins not built or tested (--no-windows or MBFX_TEST_WINDOWS=0)"
  fi
fi

if [ "$mode" != "plain" ]; then
  asan_dir="$root/build/asan"
  configure_sanitized "$asan_dir" address -DMBFX_WARNINGS_AS_ERRORS=ON \
    || { echo "test: sanitizer configuration failed" >&2; exit 1; }
  cmake --build "$asan_dir" -j "$jobs" --target mbfx_unit_tests mbfx_host_tests || { echo "test: sanitizer build failed" >&2; exit 1; }
  # One suite pattern a line (quoted: they are globs for the test runner, not for the shell).
  asan_suites=(
    'FxNode*'
    'Lanes*'
    'FxUnitEngine*'
    'ThreeBandCrossover*'
    'BandEngine*'
    'MainEngine*'
    'ParameterAddress*'
    'LfoEngine*'
    'LfoShapes*'
    'EnvEngine*'
    'Limiter*'
    'ThreeBandEQ*'
    'MacroEngine*'
    'ProcessorThreads*'
    'ProcessorAudioThread*'
    'ProcessorBypass*'
    'DspWholeSampleDelay*'
    'LockFreeQueue*'
    'ModAssignBlock*'
    'CaptureHandOff*'
    'StateFuzz*'
    'StateXmlDamage*'
    'GuardedXml*'
    'NumberText*'
    'FileFuzz*'
    'HostilePreset*'
    'Regression*'
    'PluginEditor*'
    'DeferredLoad*'
    'MainPanel*'
    '*EditorLooks*'
    'PresetFile*'
    'EditorServices*'
    'KnobTest*'
    'SampleDisplayTest*'
    'LevelMeterTest*'
    'SignalViewTest*'
    'ModulationDisplayPanelTest*'
    'BandPanelTest*'
    'UnitListTest*'
    'ParameterRouting.SetFxOrder*'
    'PresetSave*'
    'PresetMenu*'
    'FirstSave*'
    'MainMenu*'
    '*TopBar*'
    'DesktopOpener*'
    'DragHandleTest*'
    'ModSlotTest*'
    'UnitKnobPanelTest*'
    'UnitPanel*'
    'UnitPresetTest*'
    'MasterPanelTest*'
    'CrossoverPanelTest*'
    'EqualiserPanelTest*'
    'LfoPanelTest*'
    'EnvelopeFollowerPanelTest*'
    'ModulationPanelTest*'
    'SettingsFile*'
    'SettingsSharing*'
    'SettingsFuzz*'
    '*Framework*'
    'OnScreenWatch*'
    'EditorOnScreen*'
    'SliceThread*'
    'PanelThreadStop*'
    'EditorPopups*'
    'KeyboardFocus*'
  )
  echo "test: framework parser, engine, effect, state, settings file, editor, keyboard focus, knob, meter, signal view, time-slice thread stop, band, unit, unit-preset, master, crossover, display and modulation panel tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    with_display "$asan_dir/tests/mbfx_unit_tests" --gtest_brief=1 \
    --gtest_filter="$(IFS=:; echo "${asan_suites[*]}")" \
    || { echo "test: AddressSanitizer run failed" >&2; exit 1; }
  # The VST3 run loop's handlers in hosts that hold counted references to them: the project's
  # test host, and the shared thread host (scripts/vst3-threads.sh), with the plug-ins built above;
  # and VST3 blocks longer than the host declared, in the project's test host.
  echo "test: VST3 run-loop handlers held by the host across the editor's release, and VST3 blocks longer than declared, under AddressSanitizer"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    with_display "$asan_dir/tests/host/mbfx_host_tests_artefacts/RelWithDebInfo/mbfx_host_tests" --gtest_brief=1 \
    --gtest_filter='*RunLoopReferencesVst3*:*OversizedVst3Block*' \
    || { echo "test: AddressSanitizer host run failed" >&2; exit 1; }
  if [ -f "$root/../shared/hosts/vst3-threads/vst3threads.cpp" ]; then
    with_display bash scripts/vst3-threads.sh "$asan_dir/plugins/VU-ZODOVA2_deza.vst3" "$asan_dir/vst3-threads" \
      || { echo "test: the shared VST3 thread host failed" >&2; exit 1; }
  else
    skip_part "the shared VST3 thread host" "../shared/hosts/vst3-threads not found"
  fi
  stage_done "AddressSanitizer"

  tsan_dir="$root/build/tsan"
  configure_sanitized "$tsan_dir" thread -DMBFX_WARNINGS_AS_ERRORS=ON \
    || { echo "test: ThreadSanitizer configuration failed" >&2; exit 1; }
  cmake --build "$tsan_dir" -j "$jobs" --target mbfx_unit_tests mbfx_host_tests \
    || { echo "test: ThreadSanitizer build failed" >&2; exit 1; }
  # Without address-space randomisation: some kernels place mappings where the runtime cannot work.
  norandom=()
  if command -v setarch >/dev/null 2>&1 && setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
  fi
  # Reports go to files: tests that read the process's standard error would swallow them.
  tsan_reports="$tsan_dir/reports"
  rm -rf "$tsan_reports" && mkdir -p "$tsan_reports"
  tsan_failed() {
    cat "$tsan_reports"/* >&2 2>/dev/null
    echo "test: $1" >&2
    exit 1
  }
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/sanitizers/tsan.supp log_path=$tsan_reports/report"
  echo "test: processor, state, routing, type-change, slice-thread, meter, signal view, display panel, host-thread unit panel and editor-thread tests under ThreadSanitizer"
  with_display "${norandom[@]}" "$tsan_dir/tests/mbfx_unit_tests" --gtest_brief=1 \
    --gtest_filter='Processor*:LockFreeQueue*:SliceThread*:StateXml*:ParameterRouting*:ParameterTree*:FxUnitEngine*:CaptureHandOff*:LevelMeter*:SampleDisplay*:SignalView*:ModulationDisplayPanel*:MainEngineModulation.SignalView*:MainEngineModulation.ASlot*:UnitPanelTest.TypesThatComeWithTheirValuesKeepThem:ModSlotTest.WithTheSlotOpenEveryStoredSourceFoldsToARenderedOne:EditorThreads*:EditorOnScreen*' \
    || tsan_failed "ThreadSanitizer unit run failed"
  echo "test: host stress, state, routing, latency report, editor and host-thread tests through the plug-ins under ThreadSanitizer"
  MBFX_STRESS_SCALE=25 with_display "${norandom[@]}" "$tsan_dir/tests/host/mbfx_host_tests_artefacts/RelWithDebInfo/mbfx_host_tests" \
    --gtest_brief=1 --gtest_filter='*ThreadStressHost*:*StateHost*:*ShellHost*:*LatencyReportHost*:*EngineHost.EffectType*:*NativeEditorHost*:*EditorViewHost*:*TwoVst3Instances*:*StateTrailerHost*:*SharedRunLoopVst3*:*EditorOnScreenHost*:*CarlaUseVst3*/CarlaFirstRemovedFirst:*CarlaUseVst3*/EngineServesAloneFirstRemovedFirst:*RunLoopReferencesVst3*:*ParameterThreadsVst3*:*PerformEditAnswersVst3*:*EditorPopupsHost*:*Vst2HostLoop*' \
    || tsan_failed "ThreadSanitizer host run failed"
  stage_done "ThreadSanitizer"
fi
