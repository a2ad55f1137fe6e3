#pragma once

#include "Base/Scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class QTimer;

// Scheduler on Qt's event loop; its timers and posted work run on the thread it lives on.
class QtScheduler : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    double now() const override;
    QDateTime currentDate() const override;
    TimerId schedule(double delaySeconds, std::function<void()> work) override;
    void cancel(TimerId id) override;
    void post(std::function<void()> work) override;

private:
    QObject context_;
    QElapsedTimer monotonic_;
    QHash<TimerId, QTimer*> timers_;
    TimerId nextId_ = 1;
};
