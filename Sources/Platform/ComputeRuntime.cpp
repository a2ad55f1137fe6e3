/*
 * Forwards lookup and replacement of the program-wide processor check to SharedInstance.
 */
#include "Platform/ComputeRuntime.h"

#include "Base/SharedInstance.h"

ComputeRuntime& ComputeRuntime::shared()
{
    return SharedInstance<ComputeRuntime>::get("ComputeRuntime");
}

void ComputeRuntime::setShared(ComputeRuntime* runtime)
{
    SharedInstance<ComputeRuntime>::install(runtime);
}
