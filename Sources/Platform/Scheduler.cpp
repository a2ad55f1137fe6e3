#include "Platform/Scheduler.h"

#include "Platform/Linux/QtScheduler.h"

#include <atomic>

namespace {
std::atomic<Scheduler*> mainScheduler{nullptr};
}

Scheduler& Scheduler::main()
{
    if (Scheduler* current = mainScheduler.load())
        return *current;
    static QtScheduler fallback;
    Scheduler* expected = nullptr;
    mainScheduler.compare_exchange_strong(expected, &fallback);
    return *mainScheduler.load();
}

void Scheduler::setMain(Scheduler* scheduler)
{
    mainScheduler.store(scheduler);
}
