/*
 * Tracks whether the desktop is dark or light. The scheme starts from the environment override or,
 * without one, from the palette, so a value is there at once. The portal's answer and its later
 * change signals then both go through apply, which stores a new scheme and emits
 * colorSchemeChanged.
 */
#include "Platform/Linux/PortalDesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

using ColorScheme = DesktopAppearance::ColorScheme;

std::optional<ColorScheme> overridden()
{
    const QString value = qEnvironmentVariable("ELLOWMARCH_APPEARANCE").trimmed().toLower();
    if (value == QLatin1String("dark"))
        return ColorScheme::dark;
    if (value == QLatin1String("light"))
        return ColorScheme::light;
    return std::nullopt;
}

// A window background less than half as light as white means a dark theme.
ColorScheme fromPalette()
{
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark
                                                                                 : ColorScheme::light;
}

// Read answers a variant inside a variant; the change signal carries it once wrapped.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(const QString& service, QDBusConnection bus)
    : bus_(std::move(bus)), scheme_(overridden().value_or(fromPalette()))
{
    // An override is final: with no subscription and no read, nothing from the portal can replace
    // it.
    if (overridden())
        return;
    // Subscribed before the read, so a change made while the read is under way is not missed.
    bus_.connect(service, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    readFromPortal(service);
}

void PortalDesktopAppearance::readFromPortal(const QString& service)
{
    QDBusMessage read = QDBusMessage::createMethodCall(service, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    // Asynchronous, so a slow portal does not hold up the constructor. As a child of this object
    // the watcher goes with it, and the handler cannot run on a destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // On an error, for instance when no portal runs, the scheme from the palette stays.
        if (!reply.isError())
            apply(reply.value().variant());
    });
}

void PortalDesktopAppearance::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The signal reports every setting, with namespace, key and value; the rest are ignored.
    if (arguments.size() == 3 && arguments[0].toString() == appearanceNamespace
        && arguments[1].toString() == colorSchemeKey)
        apply(arguments[2]);
}

void PortalDesktopAppearance::apply(const QVariant& portalValue)
{
    bool isNumber = false;
    const uint number = unwrapped(portalValue).toUInt(&isNumber);
    // The portal defines 0 as no preference, 1 as dark and 2 as light. The cast below relies on
    // ColorScheme using these numbers, so other values must not get through.
    if (!isNumber || number > 2)
        return;
    const auto scheme = static_cast<ColorScheme>(number);
    // The first answer often confirms the starting scheme; listeners hear of real changes alone.
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    emit colorSchemeChanged();
}
