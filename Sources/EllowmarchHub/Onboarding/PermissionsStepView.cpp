/*
 * Lays out the permission cards and settings links beside a drawing, and keeps the cards in line
 * with the view model. A press on a card's button goes to the model or the permission check, the
 * model emits permissionsChanged, and showPermissions copies both flags onto the cards. No card is
 * switched directly by its own click, so a refusal simply leaves it as it was. The model is held
 * by reference and has to outlive this view.
 */
#include "EllowmarchHub/Onboarding/PermissionsStepView.h"

#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "EllowmarchHub/Onboarding/PermissionCard.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "EllowmarchHub/Onboarding/SystemSettingsDrawing.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// Makes a button that looks like a text link, with no background or padding and its arrow after
// the text. The pane is captured by value, so each link keeps its own page.
SymbolButton* settingsLink(OnboardingViewModel& model, const QString& text, SystemSettingsPane pane)
{
    auto* link = new SymbolButton(text, {.symbol = u"arrow.up.right"_s,
                                         .symbolSize = 10,
                                         .symbolAfterText = true,
                                         .font = StepParts::font(12, QFont::Medium),
                                         .spacing = 5,
                                         .horizontalPadding = 0,
                                         .verticalPadding = 0,
                                         .radius = 0,
                                         .foreground = ThemeColor::of(Role::textSecondary),
                                         .symbolForeground = std::nullopt,
                                         .background = std::nullopt});
    // The model is the connection's context object: if it is destroyed, the connection goes too
    // and the captured reference is not used again.
    QObject::connect(link, &SymbolButton::clicked, &model, [&model, pane] { model.openSettings(pane); });
    return link;
}

} // namespace

PermissionsStepView::PermissionsStepView(OnboardingViewModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(48, 0, 48, 0);
    row->setSpacing(44);
    // This stretch and the one at the end have equal weight, so the column and the drawing stay
    // together in the middle.
    row->addStretch(1);
    // leftColumn() also creates the two cards, so it has to run before showPermissions(), which
    // uses them without a null check.
    row->addWidget(leftColumn(), 0, Qt::AlignVCenter);
    row->addWidget(new SystemSettingsDrawing, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(&model_, &OnboardingViewModel::permissionsChanged, this, &PermissionsStepView::showPermissions);
    // The signal only reports later reads, so the flags the model already holds are shown once
    // here. If the microphone was granted earlier, its card starts with the badge.
    showPermissions();
}

// Builds heading, cards and links from top to bottom and keeps the two cards in members for later
// updates. The returned widget has no parent until the constructor's row takes it.
QWidget* PermissionsStepView::leftColumn()
{
    auto* left = new QWidget;
    // A fixed width gives the wrapping texts a definite line length, so the column does not widen
    // with a longer translation.
    left->setFixedWidth(480);
    auto* column = new QVBoxLayout(left);
    StepParts::tighten(*column, 20);

    auto* header = new QVBoxLayout;
    StepParts::tighten(*header, 6);
    header->addWidget(
        new TextLabel(EllowmarchL10n::tr(u"Permissions on your computer"_s, u"Berechtigungen auf deinem PC"_s),
                      StepParts::font(26, QFont::Bold, -0.4), ThemeColor::of(Role::textPrimary)));
    header->addWidget(StepParts::wrappingText(
        EllowmarchL10n::tr(
            u"To let Ellowmarch record speech and paste text directly at your cursor position:"_s,
            u"Damit Ellowmarch deine Sprache aufnehmen und den Text direkt an deiner Cursor-Position einfügen kann:"_s),
        StepParts::font(13), ThemeColor::of(Role::textSecondary), Qt::AlignLeft, 2));
    column->addLayout(header);

    accessibility_ = new PermissionCard(
        u"accessibility"_s, EllowmarchL10n::tr(u"Accessibility"_s, u"Bedienungshilfen (Accessibility)"_s),
        EllowmarchL10n::tr(u"Allows Ellowmarch to insert transcribed text directly into the active app."_s,
                           u"Erlaubt Ellowmarch, gesprochenen Text direkt in die aktive App einzutippen."_s));
    // The prompt's answer is not awaited: the card turns when the application is next
    // activated, usually on the return from the settings.
    connect(accessibility_, &PermissionCard::allowClicked, this, [this] {
        // The true allows the check to ask the user. Its result is not used, because the read that
        // follows sets the flags and emits the signal that updates the cards.
        ShortcutManager::checkAccessibilityPermissions(true);
        model_.checkPermissionsLive();
    });
    column->addWidget(accessibility_);

    microphone_ = new PermissionCard(
        u"mic.fill"_s, EllowmarchL10n::tr(u"Microphone Access"_s, u"Mikrofon-Zugriff"_s),
        EllowmarchL10n::tr(
            u"Audio stays in memory and is processed on your CPU. Nothing goes to the cloud."_s,
            u"Audio bleibt im Arbeitsspeicher und wird auf deiner CPU verarbeitet. Nichts geht in die Cloud."_s));
    // Goes straight to the model, which chooses between asking, opening the settings and accepting
    // a permission already given. The outcome returns through permissionsChanged, possibly much
    // later.
    connect(microphone_, &PermissionCard::allowClicked, &model_, &OnboardingViewModel::requestMicrophoneAccess);
    column->addWidget(microphone_);

    auto* links = new QHBoxLayout;
    StepParts::tighten(*links, 16);
    links->addWidget(settingsLink(model_,
                                  EllowmarchL10n::tr(u"Accessibility Settings"_s, u"Bedienungshilfen-Einstellungen"_s),
                                  SystemSettingsPane::accessibility));
    links->addWidget(new TextLabel(u"·"_s, HubFont::body(), ThemeColor::of(Role::textSecondary, 0.4)));
    links->addWidget(settingsLink(model_, EllowmarchL10n::tr(u"Microphone Settings"_s, u"Mikrofon-Einstellungen"_s),
                                  SystemSettingsPane::microphone));
    // Takes up the rest of the 480 pixels, so that the links stay together at the left.
    links->addStretch(1);
    column->addLayout(links);
    return left;
}

void PermissionsStepView::showPermissions()
{
    // Both cards are set on every signal, whichever flag changed; setting a card to the state it
    // already has does no harm.
    accessibility_->setGranted(model_.hasAccessibility());
    microphone_->setGranted(model_.hasMicrophone());
}
