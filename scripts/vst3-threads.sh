#!/usr/bin/env bash
# The shared VST3 thread host (../shared/hosts/vst3-threads: a host whose run loop holds counted
# references to the handlers the plug-in registers) in its one-thread form (HOLDREF=1): it keeps a
# reference to each handler across the release of the editor's view, then calls and releases it.
# Then threaded for 30 s beside 8 spinning threads (BUSY=8: every core busy, four times over on
# a two-core machine): the editor is removed and attached again while its time-slice threads may
# be slow to stop (a stop that killed one aborted the host). Its watchdog's limit is 120 s, as a
# starved editor under the sanitizer may paint for longer than the default 10 s without being
# stuck. About a minute in all.
# Built with AddressSanitizer, as the plug-in given must be (the same compiler's runtime), so a
# handler used after it was freed fails the run. Needs an X display.
# Usage: vst3-threads.sh <plug-in .vst3 bundle> <folder for the host and its log>
# Skipped, with a line saying so, when ../shared/hosts/vst3-threads is not there (a failure under
# MBFX_REQUIRE_ALL=1, as in CI).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source_dir="$root/../shared/hosts/vst3-threads"
if [ ! -f "$source_dir/vst3threads.cpp" ]; then
  if [ "${MBFX_REQUIRE_ALL:-0}" = 1 ]; then
    echo "vst3-threads: ../shared/hosts/vst3-threads not found, and MBFX_REQUIRE_ALL=1 requires it" >&2
    exit 1
  fi
  echo "vst3-threads: ../shared/hosts/vst3-threads not found; the shared thread host does not run"
  exit 0
fi

bundle="$1"
out="$2"
library="$bundle/Contents/x86_64-linux/$(basename "$bundle" .vst3).so"
sdk=/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
[ -f "$library" ] || { echo "vst3-threads: no plug-in library at $library" >&2; exit 1; }
[ -d "$sdk" ] || { echo "vst3-threads: the VST3 SDK headers of the framework package are missing ($sdk)" >&2; exit 1; }

mkdir -p "$out"
c++ -O1 -g -fsanitize=address -std=c++17 -w -I"$sdk" "$source_dir/vst3threads.cpp" "$sdk/pluginterfaces/base/funknown.cpp" \
  -o "$out/vst3threads-asan" -ldl -lpthread -lX11 || { echo "vst3-threads: the host does not build" >&2; exit 1; }

# The one-thread form is in some versions of the host only; the threaded run below holds a
# counted reference to the handler for each turn of its loop in every version.
if grep -q 'HOLDREF' "$source_dir/vst3threads.cpp"; then
  home="$(mktemp -d)"
  log="$out/holdref.log"
  status=0
  HOME="$home" HOLDREF=1 ASAN_OPTIONS=detect_leaks=0 timeout 300 "$out/vst3threads-asan" "$library" 5 >"$log" 2>&1 || status=$?
  rm -rf "$home"
  if [ "$status" -ne 0 ] || ! grep -q '^survived' "$log" || grep -q 'ERROR: AddressSanitizer' "$log"; then
    echo "vst3-threads: a handler held across the view's release failed (exit $status; log $log):" >&2
    grep -m 20 -E 'ERROR|SUMMARY|freed by|allocated by|#[0-9] ' "$log" >&2 || tail -20 "$log" >&2
    exit 1
  fi
  echo "vst3-threads: handlers held across the view's release, called and released: clean"
else
  echo "vst3-threads: this version of the host has no one-thread form (HOLDREF); the threaded run follows"
fi

home="$(mktemp -d)"
log="$out/busy.log"
status=0
HOME="$home" BUSY=8 WATCHDOGS=120 STACKS="$out/busy-stacks.txt" ASAN_OPTIONS=detect_leaks=0 \
  timeout 300 "$out/vst3threads-asan" "$library" 30 >"$log" 2>&1 || status=$?
rm -rf "$home"
if [ "$status" -ne 0 ] || ! grep -q '^done' "$log" || grep -q -E 'ERROR: AddressSanitizer|killing thread by force|FATAL|WATCHDOG' "$log"; then
  echo "vst3-threads: the threaded run beside busy threads failed (exit $status; log $log):" >&2
  grep -m 20 -E 'ERROR|SUMMARY|FATAL|killing|WATCHDOG|freed by|allocated by|#[0-9] ' "$log" >&2 || tail -20 "$log" >&2
  exit 1
fi
echo "vst3-threads: threaded beside busy threads, editors removed and attached again: clean ($(grep -m 1 '^main:' "$log"))"
