/*
 * Holds the interface texts as English and German pairs and picks one of the two whenever a text
 * is asked for. The text functions hand their pair to tr(), which asks isGerman(), which reads the
 * preferred languages; nothing is cached here. A returned string is therefore fixed in the
 * language of its moment, and a label already on screen changes only when its owner calls the
 * function again.
 */
#include "SystemIntegration/EllowmarchL10n.h"

#include "Base/PreferredLanguages.h"

using namespace Qt::StringLiterals;

namespace EllowmarchL10n {

// Both texts are taken by value so that the chosen one can be moved out instead of copied. They
// are built before the choice is made, so an expression passed in either place runs in both
// languages and must not have side effects.
QString tr(QString english, QString german)
{
    return isGerman() ? std::move(german) : std::move(english);
}

// Only the first entry counts: "de" and "de-AT" give German, while a list of "en" followed by "de"
// gives English. The comparison is case-sensitive, so "DE" gives English too. The test for an
// empty list must come first, because first() may not be called on an empty list; no preference at
// all means English.
bool isGerman()
{
    const QStringList languages = PreferredLanguages::current();
    return !languages.isEmpty() && languages.first().startsWith(u"de", Qt::CaseSensitive);
}

// One text a line.
// clang-format off
namespace Menu {
// The two texts are equal, so the language makes no difference here; a new wording has to be
// entered in both places.
QString openHub() { return tr(u"Ellowmarch Hub..."_s, u"Ellowmarch Hub..."_s); }
QString scratchpad() { return tr(u"Scratchpad..."_s, u"Scratchpad..."_s); }
QString liveTranslation()
{
    return tr(u"Live Translation (~100 Languages \u2192 EN)"_s, u"Live-\u00DCbersetzung (~100 Sprachen \u2192 EN)"_s);
}
// Alerts::editByVoiceTitle() names the same command without the dots and, in English, in sentence
// case. The two are separate texts, so reword them together.
QString editByVoice() { return tr(u"Edit Selected Text by Voice..."_s, u"Markierten Text per Sprache bearbeiten..."_s); }
QString smartRewrite() { return tr(u"AI Style & Grammar Polish"_s, u"KI-Politur (Stil & Grammatik)"_s); }
QString triggerKey() { return tr(u"Dictation Key"_s, u"Diktier-Taste"_s); }
QString language() { return tr(u"Language"_s, u"Sprache"_s); }
QString whisperModel() { return tr(u"Whisper Model"_s, u"Whisper-Modell"_s); }
QString centerHUD() { return tr(u"Center HUD Position"_s, u"HUD-Position zentrieren"_s); }
QString setupAssistant() { return tr(u"Setup Assistant..."_s, u"Setup-Assistent..."_s); }
QString showInDock() { return tr(u"Show in Taskbar"_s, u"In der Taskleiste anzeigen"_s); }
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
QString settings() { return tr(u"Settings..."_s, u"Einstellungen..."_s); }
QString checkForUpdates() { return tr(u"Check for Updates..."_s, u"Nach Updates suchen..."_s); }
QString pasteLatestTranscript() { return tr(u"Paste Latest Transcript"_s, u"Neuestes Diktat einf\u00FCgen"_s); }
QString grantAccessibility() { return tr(u"Grant Accessibility Permissions..."_s, u"Bedienungshilfen freigeben..."_s); }
QString permissionMissing() { return tr(u"Permission missing"_s, u"Berechtigung fehlt"_s); }
QString allLanguages() { return tr(u"All Languages"_s, u"Alle Sprachen"_s); }
} // namespace Menu

namespace SpeechModel {
QString tryAgain() { return tr(u"Try Again"_s, u"Erneut versuchen"_s); }
} // namespace SpeechModel

namespace HUD {
QString processing() { return tr(u"Processing..."_s, u"Verarbeite..."_s); }
QString optimizing() { return tr(u"Polishing text..."_s, u"Optimiere..."_s); }
QString inserted() { return tr(u"Inserted"_s, u"Eingef\u00FCgt"_s); }
// Borrows the menu's text, so changing Menu::copy() also changes this label.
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

namespace Alerts {
QString editByVoiceTitle() { return tr(u"Edit selected text by voice"_s, u"Markierten Text per Sprache bearbeiten"_s); }
// The key's name is placed unchanged into both languages, so the caller has to pass it in the form
// the user should read. With "Fn" the second step begins "2. Hold Fn and say" or "2. Halte Fn und
// sag". The name is joined with + and not through a placeholder, so a percent sign in it has no
// special effect.
QString editByVoiceText(const QString& triggerKeyName)
{
    return tr(u"1. Select text in any app.\n2. Hold "_s + triggerKeyName +
                  u" and say what should happen.\n3. Release the key. The result replaces the selection.\n\n"
                  u"Examples:\n\u201CMake this more formal\u201D\n\u201CMake it shorter\u201D\n"
                  u"\u201CTranslate this into French\u201D\n\u201CSummarize the text\u201D\n\u201CFix the spelling\u201D\n\n"
                  u"Start with the instruction word. Anything else you say replaces the selection as normal "
                  u"dictation."_s,
              u"1. Markiere Text in einer beliebigen App.\n2. Halte "_s + triggerKeyName +
                  u" und sag, was passieren soll.\n3. Lass die Taste los. Das Ergebnis ersetzt die Markierung.\n\n"
                  u"Beispiele:\n\u201EMach das f\u00F6rmlicher\u201C\n\u201EMach es k\u00FCrzer\u201C\n"
                  u"\u201E\u00DCbersetze das ins Franz\u00F6sische\u201C\n\u201EFasse den Text zusammen\u201C\n"
                  u"\u201EKorrigiere die Rechtschreibung\u201C\n\n"
                  u"Beginne mit dem Befehlswort. Alles andere ersetzt die Markierung als normales Diktat."_s);
}
// The same word in both languages, so the language list is not consulted.
QString ok() { return u"OK"_s; }
QString accessibilityGrantedTitle() { return tr(u"Accessibility: Permission Granted"_s, u"Bedienungshilfen: Berechtigung erteilt"_s); }
QString accessibilityGrantedText()
{
    return tr(u"Ellowmarch has full accessibility permissions.\n\nGlobal hotkeys are active and ready."_s,
              u"Ellowmarch hat vollen Zugriff auf die Bedienungshilfen.\n\nGlobale Hotkeys (Fn, Option, Command) sind "
              u"aktiv und betriebsbereit."_s);
}
QString gotIt() { return tr(u"Got it"_s, u"Verstanden"_s); }
QString accessibilityRequiredTitle() { return tr(u"Accessibility: Permission Required"_s, u"Bedienungshilfen: Berechtigung erforderlich"_s); }
QString accessibilityRequiredText()
{
    // The pieces of each text merge without a separator, so the space between two words must stay
    // at the end of the first piece, as after "shortcuts" and "global". The only line breaks the
    // user gets from the text are the written \n.
    return tr(u"Ellowmarch needs an X11 session with the XInput 2 extension to detect global push-to-talk shortcuts "
              u"outside the app.\n\nPlease log in to an X11 session (not Wayland)."_s,
              u"Ellowmarch braucht eine X11-Sitzung mit der XInput-2-Erweiterung, um Tastendr\u00FCcke global "
              u"au\u00DFerhalb der App zu erfassen.\n\nBitte melde dich in einer X11-Sitzung an (nicht Wayland)."_s);
}
QString openSystemSettings() { return tr(u"Open Settings"_s, u"Einstellungen \u00F6ffnen"_s); }
QString cancel() { return tr(u"Cancel"_s, u"Abbrechen"_s); }
QString hudCentered() { return tr(u"HUD centered"_s, u"HUD zentriert"_s); }
} // namespace Alerts
// clang-format on

} // namespace EllowmarchL10n
