#pragma once

#include "TensorKernels/CpuFeatures.h"

#include <gtest/gtest.h>

// Runs a check once with the AVX2 kernels (where the machine has them) and once portable.
class BothKernels : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!GetParam() && !TensorKernels::CpuFeatures::hasAvx2())
            GTEST_SKIP() << "no AVX2 on this machine";
        TensorKernels::CpuFeatures::holdTo(GetParam() ? TensorKernels::CpuFeatures::Kernels::portable
                                                      : TensorKernels::CpuFeatures::Kernels::avx512Vnni);
    }
    void TearDown() override { TensorKernels::CpuFeatures::holdTo(TensorKernels::CpuFeatures::Kernels::avx512Vnni); }
};
