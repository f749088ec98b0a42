# JUCE for the Windows cross build: a private copy of Debian's JUCE modules, with the fixes the
# MinGW build needs, and a package config of the project's own that find_package(JUCE) reads
# through JUCE_DIR. Debian's CMake support and its native juceaide are used as they are.
#
# The fixes in the copy:
# - juce_win32_ComSmartPtr.h: for 32-bit MinGW the header replaces __uuidof by a template of its
#   own, whose specialisations clash with the interface IDs the modules declare for MinGW
#   (__CRT_UUID_DECL) and do not compile; 32-bit uses MinGW's __uuidof, as 64-bit does.
# - juce_win32_Windowing.cpp: without a DXGI factory (no Direct3D driver, as under Wine without a
#   GPU) the display code would call through a null pointer when an editor opens; with none it
#   lists no adapters, as on a machine without monitors.
# Debian's version file refuses 32-bit builds (it compares pointer sizes with its own 64-bit
# build); the one written here accepts both, as the modules are sources.

include("${CMAKE_CURRENT_LIST_DIR}/PatchedTree.cmake")

# Makes the copy in out_dir (modules/ and cmake/) once per change of this file, of the patching
# step or of the modules' version; image_prefix holds the cross-built libpng and libjpeg (include/, lib/).
function(vo_make_windows_juce out_dir image_prefix)
  find_path(VO_JUCE_MODULES_DIR juce_core/juce_core.h PATHS /usr/share/juce/modules
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(GLOB debian_cmake_dirs /usr/lib/*/cmake/JUCE-7.0.5)
  list(GET debian_cmake_dirs 0 debian_cmake_dir)
  if(NOT EXISTS "${debian_cmake_dir}/JUCEUtils.cmake")
    message(FATAL_ERROR "JUCE for Windows: Debian's JUCE 7.0.5 CMake files not found")
  endif()
  get_filename_component(debian_lib_dir "${debian_cmake_dir}/../.." ABSOLUTE)
  set(juceaide "${debian_lib_dir}/juce/juceaide")

  file(SHA256 "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" recipe)
  file(SHA256 "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PatchedTree.cmake" patching)
  file(SHA256 "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/JUCEConfig.cmake.in" template)
  file(TIMESTAMP "${VO_JUCE_MODULES_DIR}/juce_core/juce_core.h" modules_time UTC)
  set(stamp_text "${recipe} ${patching} ${template} ${modules_time} ${image_prefix}")
  set(stamp "${out_dir}/stamp")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old_stamp)
    if(old_stamp STREQUAL stamp_text)
      return()
    endif()
  endif()

  message(STATUS "JUCE for Windows: copying and fixing the modules in ${out_dir}")
  file(REMOVE_RECURSE "${out_dir}")
  set(modules "${out_dir}/modules")
  vo_patched_tree("${modules}" COPY "${VO_JUCE_MODULES_DIR}"
    REPLACE juce_core/native/juce_win32_ComSmartPtr.h
      "#if (JUCE_MINGW && JUCE_32BIT) || (! defined (_MSC_VER) && ! defined (__uuidof))"
      "#if ! defined (_MSC_VER) && ! defined (__uuidof)"
    REPLACE juce_gui_basics/native/juce_win32_Windowing.cpp
      "while (factory->EnumAdapters (i, adapter.resetAndGetPointerAddress()) != DXGI_ERROR_NOT_FOUND)"
      "while (factory != nullptr && factory->EnumAdapters (i, adapter.resetAndGetPointerAddress()) != DXGI_ERROR_NOT_FOUND)")

  set(VO_JUCE_CMAKE_DIR "${debian_cmake_dir}")
  set(VO_JUCE_MODULES "${modules}")
  set(VO_JUCEAIDE "${juceaide}")
  set(VO_IMAGE_PREFIX "${image_prefix}")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/JUCEConfig.cmake.in" "${out_dir}/cmake/JUCEConfig.cmake" @ONLY)
  file(WRITE "${out_dir}/cmake/JUCEConfigVersion.cmake"
    "set(PACKAGE_VERSION \"7.0.5\")\n"
    "if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION OR NOT PACKAGE_FIND_VERSION)\n"
    "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "  set(PACKAGE_VERSION_EXACT TRUE)\n"
    "endif()\n")
  file(WRITE "${stamp}" "${stamp_text}")
endfunction()
