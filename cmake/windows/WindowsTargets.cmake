# Windows cross build: included by cmake/Plugin.cmake after the plug-in targets.

# MinGW leaves its symbol table in a DLL; the shipped plug-ins carry none, as Windows plug-ins do.
string(APPEND CMAKE_MODULE_LINKER_FLAGS_RELEASE " -s")

# The Windows test host (tests/windows) loads the built plug-ins under Wine.
option(MBFX_WINDOWS_TEST_HOST "Build the Windows test host of tests/windows" OFF)
if(MBFX_WINDOWS_TEST_HOST)
  add_subdirectory(tests/windows)
endif()
