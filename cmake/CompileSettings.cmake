# Language level, compiler cache, and the framework configuration and warning flags that the
# plug-in, the tests and the benchmarks all compile with.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# ccache only reuses precompiled headers when told to tolerate their time stamps and defines.
# Paths below the source folder are hashed relative to it (and the working folder not at all), so
# that another clone of the project (CI's, a second work tree) hits the same cache entries.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(mbfx_ccache_launcher "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=1"
      "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER ${mbfx_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${mbfx_ccache_launcher})
endif()

# The framework is a fixed copy of Debian's modules in the build folder (cmake/juce says which
# fixes and why); a Windows cross build (scripts/build-windows.sh) makes its own beside the
# Windows image libraries.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  include(cmake/windows/WindowsBuild.cmake)
else()
  include(cmake/juce/PatchedJuce.cmake)
  mbfx_make_patched_juce("${CMAKE_BINARY_DIR}/juce")
  set(JUCE_DIR "${CMAKE_BINARY_DIR}/juce/cmake" CACHE PATH "The fixed JUCE package of this build" FORCE)
endif()

find_package(JUCE 7.0.5 CONFIG REQUIRED)

add_library(mbfx_compile_settings INTERFACE)
target_compile_definitions(mbfx_compile_settings INTERFACE
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  FST_DONT_DEPRECATE_UNKNOWN=1
  $<$<BOOL:${MBFX_ASSERTIONS}>:JUCE_LOG_ASSERTIONS=1>)
target_compile_options(mbfx_compile_settings INTERFACE -Wno-dangling-pointer)
# No multiply and add fused into one rounding, on any compiler or processor: every output keeps the
# bits of the separate operations. GCC's note that eight-lane values would pass differently
# between separately compiled functions does not apply: source/dsp/lanes only inlines them.
target_compile_options(mbfx_compile_settings INTERFACE -ffp-contract=off $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)
# A unity build includes each file of a room into one generated file, so GCC takes the files for
# headers and warns that a test fixture local to its file (anonymous namespace) is a base of the
# tests' classes; that warning guards headers included by several files, which these are not.
target_compile_options(mbfx_compile_settings INTERFACE
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
target_compile_definitions(mbfx_compile_settings INTERFACE $<$<BOOL:${MBFX_PLAIN_VECTORS}>:MBFX_PLAIN_VECTORS=1>)
target_link_libraries(mbfx_compile_settings INTERFACE
  juce::juce_recommended_config_flags
  juce::juce_recommended_warning_flags)

# MBFX_WARNINGS_AS_ERRORS: a warning from our own sources, tests or benchmarks stops the build.
# The framework is not ours to mend: there its headers are system headers, whose warnings the
# compiler leaves out (as the VST3 and VST2 SDK headers in every build), and its module sources,
# compiled into several targets, keep warnings as warnings (mbfx_framework_sources_warn_only).
if(MBFX_WARNINGS_AS_ERRORS)
  # -Werror would also turn the VST2 SDK's #warning lines (fst.h) into errors, system header or not.
  target_compile_options(mbfx_compile_settings INTERFACE -Werror -Wno-error=cpp)
  target_include_directories(mbfx_compile_settings SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
endif()

# The framework's module sources define configuration macros before they include their own
# headers, so they must see no precompiled header in front of them, nor be merged with other
# files.
file(GLOB mbfx_juce_module_sources "${JUCE_MODULES_DIR}/*/juce_*.c" "${JUCE_MODULES_DIR}/*/juce_*.cpp")

function(mbfx_compile_framework_sources_alone target)
  get_target_property(dir ${target} SOURCE_DIR)
  set_source_files_properties(${mbfx_juce_module_sources} DIRECTORY "${dir}"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  # AddressSanitizer checks our code, not the framework's: instrumenting the framework would
  # double the build for reports that are not ours (its allocations are still tracked).
  # ThreadSanitizer keeps the framework instrumented, as it must see every synchronisation.
  if(MBFX_SANITIZE STREQUAL "address")
    set_property(SOURCE ${mbfx_juce_module_sources} DIRECTORY "${dir}" APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=all)
  endif()
endfunction()

# The Linux test host's own copy of the framework only loads the plug-ins and drives them, so its
# sources compile without optimisation, at a third of the cost; the plug-ins keep theirs.
# (MinGW's linker takes minutes over unoptimised objects, so the Windows host keeps its flags.)
function(mbfx_compile_host_framework_unoptimised target)
  get_target_property(dir ${target} SOURCE_DIR)
  set_property(SOURCE ${mbfx_juce_module_sources} DIRECTORY "${dir}" APPEND PROPERTY COMPILE_OPTIONS -O0)
endfunction()

# The framework's module sources in folder `dir` and every folder below it: -Wno-error after the
# targets' -Werror. (A per-file option would take a file out of its unity build, so our files
# cannot be given -Werror one by one; the module sources are built alone anyway.)
function(mbfx_framework_sources_warn_only dir)
  set_property(SOURCE ${mbfx_juce_module_sources} DIRECTORY "${dir}" APPEND PROPERTY COMPILE_OPTIONS -Wno-error)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    mbfx_framework_sources_warn_only("${subdir}")
  endforeach()
endfunction()
