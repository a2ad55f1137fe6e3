/*
 * Runs delayed work through single-shot QTimers and posted work through queued calls, both
 * delivered to context_. timers_ holds the pending timers by id and has no lock, so schedule and
 * cancel belong on the thread context_ lives on.
 */
#include "Base/QtScheduler.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

QtScheduler::QtScheduler()
{
    monotonic_.start();
    if (QCoreApplication::instance())
        context_.moveToThread(QCoreApplication::instance()->thread());
}

QtScheduler::~QtScheduler()
{
    // Work still waiting on a timer is dropped.
    qDeleteAll(timers_);
}

double QtScheduler::now() const
{
    return static_cast<double>(monotonic_.nsecsElapsed()) / 1e9;
}

QDateTime QtScheduler::currentDate() const
{
    return QDateTime::currentDateTime();
}

Scheduler::TimerId QtScheduler::schedule(double delaySeconds, std::function<void()> work)
{
    const TimerId id = nextId_++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &context_, [this, id, work = std::move(work)] {
        // The entry goes before work() runs, so work may schedule or cancel freely; deleteLater is
        // needed because the timer is still emitting its signal.
        if (QTimer* finished = timers_.take(id))
            finished->deleteLater();
        work();
    });
    timers_.insert(id, timer);
    // Rounds up so a timer is not set short: 0.0101 s becomes 11 ms.
    const double milliseconds = std::max(0.0, std::ceil(delaySeconds * 1000.0));
    timer->start(static_cast<int>(std::min(milliseconds, 2147483647.0)));
    return id;
}

void QtScheduler::cancel(TimerId id)
{
    if (QTimer* timer = timers_.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

void QtScheduler::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}
