#pragma once

#include "EllowmarchHub/Hub/WarningBanner.h"

// The warning above the hub's tabs while the keyboard permission is missing, with a button
// that shows the user how to grant it.
class PermissionBanner : public WarningBanner {
    Q_OBJECT

public:
    explicit PermissionBanner(QWidget* parent = nullptr);

signals:
    void openSettingsClicked();
};
