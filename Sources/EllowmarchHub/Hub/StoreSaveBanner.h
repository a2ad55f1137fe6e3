#pragma once

#include "EllowmarchHub/Hub/WarningBanner.h"
#include "EllowmarchHub/Services/StoreSaveStatus.h"

// The warning above the hub's tabs while a store's saves fail: what cannot be saved, the
// system's reason and what that means for the user's data. It shows and hides itself as
// the status changes.
class StoreSaveBanner : public WarningBanner {
    Q_OBJECT

public:
    explicit StoreSaveBanner(StoreSaveStatus::Store store, QWidget* parent = nullptr);

signals:
    // After the banner was shown or hidden.
    void shownChanged();

private:
    void refresh();

    StoreSaveStatus::Store store_;
};
