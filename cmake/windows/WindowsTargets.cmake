# Windows cross build: included by the top-level CMakeLists.txt after the plug-in targets.
# The Windows test host (tests/windows) loads the built plug-ins under Wine.
option(VO_WINDOWS_TEST_HOST "Build the Windows test host of tests/windows" OFF)
if(VO_WINDOWS_TEST_HOST)
  add_subdirectory(tests/windows)
endif()
