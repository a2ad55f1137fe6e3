#pragma once

// The AVX2 kernels are compiled on x86 only; elsewhere the portable kernels run alone.
#if defined(__x86_64__) || defined(__i386__)
#define TENSORKERNELS_X86 1
#else
#define TENSORKERNELS_X86 0
#endif

#include <cstddef>

namespace TensorKernels::CpuFeatures {

// The bytes of a cache line on x86 cores: the step at which the kernels prefetch memory
// and the pool's read-ahead touches it.
inline constexpr std::size_t cacheLineBytes = 64;

// Whether the machine runs the AVX2 kernels (AVX2, FMA and F16C together). Tests and
// benchmarks can force the portable kernels.
bool hasAvx2();
// Whether the machine also runs the AVX-512 kernels with 8-bit dot products (AVX-512 F, BW
// and VNNI). False whenever hasAvx2() is, and while the kernels are held to AVX2.
bool hasAvx512Vnni();
void forcePortable(bool portable);
// Holds the kernels to AVX2 even where AVX-512 would run, so tests can compare the two.
void forceAvx2(bool avx2);
// Tells the core that the caller is spinning, so a sibling hyper-thread gets the cycles.
void spinPause();

} // namespace TensorKernels::CpuFeatures
