#include "TensorKernels/CpuFeatures.h"

#include <atomic>

#if TENSORKERNELS_X86
#include <immintrin.h>
#endif

namespace TensorKernels {

namespace {

std::atomic<bool> portableForced{false};

bool detect()
{
#if TENSORKERNELS_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
#else
    return false;
#endif
}

} // namespace

bool CpuFeatures::hasAvx2()
{
    static const bool available = detect();
    return available && !portableForced.load(std::memory_order_relaxed);
}

void CpuFeatures::forcePortable(bool portable)
{
    portableForced.store(portable);
}

void CpuFeatures::spinPause()
{
#if TENSORKERNELS_X86
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

} // namespace TensorKernels
