/*
 * Finds a built-in sound by name and wraps it in a Qt sound effect that the caller owns.
 */
#include "Platform/Linux/QtSystemSounds.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace {

class SoundEffect : public SystemSound {
public:
    explicit SoundEffect(const QUrl& source) { effect_.setSource(source); }

    void setVolume(double volume) override { effect_.setVolume(static_cast<float>(volume)); }
    void stop() override { effect_.stop(); }
    void play() override { effect_.play(); }

private:
    QSoundEffect effect_;
};

} // namespace

std::unique_ptr<SystemSound> QtSystemSounds::named(const QString& name)
{
    const QString resource = QStringLiteral(":/Sounds/%1.wav").arg(name);
    // A slash could lead out of the sounds folder, so such a name gives null, as an unknown one
    // does.
    if (name.contains(QLatin1Char('/')) || !QFile::exists(resource))
        return nullptr;
    // QFile takes ":/Sounds/x.wav", but a URL needs "qrc:/Sounds/x.wav".
    return std::make_unique<SoundEffect>(QUrl(QStringLiteral("qrc") + resource));
}
