/*
 * Assembles the settings page: it creates the view model, stacks the cards in one column and puts
 * that page into the scroll area. The shortcuts, speech model and dictation cards share this one
 * view model, so a change made in one reaches the others through its signals. The remaining cards
 * work on their own or on the shared services passed to them.
 */
#include "EllowmarchHub/Settings/SettingsHubView.h"

#include "Base/UserDefaults.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Services/SpeechEngineControl.h"
#include "EllowmarchHub/Services/UpdateManager.h"
#include "EllowmarchHub/Settings/ApplicationChooser.h"
#include "EllowmarchHub/Settings/BlacklistSettingsCard.h"
#include "EllowmarchHub/Settings/DictationBehaviorCard.h"
#include "EllowmarchHub/Settings/SecurityPrivacyCard.h"
#include "EllowmarchHub/Settings/SettingsHubViewModel.h"
#include "EllowmarchHub/Settings/SetupAssistantCard.h"
#include "EllowmarchHub/Settings/ShortcutsLanguageCard.h"
#include "EllowmarchHub/Settings/SoftwareUpdateSettingsCard.h"
#include "EllowmarchHub/Settings/SpeechModelCard.h"
#include "EllowmarchHub/Settings/SupportDiagnosticsCard.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/AppBlacklistManager.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsHubView::SettingsHubView(QWidget* parent)
    : QScrollArea(parent),
      viewModel_(new SettingsHubViewModel(UserDefaults::standard(), SpeechEngineControl::shared(), this))
{
    // The page takes the width of the viewport, which lets the wrapping texts reflow; this is also
    // what makes it workable to switch the horizontal scroll bar off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page shows the canvas of the window behind it.
    viewport()->setAutoFillBackground(false);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    QFont titleFont = HubFont::title2();
    titleFont.setBold(true);
    column->addWidget(new TextLabel(EllowmarchL10n::tr(u"Ellowmarch Settings"_s, u"Ellowmarch Einstellungen"_s),
                                    titleFont, ThemeColor::of(EllowmarchTheme::Role::textPrimary)));

    // Made ahead of the others so its signal can be connected; its place on the page comes from
    // the later addWidget. The request is only passed on, and the owner of this view decides what
    // to open.
    auto* setup = new SetupAssistantCard;
    connect(setup, &SetupAssistantCard::setupAssistantRequested, this, &SettingsHubView::setupAssistantRequested);
    column->addWidget(new ShortcutsLanguageCard(*viewModel_, UserDefaults::standard()));
    column->addWidget(new SpeechModelCard(*viewModel_));
    column->addWidget(new DictationBehaviorCard(*viewModel_));
    column->addWidget(new SecurityPrivacyCard);
    column->addWidget(setup);
    column->addWidget(new BlacklistSettingsCard(AppBlacklistManager::shared(), &ApplicationChooser::choose));
    // The first display of the tab makes the update manager, which starts the daily checks.
    column->addWidget(new SoftwareUpdateSettingsCard(UpdateManager::shared()));
    column->addWidget(new SupportDiagnosticsCard);
    // Takes up the spare height when the window is taller than the cards, which would otherwise be
    // spread apart.
    column->addStretch(1);
    // Comes last because a scroll area expects the widget's layout to be in place when it is
    // handed over. The scroll area owns the page from here on.
    setWidget(page);
}
