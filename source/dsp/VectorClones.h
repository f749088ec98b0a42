#pragma once

// Element-wise loops (each sample takes the same operations, whatever the vector width) get a
// second build for AVX, picked when the library loads on a processor that has it: twice the
// lanes for the same results to the bit. FMA is not enabled, so no multiply-add is contracted.
// Only where the toolchain resolves such builds at load time (GCC on Linux, x86-64), and not in
// sanitizer builds: the loader runs the choosing function before the sanitizer's runtime is up,
// and its instrumentation there ends the program.
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && defined (__linux__) \
    && ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
 #define VO_AVX_CLONES __attribute__ ((target_clones ("avx", "default")))
#else
 #define VO_AVX_CLONES
#endif
