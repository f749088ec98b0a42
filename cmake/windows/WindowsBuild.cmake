# Windows cross build with one of the toolchain files beside this one: included by
# cmake/CompileSettings.cmake before find_package(JUCE), so that JUCE and its libraries come from
# the pieces made here for Windows, and the plug-in targets defined after it get Windows file
# names.

include("${CMAKE_CURRENT_LIST_DIR}/ImageLibraries.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../juce/PatchedJuce.cmake")

mbfx_build_image_libraries("${CMAKE_BINARY_DIR}/windows-image-libs")
mbfx_make_patched_juce("${CMAKE_BINARY_DIR}/juce-windows" IMAGE_PREFIX "${CMAKE_BINARY_DIR}/windows-image-libs")
set(JUCE_DIR "${CMAKE_BINARY_DIR}/juce-windows/cmake" CACHE PATH "JUCE package of the Windows build" FORCE)

# The fst headers are plain headers of the build machine, outside the MinGW sysroot.
find_path(FST_INCLUDE_DIR fst.h PATHS /usr/include/pluginterfaces/fst REQUIRED
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# MinGW names modules lib<name>.dll; a VST2 plug-in is named after the product alone.
set(CMAKE_SHARED_MODULE_PREFIX "")
