#pragma once

// The AVX2 kernels are compiled on x86 only; elsewhere the portable kernels run alone.
#if defined(__x86_64__) || defined(__i386__)
#define TENSORKERNELS_X86 1
#else
#define TENSORKERNELS_X86 0
#endif

// Whether the machine runs the AVX2 kernels (AVX2, FMA and F16C together). Tests and
// benchmarks can force the portable kernels.
namespace TensorKernels::CpuFeatures {

bool hasAvx2();
void forcePortable(bool portable);
// Tells the core that the caller is spinning, so a sibling hyper-thread gets the cycles.
void spinPause();

} // namespace TensorKernels::CpuFeatures
