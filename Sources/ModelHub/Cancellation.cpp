/*
 * Keeps a one-way flag and the callbacks waiting for it, all under one mutex. Callbacks run with
 * that mutex held, so they must not call back into the same Cancellation, or they would deadlock.
 */
#include "ModelHub/Cancellation.h"

namespace ModelHub {

void Cancellation::cancel()
{
    std::lock_guard lock(mutex_);
    if (cancelled_)
        return;
    cancelled_ = true;
    for (auto& [id, observer] : observers_)
        observer();
}

bool Cancellation::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

int Cancellation::addObserver(std::function<void()> onCancel)
{
    std::lock_guard lock(mutex_);
    if (cancelled_)
        onCancel();
    const int id = nextId_++;
    observers_.emplace(id, std::move(onCancel));
    return id;
}

void Cancellation::removeObserver(int id)
{
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

} // namespace ModelHub
