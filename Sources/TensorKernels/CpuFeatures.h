#pragma once

// Whether the machine runs the AVX2 kernels (AVX2, FMA and F16C together). Tests and
// benchmarks can force the portable kernels.
class CpuFeatures {
public:
    static bool hasAvx2();
    static void forcePortable(bool portable);
};
