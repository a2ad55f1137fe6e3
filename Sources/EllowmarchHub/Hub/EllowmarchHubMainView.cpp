/*
 * Lays out the hub's content and keeps it in step with the controller. A tab selected anywhere
 * arrives as selectedTabChanged and replaces the tab's view; a permission read again arrives as
 * hasAccessibilityChanged and shows or hides the banners. The view never stores either fact
 * itself, it asks the controller each time.
 */
#include "EllowmarchHub/Hub/EllowmarchHubMainView.h"

#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Hub/HubSidebar.h"
#include "EllowmarchHub/Hub/HubTabViews.h"
#include "EllowmarchHub/Hub/PermissionBanner.h"
#include "EllowmarchHub/Hub/StoreSaveBanner.h"
#include "EllowmarchHub/Kit/CardFrame.h"
#include "Platform/KeyboardAccess.h"
#include "SystemIntegration/NotificationNames.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

EllowmarchHubMainView::EllowmarchHubMainView(EllowmarchHubController& controller, ModelStatusManager& modelStatus,
                                             ScratchpadController& scratchpad, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      scratchpad_(scratchpad),
      sidebar_(new HubSidebar(controller, modelStatus, scratchpad)),
      bannerArea_(new QWidget),
      banner_(new PermissionBanner),
      historySaveBanner_(new StoreSaveBanner(StoreSaveStatus::Store::history)),
      snippetSaveBanner_(new StoreSaveBanner(StoreSaveStatus::Store::snippets))
{
    setMinimumSize(960, 600);
    auto* bannerLayout = new QVBoxLayout(bannerArea_);
    bannerLayout->setContentsMargins(16, 16, 16, 0);
    bannerLayout->setSpacing(8);
    bannerLayout->addWidget(banner_);
    bannerLayout->addWidget(historySaveBanner_);
    bannerLayout->addWidget(snippetSaveBanner_);
    for (StoreSaveBanner* banner : {historySaveBanner_, snippetSaveBanner_})
        connect(banner, &StoreSaveBanner::shownChanged, this, &EllowmarchHubMainView::showBanners);
    connect(banner_, &PermissionBanner::openSettingsClicked, this, [this] {
        // The result is not used here: the controller reads the permission itself, so that its
        // signal updates the banner.
        KeyboardAccess::shared().isTrusted(true);
        controller_.refreshPermissions();
    });

    auto* canvas =
        new CardFrame({.fill = ThemeColor::of(EllowmarchTheme::Role::canvasBackground), .borderWidth = 0, .radius = 0});
    tabArea_ = new QVBoxLayout(canvas);
    tabArea_->setContentsMargins(0, 0, 0, 0);

    auto* detail = new QVBoxLayout;
    detail->setSpacing(0);
    detail->addWidget(bannerArea_);
    detail->addWidget(canvas, 1);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(sidebar_);
    columns->addLayout(detail, 1);

    // The signals report later changes only, so the first state has to be shown by hand.
    showBanners();
    showSelectedTab();
    connect(&controller_, &EllowmarchHubController::selectedTabChanged, this, &EllowmarchHubMainView::showSelectedTab);
    connect(&controller_, &EllowmarchHubController::hasAccessibilityChanged, this, &EllowmarchHubMainView::showBanners);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            controller_.refreshPermissions();
    });
    // Unlike the Qt connections above, which end with this object, this observer captures a bare
    // pointer and has to be removed in the destructor.
    permissionsObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchPermissionsChanged,
        [this](const Notification&) { controller_.refreshPermissions(); });
}

EllowmarchHubMainView::~EllowmarchHubMainView()
{
    NotificationCenter::defaultCenter().removeObserver(permissionsObserver_);
}

// The delete takes effect at once, so code inside a tab's view that selects another tab must not
// touch that view afterwards. On the first call the pointer is null and the delete does nothing.
void EllowmarchHubMainView::showSelectedTab()
{
    // The old view, and the view model it owns, go before the new one is made.
    delete tabView_;
    // Ownership leaves the unique_ptr here; addWidget then makes the canvas the parent, which
    // deletes the last view together with the window.
    tabView_ = HubTabViews::make(controller_.selectedTab(), scratchpad_).release();
    tabArea_->addWidget(tabView_);
    // Made after the window was shown, it would stay hidden otherwise.
    tabView_->show();
}

void EllowmarchHubMainView::showBanners()
{
    banner_->setVisible(!controller_.hasAccessibility());
    // The whole area is hidden when no banner is up, as its margins would otherwise leave an empty
    // strip of 16 above the tab. The test uses isHidden because isVisible is also false while a
    // parent is hidden: once the area was hidden, no banner could bring it back.
    bannerArea_->setVisible(!banner_->isHidden() || !historySaveBanner_->isHidden() || !snippetSaveBanner_->isHidden());
}
