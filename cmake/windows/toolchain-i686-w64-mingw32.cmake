# Cross build for 32-bit Windows (x86) with MinGW-w64.
set(MBFX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR X86)

# SSE2 arithmetic as on x64: the framework keeps its SSE code paths only where SSE2 is on, and
# floating-point results then follow the same rules (no x87 extended precision) on both.
set(MBFX_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse")

# The VST3 entry points are __stdcall on 32-bit Windows, which decorates their exported names
# (GetPluginFactory@0); hosts look them up undecorated.
set(MBFX_MINGW_LIBRARY_LINK_FLAGS "-Wl,--kill-at")

include("${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake")
