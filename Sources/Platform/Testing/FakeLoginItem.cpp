/*
 * Registering and unregistering share change(), which logs the call and then either fails or moves
 * to the new status.
 */
#include "Platform/Testing/FakeLoginItem.h"

FakeLoginItem::FakeLoginItem()
{
    LoginItem::setShared(this);
}

FakeLoginItem::~FakeLoginItem()
{
    LoginItem::setShared(nullptr);
}

std::optional<QString> FakeLoginItem::registerMainApp()
{
    return change(QStringLiteral("register"), Status::enabled);
}

std::optional<QString> FakeLoginItem::unregisterMainApp()
{
    return change(QStringLiteral("unregister"), Status::notRegistered);
}

std::optional<QString> FakeLoginItem::change(const QString& call, Status status)
{
    calls.append(call);
    // A failed call leaves the status alone, and the failure stays until the test clears it.
    if (failure)
        return failure;
    status_ = status;
    return std::nullopt;
}
