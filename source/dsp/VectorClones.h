#pragma once

// Left for the main engine's and the effect unit's element-wise loops until they move to
// dsp::lanes::runWidest, the one way the code chooses AVX (dsp/lanes/Lanes.h): a second build of
// the function for AVX, which the loader picks on a processor that has it. Only where the
// toolchain resolves such builds at load time (GCC on Linux, x86-64), not with the plain vector
// backend, and not in sanitizer builds: the loader runs the choosing function before the
// sanitizer's runtime is up, and its instrumentation there ends the program.
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && defined (__linux__) \
    && ! defined (MBFX_PLAIN_VECTORS) && ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
 #define VO_AVX_CLONES __attribute__ ((target_clones ("avx", "default")))
#else
 #define VO_AVX_CLONES
#endif
