/*
 * Builds the two kinds of key-watching failure and words them in English or German; the text is
 * put together in errorDescription, so the object itself holds just a kind and a detail.
 */
#include "SystemIntegration/ShortcutError.h"

#include "SystemIntegration/EllowmarchL10n.h"

ShortcutError ShortcutError::monitoringFailed(QString detail)
{
    return ShortcutError(Kind::monitoringFailed, std::move(detail));
}

ShortcutError ShortcutError::permissionDenied()
{
    // The detail stays empty, as errorDescription has a complete sentence for this kind.
    return ShortcutError(Kind::permissionDenied, {});
}

QString ShortcutError::errorDescription() const
{
    switch (kind_) {
    case Kind::monitoringFailed:
        return EllowmarchL10n::tr(QStringLiteral("Keyboard monitoring could not be started: "),
                                  QStringLiteral("Tastenüberwachung konnte nicht gestartet werden: "))
               + detail_;
    case Kind::permissionDenied:
        return EllowmarchL10n::tr(
            QStringLiteral("Keyboard access denied. Ellowmarch needs an X11 session with XInput 2."),
            QStringLiteral("Tastaturzugriff verweigert. Ellowmarch braucht eine X11-Sitzung mit XInput 2."));
    }
    return {};
}
