#pragma once

// Whether the local language model can run on this machine at all. On this platform that
// is the processor offering the instruction sets of the model kernels (ComputeRuntime), the
// counterpart of a GPU device with the runtime's kernel library.
namespace MLXRuntimeCheck {

// Computed on the first read, from any thread (concurrent first readers wait for it), and
// fixed for the life of the process. Logs nothing.
bool isGPULibraryAvailable();

} // namespace MLXRuntimeCheck
