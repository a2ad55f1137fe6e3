/*
 * Sets up a SymbolButton with an orange look and ties its click to the shared speech engine
 * control.
 */
#include "EllowmarchHub/Components/TryAgainButton.h"

#include "EllowmarchHub/Services/SpeechEngineControl.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

// The symbol and the text share one font size. Designated initializers have to keep the order in
// which Look declares its members.
TryAgainButton::TryAgainButton(int fontSize, QWidget* parent)
    : SymbolButton(EllowmarchL10n::SpeechModel::tryAgain(),
                   {.symbol = QStringLiteral("arrow.clockwise"),
                    .symbolSize = double(fontSize),
                    .font = HubFont::system(fontSize, QFont::DemiBold),
                    .spacing = 4,
                    .horizontalPadding = 9,
                    .verticalPadding = 4,
                    .radius = 6,
                    .foreground = ThemeColor::of(EllowmarchTheme::Role::textPrimary),
                    .symbolForeground = ThemeColor::of(SystemColor::orange),
                    .background = ThemeColor::of(SystemColor::orange, 0.16)},
                   parent)
{
    // The lambda captures nothing and looks up the shared control at the click, not when the
    // button is built.
    connect(this, &QAbstractButton::clicked, this, [] { SpeechEngineControl::shared().retryModel(); });
}
