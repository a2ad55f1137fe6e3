#include "TensorKernels/CpuFeatures.h"

#include <atomic>

#if TENSORKERNELS_X86
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace TensorKernels {

namespace {

std::atomic<bool> portableForced{false};
std::atomic<bool> avx2Forced{false};

#if TENSORKERNELS_X86
// clang does not know "f16c" as a __builtin_cpu_supports feature, so that bit is read from
// CPUID leaf 1 directly; the AVX2 check also covers the operating system's YMM support.
bool hasF16c()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
}
#endif

bool detectAvx512Vnni()
{
#if TENSORKERNELS_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
           && __builtin_cpu_supports("avx512vnni");
#else
    return false;
#endif
}

bool detect()
{
#if TENSORKERNELS_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && hasF16c();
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

bool CpuFeatures::hasAvx512Vnni()
{
    static const bool available = detectAvx512Vnni();
    return available && hasAvx2() && !avx2Forced.load(std::memory_order_relaxed);
}

void CpuFeatures::forcePortable(bool portable)
{
    portableForced.store(portable);
}

void CpuFeatures::forceAvx2(bool avx2)
{
    avx2Forced.store(avx2);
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
