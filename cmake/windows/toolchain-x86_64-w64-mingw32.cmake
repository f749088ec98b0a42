# Cross build for 64-bit Windows (x64) with MinGW-w64.
set(MBFX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include("${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake")
