# Shared part of the MinGW-w64 toolchain files: Debian's cross compilers with the posix thread
# model (std::thread and std::mutex need it), looking for libraries and headers in the MinGW
# sysroot only, but for CMake packages on the build machine too, where JUCE's package and its
# native juceaide are.
#
# Every program and plug-in links libgcc, libstdc++ and winpthread statically, so that it
# imports nothing but Windows system DLLs and loads on any Windows machine as a single file.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER "${MBFX_MINGW_TRIPLE}-gcc-posix")
set(CMAKE_CXX_COMPILER "${MBFX_MINGW_TRIPLE}-g++-posix")
set(CMAKE_RC_COMPILER "${MBFX_MINGW_TRIPLE}-windres")

set(CMAKE_FIND_ROOT_PATH "/usr/${MBFX_MINGW_TRIPLE}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# (Set, not appended: CMake reads a toolchain file more than once.)
set(CMAKE_C_FLAGS_INIT "${MBFX_MINGW_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${MBFX_MINGW_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static ${MBFX_MINGW_LIBRARY_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static ${MBFX_MINGW_LIBRARY_LINK_FLAGS}")
