#pragma once

#include "Platform/SystemSounds.h"

#include <QSet>
#include <QStringList>
#include <memory>

// Sounds that record what is done with them: "Pop volume 0.6", "Pop stop", "Pop play".
class FakeSystemSounds : public SystemSounds {
public:
    // The names the fake system knows.
    explicit FakeSystemSounds(QSet<QString> known = {QStringLiteral("Pop"), QStringLiteral("Tink")});
    ~FakeSystemSounds() override;

    std::unique_ptr<SystemSound> named(const QString& name) override;

    // Everything done with the sounds it made, in order.
    QStringList events() const { return *events_; }
    void clearEvents() { events_->clear(); }

private:
    QSet<QString> known_;
    std::shared_ptr<QStringList> events_ = std::make_shared<QStringList>();
};
