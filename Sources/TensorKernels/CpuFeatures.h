#pragma once

// Whether the machine runs the AVX2 kernels (AVX2, FMA and F16C together). Tests and
// benchmarks can force the portable kernels.
namespace TensorKernels::CpuFeatures {

bool hasAvx2();
void forcePortable(bool portable);

} // namespace TensorKernels::CpuFeatures
