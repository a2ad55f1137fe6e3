/*
 * Creates the QtScheduler on the first main() call without a replacement; setMain(nullptr) brings
 * it back.
 */
#include "Platform/Scheduler.h"

#include "Platform/Linux/QtScheduler.h"
#include "Platform/SharedInstance.h"

Scheduler& Scheduler::main()
{
    return SharedInstance<Scheduler>::get([] { return new QtScheduler; });
}

void Scheduler::setMain(Scheduler* scheduler)
{
    SharedInstance<Scheduler>::replace(scheduler);
}
