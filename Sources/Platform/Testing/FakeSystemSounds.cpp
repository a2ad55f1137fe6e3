/*
 * Hands out sounds that write to an event list instead of playing. The factory and its sounds
 * share ownership of that list, so the events of different sounds keep one common order and a
 * sound that outlives the factory can still write.
 */
#include "Platform/Testing/FakeSystemSounds.h"

namespace {

class RecordingSound : public SystemSound {
public:
    RecordingSound(QString name, std::shared_ptr<QStringList> events)
        : name_(std::move(name)), events_(std::move(events))
    {
    }

    void setVolume(double volume) override { events_->append(name_ + QStringLiteral(" volume %1").arg(volume)); }
    void stop() override { events_->append(name_ + QStringLiteral(" stop")); }
    void play() override { events_->append(name_ + QStringLiteral(" play")); }

private:
    QString name_;
    std::shared_ptr<QStringList> events_;
};

} // namespace

FakeSystemSounds::FakeSystemSounds(QSet<QString> known) : known_(std::move(known))
{
    SystemSounds::setShared(this);
}

FakeSystemSounds::~FakeSystemSounds()
{
    SystemSounds::setShared(nullptr);
}

std::unique_ptr<SystemSound> FakeSystemSounds::named(const QString& name)
{
    // An unknown name gives null and leaves no event.
    if (!known_.contains(name))
        return nullptr;
    return std::make_unique<RecordingSound>(name, events_);
}
