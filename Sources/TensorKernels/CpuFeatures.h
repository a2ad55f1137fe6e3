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

// The families of kernels, widest last. The two with 8-bit dot products need AVX2 as well;
// a machine may have either of them without the other.
enum class Kernels {
    portable,
    avx2,       // AVX2, FMA and F16C
    avxVnni,    // AVX-VNNI: 8-bit dot products on 256 bits
    avx512Vnni, // AVX-512 F, BW and VNNI
};

// Whether the machine runs the AVX2 kernels (AVX2, FMA and F16C together), and they are not
// held back.
bool hasAvx2();
// Whether the machine also runs the 256-bit kernels with 8-bit dot products (AVX-VNNI).
// False whenever hasAvx2() is.
bool hasAvxVnni();
// Whether the machine also runs the AVX-512 kernels with 8-bit dot products (AVX-512 F, BW
// and VNNI). False whenever hasAvx2() is.
bool hasAvx512Vnni();
// The widest family that runs now.
Kernels widest();
// Holds the kernels to `kernels` and the families before it, even where the machine would
// run wider ones, so tests and benchmarks can compare them; Kernels::avx512Vnni lifts the
// hold. Process-wide: for tests and benchmarks only.
void holdTo(Kernels kernels);
// Tells the core that the caller is spinning, so a sibling hyper-thread gets the cycles.
void spinPause();

} // namespace TensorKernels::CpuFeatures
