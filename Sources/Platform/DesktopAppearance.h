#pragma once

#include <QObject>

// The colour scheme the desktop asks applications to draw in. Main thread: the scheme is
// read there and `colorSchemeChanged` is emitted there, after the new scheme is in place.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    // The desktop's own numbering of the schemes.
    enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };

    virtual ColorScheme colorScheme() const = 0;

    static DesktopAppearance& shared();
    static void setShared(DesktopAppearance* appearance);

signals:
    void colorSchemeChanged();
};
