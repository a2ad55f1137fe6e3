/*
 * Forwards the lookup and the replacement of the program-wide activation policy to SharedInstance.
 */
#include "Platform/ActivationPolicy.h"

#include "Base/SharedInstance.h"

ActivationPolicy& ActivationPolicy::shared()
{
    return SharedInstance<ActivationPolicy>::get("ActivationPolicy");
}

void ActivationPolicy::setShared(ActivationPolicy* policy)
{
    SharedInstance<ActivationPolicy>::install(policy);
}
