#include "TensorKernels/CpuFeatures.h"

#include <atomic>

#if TENSORKERNELS_X86
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace TensorKernels {

namespace {

using Kernels = CpuFeatures::Kernels;

std::atomic<Kernels> hold{Kernels::avx512Vnni};

#if TENSORKERNELS_X86
// clang does not know "f16c" as a __builtin_cpu_supports feature, so that bit is read from
// CPUID leaf 1 directly; the AVX2 check also covers the operating system's YMM support.
bool hasF16c()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
}

// AVX-VNNI is bit 4 of EAX in CPUID leaf 7, sub-leaf 1, read directly as well: not every
// compiler's __builtin_cpu_supports knows it.
bool hasAvxVnniBit()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 4)) != 0;
}
#endif

struct Available {
    bool avx2 = false;
    bool avxVnni = false;
    bool avx512Vnni = false;
};

Available detect()
{
    Available a;
#if TENSORKERNELS_X86
    __builtin_cpu_init();
    a.avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && hasF16c();
    a.avxVnni = a.avx2 && hasAvxVnniBit();
    a.avx512Vnni = a.avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                   && __builtin_cpu_supports("avx512vnni");
#endif
    return a;
}

const Available& available()
{
    static const Available a = detect();
    return a;
}

bool heldBelow(Kernels kernels)
{
    return hold.load(std::memory_order_relaxed) < kernels;
}

} // namespace

bool CpuFeatures::hasAvx2()
{
    return available().avx2 && !heldBelow(Kernels::avx2);
}

bool CpuFeatures::hasAvxVnni()
{
    return available().avxVnni && !heldBelow(Kernels::avxVnni);
}

bool CpuFeatures::hasAvx512Vnni()
{
    return available().avx512Vnni && !heldBelow(Kernels::avx512Vnni);
}

CpuFeatures::Kernels CpuFeatures::widest()
{
    if (hasAvx512Vnni())
        return Kernels::avx512Vnni;
    if (hasAvxVnni())
        return Kernels::avxVnni;
    return hasAvx2() ? Kernels::avx2 : Kernels::portable;
}

void CpuFeatures::holdTo(Kernels kernels)
{
    hold.store(kernels);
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
