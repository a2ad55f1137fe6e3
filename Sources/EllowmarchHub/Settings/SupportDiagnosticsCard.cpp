/*
 * Shows where to send a problem report and offers a button that exports the diagnostics file. The
 * card keeps no state beyond the button: the address comes from the build information, and a click
 * goes straight to DiagnosticsReport.
 */
#include "EllowmarchHub/Settings/SupportDiagnosticsCard.h"

#include "Base/BuildInfo.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Services/DiagnosticsReport.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "SystemIntegration/EllowmarchL10n.h"

using namespace Qt::StringLiterals;

SupportDiagnosticsCard::SupportDiagnosticsCard(QWidget* parent)
    : SectionCard(u"stethoscope"_s, EllowmarchL10n::tr(u"Support & Diagnostics"_s, u"Support & Diagnose"_s), 14, 1,
                  parent),
      exportButton_(actionButton(u"doc.text.magnifyingglass"_s,
                                 EllowmarchL10n::tr(u"Export Diagnostics..."_s, u"Diagnose exportieren..."_s)))
{
    auto* text = new TextLabel(explanation(QString::fromUtf8(BuildInfo::supportEmail)), HubFont::system(12),
                               ThemeColor::of(EllowmarchTheme::Role::textSecondary));
    text->setWordWrap(true);
    addWidget(text);
    addWidget(exportButton_, Qt::AlignLeft);
    // The lambda needs nothing from the card; passing this as context ends the connection when the
    // card is destroyed.
    connect(exportButton_, &SymbolButton::clicked, this, [] { DiagnosticsReport::exportWithSavePanel(); });
}

QString SupportDiagnosticsCard::explanation(const QString& supportAddress)
{
    // Both translations are assembled before tr() picks one, so the address has to be inserted in
    // each. The text also describes the contents of the report, which DiagnosticsReport produces,
    // so a change there calls for an update of both wordings.
    return EllowmarchL10n::tr(
        u"Something not working? Export a diagnostics file and send it to "_s + supportAddress
            + u". It contains versions, settings, permission states and recent error messages, but never your "
              u"dictations or your history."_s,
        u"Funktioniert etwas nicht? Exportiere eine Diagnose-Datei und schicke sie an "_s + supportAddress
            + u". Sie enthält Versionen, Einstellungen, Berechtigungen und die letzten Fehlermeldungen, aber niemals "
              u"deine Diktate oder deinen Verlauf."_s);
}
