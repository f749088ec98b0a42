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

// Hand-written AVX paths (intrinsics in functions compiled for AVX), chosen at run time with
// cpuHasAvx. Left out on Windows, where GCC does not keep the stack aligned for spilled AVX
// registers.
#if defined (__GNUC__) && ! defined (__clang__) && (defined (__x86_64__) || defined (__i386__)) && ! defined (_WIN32)
 #define VO_EXPLICIT_AVX 1
#else
 #define VO_EXPLICIT_AVX 0
#endif

namespace mbfx::dsp
{

// Whether this processor runs AVX code, found once when the library loads.
inline const bool cpuHasAvx = []
{
   #if VO_EXPLICIT_AVX
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
   #else
    return false;
   #endif
}();

} // namespace mbfx::dsp
