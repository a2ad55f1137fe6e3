#pragma once

// What the processor offers the language model's kernels; on this platform it stands in
// for the check of a GPU device and its kernel library.
class ComputeRuntime {
public:
    virtual ~ComputeRuntime() = default;

    // Whether the processor runs the model kernels: AVX2, FMA and F16C together. Any thread.
    virtual bool hasModelKernels() = 0;

    static ComputeRuntime& shared();
    static void setShared(ComputeRuntime* runtime);
};
