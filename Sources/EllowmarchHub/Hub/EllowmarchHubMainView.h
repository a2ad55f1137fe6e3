#pragma once

#include "Base/NotificationCenter.h"

#include <QWidget>
#include <memory>

class EllowmarchHubController;
class HubSidebar;
class ModelStatusManager;
class PermissionBanner;
class QVBoxLayout;
class ScratchpadController;
class StoreSaveBanner;

// The hub window's content: the sidebar of tabs at the left and the selected tab's view at
// the right, under the permission banner while the keyboard permission is missing and a
// banner for each store whose saves fail. Exactly one tab view exists at a time; it is made
// when its tab is selected. The permission is read again when the program becomes active and
// when the permissions are announced as changed.
class EllowmarchHubMainView : public QWidget {
    Q_OBJECT

public:
    EllowmarchHubMainView(EllowmarchHubController& controller, ModelStatusManager& modelStatus,
                          ScratchpadController& scratchpad, QWidget* parent = nullptr);
    ~EllowmarchHubMainView() override;

    const HubSidebar& sidebar() const { return *sidebar_; }
    const PermissionBanner& permissionBanner() const { return *banner_; }
    const StoreSaveBanner& historySaveBanner() const { return *historySaveBanner_; }
    QWidget* tabView() const { return tabView_; }

private:
    void showSelectedTab();
    void showBanners();

    EllowmarchHubController& controller_;
    ScratchpadController& scratchpad_;
    HubSidebar* sidebar_;
    QWidget* bannerArea_;
    PermissionBanner* banner_;
    StoreSaveBanner* historySaveBanner_;
    StoreSaveBanner* snippetSaveBanner_;
    QVBoxLayout* tabArea_;
    QWidget* tabView_ = nullptr;
    NotificationCenter::ObserverId permissionsObserver_;
};
