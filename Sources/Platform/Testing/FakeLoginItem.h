#pragma once

#include "Platform/LoginItem.h"

#include <QStringList>

// A login item in memory: its status, a failure the test sets, and the calls it received.
class FakeLoginItem : public LoginItem {
public:
    FakeLoginItem();
    ~FakeLoginItem() override;

    Status status() override { return status_; }
    std::optional<QString> registerMainApp() override;
    std::optional<QString> unregisterMainApp() override;

    void setStatus(Status status) { status_ = status; }
    // The reason the next calls fail with; none lets them succeed.
    std::optional<QString> failure;
    // "register" and "unregister", in order.
    QStringList calls;

private:
    std::optional<QString> change(const QString& call, Status status);

    Status status_ = Status::notRegistered;
};
