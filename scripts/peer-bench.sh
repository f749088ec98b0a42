#!/usr/bin/env bash
# Measures our VST3 against peer plug-ins in one interleaved run of ../shared/peerbench (a
# benchmark host that loads plug-ins as a DAW does; skipped with a message when absent) and
# prints the goal table: our figure, the peer's, their ratio, the goal and whether it is met.
#
#   scripts/peer-bench.sh [--base-ref REF | --base PATH.vst3] [--passes N] [--cpu N] [OUT_DIR]
#
#   --base-ref REF  also builds the plug-in of git revision REF (e.g. a tag) and measures it in the
#                   same passes, so the table shows the ratios before and after side by side
#   --base PATH     the same with an already built VST3 bundle
#   --passes N      passes over the whole list (default 3); the table uses the median of the
#                   pass medians
#   --cpu N         pins every run to core N (taskset), so the runs share one core's conditions
#   OUT_DIR         default build/peer-bench/<date-time>
# Environment: PEERBENCH (default ../shared/peerbench from the project root), PB_BUILD (where
# peerbench is built, as its setup.sh uses it), OURS_VST3 (measure this bundle instead of
# building one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

peerbench="${PEERBENCH:-$root/../shared/peerbench}"
if [ ! -x "$peerbench/run_peers.sh" ]; then
  echo "peer-bench: $peerbench not found; skipped"
  exit 0
fi
peerbench="$(cd "$peerbench" && pwd)"

base_ref=""; base_vst3=""; passes=3; cpu=""; out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --base-ref) base_ref="$2"; shift 2 ;;
    --base) base_vst3="$2"; shift 2 ;;
    --passes) passes="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) out="$1"; shift ;;
  esac
done
out="${out:-$root/build/peer-bench/$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

export PB_BUILD="${PB_BUILD:-${TMPDIR:-/tmp}/peerbench-build}"
pb="$PB_BUILD/peerbench_artefacts/Release/peerbench"
if [ ! -x "$pb" ]; then
  echo "peer-bench: building peerbench and installing the peer plug-ins ($peerbench/setup.sh)"
  bash "$peerbench/setup.sh" > "$out/peerbench-setup.log" 2>&1 \
    || { echo "peer-bench: peerbench setup failed, see $out/peerbench-setup.log" >&2; exit 1; }
fi

bash scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"

# Release build of the VST3 bundle of the tree in $1 into build folder $2; prints the bundle path.
build_vst3() {
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMBFX_BUILD_TESTS=OFF -DMBFX_SANITIZE= >/dev/null \
    || { echo "peer-bench: CMake configuration of $1 failed" >&2; return 1; }
  cmake --build "$2" -j "$jobs" --target VUZODOVA2_VST3 >"$2/peer-bench-build.log" 2>&1 \
    || { echo "peer-bench: build of $1 failed, see $2/peer-bench-build.log" >&2; return 1; }
  echo "$2/plugins/VU-ZODOVA2_deza.vst3"
}

ours="${OURS_VST3:-}"
if [ -z "$ours" ]; then
  echo "peer-bench: building the VST3 of this tree"
  ours="$(build_vst3 "$root" "$root/build/release")"
fi

if [ -n "$base_ref" ]; then
  echo "peer-bench: building the VST3 of $base_ref"
  base_src="$root/build/peer-bench-base/src"
  rm -rf "$base_src"
  mkdir -p "$base_src"
  git archive "$base_ref" | tar -x -C "$base_src"
  base_vst3="$(build_vst3 "$base_src" "$root/build/peer-bench-base/build")"
fi

# Our run lines (default patch, every type on the low band's first unit, limiter, heavy patch)
# and the default and heavy patches again at 32-sample blocks.
runs="$out/runs.txt"
add_runs() {   # $1 label prefix, $2 bundle
  local lines
  lines="$(bash "$peerbench/ours.sh" "$2" "$1")"
  echo "$lines"
  echo "$lines" | grep -E "^$1-(default|heavy)\|" | sed -E 's/^([^|]*)\|([^|]*)\|/\1-b32|\2|--block 32 /'
}
{
  echo "EmptyPass-VST3-b32|$PB_BUILD/EmptyPass_artefacts/Release/VST3/EmptyPass.vst3|--block 32"
  add_runs Ours "$ours"
  [ -z "$base_vst3" ] || add_runs Base "$base_vst3"
} > "$runs"

peers='EmptyPass-VST3|DPF-3BandSplitter|LSP-crossover-3band-noFFT|LSP-art-delay-1tap-fb|Calf-Filter-LV2|Calf-Flanger-LV2|Calf-Phaser-LV2|DPF-MaPitchshift\+7st|SWH-BodeShifter\+100Hz-LV2|DPF-SoulForce|DPF-MaBitcrush|IEM-OmniCompressor|LSP-gate|Dragonfly-Plate|LSP-limiter'
pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi

echo "peer-bench: $passes passes into $out"
PASSES="$passes" ADD_RUNS="$runs" ONLY="^(($peers)|EmptyPass-VST3-b32|Ours-.*|Base-.*)\$" \
  "${pin[@]}" bash "$peerbench/run_peers.sh" "$out" > "$out/run.log" 2>&1 \
  || { echo "peer-bench: run_peers.sh failed, see $out/run.log" >&2; exit 1; }

{
  echo "Run: $(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -m), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'),"
  echo "$(nproc) cores, load average at the end $(cut -d' ' -f1-3 /proc/loadavg); $passes passes${cpu:+, pinned to core $cpu}."
  echo
  python3 "$root/scripts/peer-bench-table.py" "$out"
} | tee "$out/goal-table.md"
