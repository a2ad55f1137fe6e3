#include "SystemIntegration/EllowmarchL10n.h"

#include "Base/PreferredLanguages.h"

using namespace Qt::StringLiterals;

namespace EllowmarchL10n {

QString tr(QString english, QString german)
{
    return isGerman() ? std::move(german) : std::move(english);
}

bool isGerman()
{
    const QStringList languages = PreferredLanguages::current();
    return !languages.isEmpty() && languages.first().startsWith(u"de", Qt::CaseSensitive);
}

// One text a line.
// clang-format off
namespace Menu {
QString openHub() { return tr(u"Ellowmarch Hub..."_s, u"Ellowmarch Hub..."_s); }
QString scratchpad() { return tr(u"Scratchpad..."_s, u"Scratchpad..."_s); }
QString liveTranslation()
{
    return tr(u"Live Translation (~100 Languages \u2192 EN)"_s, u"Live-\u00DCbersetzung (~100 Sprachen \u2192 EN)"_s);
}
QString editByVoice() { return tr(u"Edit Selected Text by Voice..."_s, u"Markierten Text per Sprache bearbeiten..."_s); }
QString smartRewrite() { return tr(u"AI Style & Grammar Polish"_s, u"KI-Politur (Stil & Grammatik)"_s); }
QString triggerKey() { return tr(u"Dictation Key"_s, u"Diktier-Taste"_s); }
QString language() { return tr(u"Language"_s, u"Sprache"_s); }
QString whisperModel() { return tr(u"Whisper Model"_s, u"Whisper-Modell"_s); }
QString centerHUD() { return tr(u"Center HUD Position"_s, u"HUD-Position zentrieren"_s); }
QString setupAssistant() { return tr(u"Setup Assistant..."_s, u"Setup-Assistent..."_s); }
QString showInDock() { return tr(u"Show in Dock"_s, u"Im Dock anzeigen"_s); }
QString quit() { return tr(u"Quit Ellowmarch"_s, u"Ellowmarch beenden"_s); }
QString about() { return tr(u"About Ellowmarch"_s, u"\u00DCber Ellowmarch"_s); }
QString services() { return tr(u"Services"_s, u"Dienste"_s); }
QString hideApp() { return tr(u"Hide Ellowmarch"_s, u"Ellowmarch ausblenden"_s); }
QString hideOthers() { return tr(u"Hide Others"_s, u"Andere ausblenden"_s); }
QString showAll() { return tr(u"Show All"_s, u"Alle einblenden"_s); }
QString file() { return tr(u"File"_s, u"Ablage"_s); }
QString closeWindow() { return tr(u"Close Window"_s, u"Fenster schlie\u00DFen"_s); }
QString edit() { return tr(u"Edit"_s, u"Bearbeiten"_s); }
QString undo() { return tr(u"Undo"_s, u"Widerrufen"_s); }
QString redo() { return tr(u"Redo"_s, u"Wiederholen"_s); }
QString cut() { return tr(u"Cut"_s, u"Ausschneiden"_s); }
QString copy() { return tr(u"Copy"_s, u"Kopieren"_s); }
QString paste() { return tr(u"Paste"_s, u"Einf\u00FCgen"_s); }
QString selectAll() { return tr(u"Select All"_s, u"Alle ausw\u00E4hlen"_s); }
QString window() { return tr(u"Window"_s, u"Fenster"_s); }
QString minimize() { return tr(u"Minimize"_s, u"Minimieren"_s); }
QString zoom() { return tr(u"Zoom"_s, u"Zoomen"_s); }
QString bringAllToFront() { return tr(u"Bring All to Front"_s, u"Alle nach vorne bringen"_s); }
} // namespace Menu

namespace HUD {
QString processing() { return tr(u"Processing..."_s, u"Verarbeite..."_s); }
QString optimizing() { return tr(u"Polishing text..."_s, u"Optimiere..."_s); }
QString inserted() { return tr(u"Inserted"_s, u"Eingef\u00FCgt"_s); }
QString quickCopy() { return Menu::copy(); }
QString quickCopied() { return tr(u"Copied!"_s, u"Kopiert!"_s); }
QString click() { return tr(u"Click"_s, u"Klick"_s); }
QString done() { return tr(u"Done"_s, u"Erledigt"_s); }
} // namespace HUD

namespace Modes {
QString casualChat() { return tr(u"Casual Chat"_s, u"Lockerer Chat"_s); }
QString formalBusiness() { return tr(u"Formal Business"_s, u"Formell & gesch\u00E4ftlich"_s); }
QString codeTerminal() { return tr(u"Code & Terminal"_s, u"Code & Terminal"_s); }
QString structuredNotes() { return tr(u"Structured Notes"_s, u"Strukturierte Notizen"_s); }
QString notesMarkdown() { return tr(u"Notes (Markdown)"_s, u"Notizen (Markdown)"_s); }
QString voiceCommand() { return tr(u"Voice Command Mode"_s, u"Sprachbefehl-Modus"_s); }
QString standardDictation() { return tr(u"Standard Dictation"_s, u"Standard-Diktat"_s); }
} // namespace Modes
// clang-format on

} // namespace EllowmarchL10n
