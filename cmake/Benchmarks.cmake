# Google Benchmark runs of the nodes and the whole processor (scripts/bench.sh).
find_package(benchmark REQUIRED)
add_subdirectory(bench)
