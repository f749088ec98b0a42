# Unit tests (tests/unit, against the shared code) and host tests (tests/host, loading the
# built plug-in files), both registered with ctest.
find_package(GTest REQUIRED)
include(GoogleTest)
enable_testing()
add_subdirectory(tests)
