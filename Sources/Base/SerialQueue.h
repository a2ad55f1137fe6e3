#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs jobs one at a time, in the order they were submitted, on a background thread of its
// own; the submitter never waits. Destroying the queue runs every job already submitted
// before it returns, so nothing handed to it is lost at a regular exit.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }

    void async(std::function<void()> job);
    // Returns once every job submitted before the call has run.
    void waitUntilIdle();

private:
    void run();

    QString label_;
    std::mutex mutex_;
    std::condition_variable jobArrived_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
