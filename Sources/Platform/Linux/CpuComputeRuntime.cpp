#include "Platform/Linux/CpuComputeRuntime.h"

bool CpuComputeRuntime::hasModelKernels()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
#else
    return false;
#endif
}
