/*
 * Caches ComputeRuntime's answer in a function-local static, which is initialised once.
 */
#include "LocalInference/MLXRuntimeCheck.h"

#include "Platform/ComputeRuntime.h"

bool MLXRuntimeCheck::isGPULibraryAvailable()
{
    static const bool available = ComputeRuntime::shared().hasModelKernels();
    return available;
}
