#!/usr/bin/env bash
# Static checks of the Windows plug-ins in a dist folder (default dist/windows): the files and
# the VST3 bundle layout, each file's architecture, its exported entry points (undecorated) and
# that it imports Windows system DLLs only (no MinGW runtime DLLs to ship beside it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dist="${1:-$root/dist/windows}"
name="VU-ZODOVA2_deza"

# DLLs every Windows installation has; the plug-ins may import from these alone.
system_dlls=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll dwmapi.dll
  dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll msvcrt.dll ole32.dll
  oleaut32.dll opengl32.dll rpcrt4.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll uxtheme.dll version.dll winhttp.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll "
system_dlls=" $(echo $system_dlls) "

failures=0
fail() { echo "check: $*" >&2; failures=$((failures + 1)); }

# $1 file, $2 objdump, $3 expected file format, $4 expected exports (space-separated, sorted)
check_dll() {
  local file="$1" objdump="$2" format="$3" exports="$4"
  local rel="${file#"$dist"/}" before="$failures"
  if [ ! -f "$file" ]; then fail "$rel is missing"; return; fi

  local header; header="$("$objdump" -p "$file")"
  grep -q "file format $format\$" <<<"$header" || fail "$rel is not $format"
  sed -n '/^Characteristics/,/^$/p' <<<"$header" | grep -qw DLL || fail "$rel is not a DLL"

  local found; found="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$header" \
    | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' | sort | tr '\n' ' ' | sed 's/ $//')"
  [ "$found" = "$exports" ] || fail "$rel exports '$found', expected '$exports'"

  local imports=() dll
  while read -r dll; do imports+=("$dll"); done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$header")
  [ ${#imports[@]} -gt 0 ] || fail "$rel imports nothing"
  for dll in "${imports[@]}"; do
    [[ "$system_dlls" == *" ${dll,,} "* ]] || fail "$rel imports $dll, which is not a Windows system DLL"
  done
  [ "$failures" -eq "$before" ] && echo "check: $rel: $format, exports $found, imports ${#imports[@]} Windows system DLLs"
  return 0
}

# Exactly the three deliverables: one VST3 bundle holding both architectures, two VST2 DLLs.
expected_files="$name.vst3/Contents/x86-win/$name.vst3
$name.vst3/Contents/x86_64-win/$name.vst3
x64/$name.dll
x86/$name.dll"
actual_files="$(cd "$dist" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
[ "$actual_files" = "$expected_files" ] || fail "files in $dist:
$actual_files
expected:
$expected_files"

vst3_exports="ExitDll GetPluginFactory InitDll"
check_dll "$dist/$name.vst3/Contents/x86_64-win/$name.vst3" x86_64-w64-mingw32-objdump pei-x86-64 "$vst3_exports"
check_dll "$dist/$name.vst3/Contents/x86-win/$name.vst3" i686-w64-mingw32-objdump pei-i386 "$vst3_exports"
check_dll "$dist/x64/$name.dll" x86_64-w64-mingw32-objdump pei-x86-64 "VSTPluginMain"
check_dll "$dist/x86/$name.dll" i686-w64-mingw32-objdump pei-i386 "VSTPluginMain"

if [ "$failures" -gt 0 ]; then
  echo "check: $failures problem(s) with the Windows plug-ins in $dist" >&2
  exit 1
fi
