#pragma once

#include "Platform/ComputeRuntime.h"

// Asks the processor itself (cpuid) for the instruction sets of the model kernels.
class CpuComputeRuntime final : public ComputeRuntime {
public:
    bool hasModelKernels() override;
};
