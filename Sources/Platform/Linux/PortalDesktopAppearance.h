#pragma once

#include "Platform/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>

// The desktop portal's "color-scheme" setting, followed through its change signal. The
// portal is asked without blocking: until it answers, and whenever no portal runs, the
// scheme is guessed from the lightness of the platform's own palette as it was at start.
// ELLOWMARCH_APPEARANCE=light or dark fixes the scheme and leaves the portal alone, for
// screenshots and tests.
class PortalDesktopAppearance : public DesktopAppearance {
    Q_OBJECT

public:
    inline static const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");

    // `service` names the portal on the session bus; tests pass a stand-in of their own.
    explicit PortalDesktopAppearance(const QString& service = portalService,
                                     QDBusConnection bus = QDBusConnection::sessionBus());

    ColorScheme colorScheme() const override { return scheme_; }

private slots:
    // Takes the whole message: a slot with the signal's own argument types is refused by
    // QtDBus here, and the arguments are checked by hand anyway.
    void settingChanged(const QDBusMessage& message);

private:
    void readFromPortal(const QString& service);
    void apply(const QVariant& portalValue);

    QDBusConnection bus_;
    ColorScheme scheme_;
};
