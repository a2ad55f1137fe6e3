#pragma once

#include "TensorKernels/CpuFeatures.h"

#include <vector>

// The kernel families this machine runs, widest first: a check runs on each of them in turn
// with CpuFeatures::holdTo, then lifts the hold.
inline std::vector<TensorKernels::CpuFeatures::Kernels> kernelFamilies()
{
    using TensorKernels::CpuFeatures::Kernels;
    std::vector<Kernels> runs;
    for (const Kernels k : {Kernels::avx512Vnni, Kernels::avxVnni, Kernels::avx2, Kernels::portable}) {
        TensorKernels::CpuFeatures::holdTo(k);
        if (TensorKernels::CpuFeatures::widest() == k)
            runs.push_back(k);
    }
    TensorKernels::CpuFeatures::holdTo(Kernels::avx512Vnni);
    return runs;
}

inline const char* nameOf(TensorKernels::CpuFeatures::Kernels k)
{
    using TensorKernels::CpuFeatures::Kernels;
    switch (k) {
    case Kernels::avx512Vnni: return "AVX-512 VNNI";
    case Kernels::avxVnni: return "AVX-VNNI";
    case Kernels::avx2: return "AVX2";
    case Kernels::portable: break;
    }
    return "portable";
}
