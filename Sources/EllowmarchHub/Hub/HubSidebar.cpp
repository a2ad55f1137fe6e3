/*
 * Builds the sidebar's column and connects it to the controller and the scratchpad. A click only
 * asks the controller for the tab; the rows are marked when selectedTabChanged comes back, so a
 * tab selected from elsewhere is marked in the same way. The scratchpad's shortcut travels
 * likewise, from its controller's signal to the badge of one row.
 */
#include "EllowmarchHub/Hub/HubSidebar.h"

#include "EllowmarchHub/Components/EllowmarchLogoView.h"
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Hub/HubSidebarRow.h"
#include "EllowmarchHub/Hub/ModelStatusRow.h"
#include "EllowmarchHub/Kit/Divider.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "EllowmarchHub/Theme/SystemColor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int narrowest = 210;
constexpr int ideal = 230;
constexpr int widest = 260;

} // namespace

HubSidebar::HubSidebar(EllowmarchHubController& controller, ModelStatusManager& modelStatus,
                       ScratchpadController& scratchpad, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      scratchpad_(scratchpad),
      modelStatusRow_(new ModelStatusRow(modelStatus))
{
    setMinimumWidth(narrowest);
    setMaximumWidth(widest);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    header_ = new QHBoxLayout;
    header_->setContentsMargins(18, 42, 18, 16);
    header_->setSpacing(9);
    header_->addWidget(new EllowmarchLogoView(20));
    header_->addWidget(new TextLabel(QStringLiteral("Ellowmarch"),
                                     HubFont::system(15, QFont::Bold, HubFont::Design::rounded),
                                     ThemeColor::of(EllowmarchTheme::Role::textPrimary)));
    header_->addStretch();

    list_ = new QVBoxLayout;
    list_->setContentsMargins(12, 0, 12, 0);
    list_->setSpacing(3);
    for (const EllowmarchHubTab& tab : EllowmarchHubTab::allCases()) {
        auto* row = new HubSidebarRow(tab);
        // The tab is captured by value because the loop's reference is gone by the time of the
        // click.
        connect(row, &QAbstractButton::clicked, this, [this, tab] { controller_.setSelectedTab(tab); });
        list_->addWidget(row);
        // Not owned by the vector: the rows become children of the sidebar when list_ is added to
        // the column below.
        rows_.push_back(row);
    }

    auto* footer = new QVBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new Divider(0.3));
    footer->addWidget(modelStatusRow_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header_);
    column->addLayout(list_);
    // Takes the spare height, which keeps the footer at the bottom.
    column->addStretch();
    column->addLayout(footer);

    showSelection();
    showShortcut();
    connect(&controller_, &EllowmarchHubController::selectedTabChanged, this, &HubSidebar::showSelection);
    connect(&scratchpad_, &ScratchpadController::currentShortcutChanged, this, &HubSidebar::showShortcut);
}

QSize HubSidebar::sizeHint() const
{
    // The footer is left out: its status texts wrap within the width the titles set.
    const int content = std::max(header_->sizeHint().width(), list_->sizeHint().width());
    // Both hints include their side margins. A row that needs 190 gives 190 + 24 = 214, raised to
    // 230; one that needs 220 gives 244, kept as it is; beyond 236 the limit of 260 applies and
    // the row shortens its title. The layout may still squeeze the sidebar down to 210.
    return {std::clamp(content, ideal, widest), 600};
}

void HubSidebar::showSelection()
{
    // Every row is told, but setSelected ignores an unchanged value, so a change of tab repaints
    // just the old row and the new one.
    for (HubSidebarRow* row : rows_)
        row->setSelected(row->tab() == controller_.selectedTab());
}

void HubSidebar::showShortcut()
{
    const CustomShortcutModel& shortcut = scratchpad_.currentShortcut();
    for (HubSidebarRow* row : rows_) {
        // A disabled shortcut passes an empty string, which removes a badge shown before.
        if (row->tab() == EllowmarchHubTab::scratchpad)
            row->setBadge(shortcut.isEnabled ? shortcut.displayString : QString());
    }
}

void HubSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SystemColors::color(SystemColor::sidebarBackground));
    // The line between the sidebar and the tab beside it.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), SystemColors::color(SystemColor::separator));
}
