#pragma once

#include "Platform/Alerts.h"

#include <QList>

// Records the alerts that would be shown and answers each with the button the test chose.
// Installs itself as the shared alerts for its lifetime.
class FakeAlerts final : public Alerts {
public:
    FakeAlerts();
    ~FakeAlerts() override;

    int runModal(const Alert& alert) override;

    // The buttons that answer the next alerts, in order; once they are used up, the first.
    void setAnswers(QList<int> answers) { answers_ = std::move(answers); }
    const QList<Alert>& shown() const { return shown_; }

private:
    QList<int> answers_;
    QList<Alert> shown_;
};
