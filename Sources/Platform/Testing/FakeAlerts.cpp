/*
 * Uses up the queued answers: with 1 and 2 set, three alerts return 1, 2 and 0.
 */
#include "Platform/Testing/FakeAlerts.h"

FakeAlerts::FakeAlerts()
{
    Alerts::setShared(this);
}

FakeAlerts::~FakeAlerts()
{
    Alerts::setShared(nullptr);
}

int FakeAlerts::runModal(const Alert& alert)
{
    shown_.append(alert);
    return answers_.isEmpty() ? 0 : answers_.takeFirst();
}
