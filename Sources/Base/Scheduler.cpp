/*
 * Keeps the main scheduler in a process-wide slot, which must be filled before main() is called.
 */
#include "Base/Scheduler.h"

#include "Base/SharedInstance.h"

Scheduler& Scheduler::main()
{
    return SharedInstance<Scheduler>::get("Scheduler");
}

void Scheduler::setMain(Scheduler* scheduler)
{
    SharedInstance<Scheduler>::install(scheduler);
}
