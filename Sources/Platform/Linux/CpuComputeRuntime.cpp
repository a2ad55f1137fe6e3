#include "Platform/Linux/CpuComputeRuntime.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool CpuComputeRuntime::hasModelKernels()
{
#if defined(__x86_64__) || defined(__i386__)
    // Not every compiler's __builtin_cpu_supports knows "f16c" (clang 14 rejects it), so that
    // bit is read from CPUID leaf 1; the AVX2 check also covers the system's YMM support.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && f16c;
#else
    return false;
#endif
}
