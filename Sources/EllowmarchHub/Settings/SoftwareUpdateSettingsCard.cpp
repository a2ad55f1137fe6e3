/*
 * Assembles the software-update card: a version badge in the header, a text on how updates arrive
 * and a button that hands the check to the update manager. Text and badge are computed once in the
 * constructor from the build information and the manager's state, and nothing here refreshes them
 * later. The two static helpers only build strings, so they can be used without a card.
 */
#include "EllowmarchHub/Settings/SoftwareUpdateSettingsCard.h"

#include "Base/BuildInfo.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Services/UpdateManager.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

// The update component this program is built with, and its major version.
const QString updateFramework = u"SoftwareUpdate 1"_s;

} // namespace

SoftwareUpdateSettingsCard::SoftwareUpdateSettingsCard(UpdateManager& updateManager, QWidget* parent)
    : SectionCard(u"arrow.triangle.2.circlepath.circle"_s,
                  EllowmarchL10n::tr(u"Software Updates"_s, u"Software-Updates"_s), 14, 1, parent),
      checkButton_(actionButton(u"arrow.down.circle"_s,
                                EllowmarchL10n::tr(u"Check for Updates Now..."_s, u"Jetzt nach Updates suchen..."_s)))
{
    // A SymbolButton serves as a plain label here, for its padded, rounded background. Mouse
    // events pass through it and it takes no focus, so it neither reacts to clicks nor becomes a
    // stop for the Tab key.
    auto* badge = new SymbolButton(appVersionLabel(QString::fromUtf8(BuildInfo::version)),
                                   {.symbol = {},
                                    .font = HubFont::system(12, QFont::Bold, HubFont::Design::monospaced),
                                    .horizontalPadding = 8,
                                    .verticalPadding = 3,
                                    .radius = 6,
                                    .foreground = ThemeColor::of(Role::textSecondary),
                                    .symbolForeground = std::nullopt,
                                    .background = ThemeColor::of(Role::surfaceSubtle)});
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setFocusPolicy(Qt::NoFocus);
    header().addWidget(badge);

    // canCheckForUpdates() is asked only at this point; if its answer changes while the card
    // exists, the text keeps the old one.
    auto* info = new TextLabel(explanation(updateManager.canCheckForUpdates()), HubFont::system(12),
                               ThemeColor::of(Role::textSecondary));
    info->setWordWrap(true);
    addWidget(info);
    addWidget(checkButton_, Qt::AlignLeft);
    connect(checkButton_, &SymbolButton::clicked, &updateManager, &UpdateManager::checkForUpdates);
}

// Only a program started from an AppImage checks daily; any other says so instead.
QString SoftwareUpdateSettingsCard::explanation(bool checksDaily)
{
    // The common first sentence, which ends in "(SoftwareUpdate 1). " with a trailing space, so
    // either ending can be appended directly.
    const QString delivery = EllowmarchL10n::tr(u"Ellowmarch uses cryptographically signed EdDSA updates ("_s,
                                                u"Ellowmarch nutzt kryptografisch signierte EdDSA-Updates ("_s)
                             + updateFramework + u"). "_s;
    if (!checksDaily)
        return delivery + UpdateManager::unavailableReason();
    return delivery
           + EllowmarchL10n::tr(u"Automatic update checks run once daily."_s,
                                u"Automatische Prüfungen laufen einmal täglich im Hintergrund."_s);
}

QString SoftwareUpdateSettingsCard::appVersionLabel(const QString& version)
{
    // An empty version stands for a build without one and would otherwise show a bare "v". A
    // version such as "1.2.0" becomes "v1.2.0".
    if (version.isEmpty())
        return EllowmarchL10n::tr(u"Development Build"_s, u"Entwicklungs-Build"_s);
    return u"v"_s + version;
}
