#pragma once

#include <QString>

// The interface speaks English or German. Every text is chosen afresh at each call, so a
// change of the user's language list shows in every text produced after it.
namespace EllowmarchL10n {

// German exactly when the first preferred language begins with "de"; otherwise English.
QString tr(QString english, QString german);
bool isGerman();

// Titles of the status menu and the application menu.
namespace Menu {
QString openHub();
QString scratchpad();
QString liveTranslation();
QString editByVoice();
QString smartRewrite();
QString triggerKey();
QString language();
QString whisperModel();
QString centerHUD();
QString setupAssistant();
QString showInDock();
QString quit();
QString about();
QString services();
QString hideApp();
QString hideOthers();
QString showAll();
QString file();
QString closeWindow();
QString edit();
QString undo();
QString redo();
QString cut();
QString copy();
QString paste();
QString selectAll();
QString window();
QString minimize();
QString zoom();
QString bringAllToFront();
QString settings();
QString checkForUpdates();
QString pasteLatestTranscript();
QString grantAccessibility();
// The accessibility description of the permission item's image.
QString permissionMissing();
QString allLanguages();
} // namespace Menu

// The alerts that menu commands show, and the panel's confirmation of a centred position.
namespace Alerts {
QString editByVoiceTitle();
QString editByVoiceText(const QString& triggerKeyName);
QString ok();
QString accessibilityGrantedTitle();
QString accessibilityGrantedText();
QString gotIt();
QString accessibilityRequiredTitle();
QString accessibilityRequiredText();
QString openSystemSettings();
QString cancel();
QString hudCentered();
} // namespace Alerts

// Where the speech model's status is shown: the action that prepares it again after its
// download or load failed.
namespace SpeechModel {
QString tryAgain();
} // namespace SpeechModel

// Status words of a dictation and the labels of the floating status panel.
namespace HUD {
QString processing();
QString optimizing();
QString inserted();
QString quickCopy();
QString quickCopied();
QString click();
QString done();
} // namespace HUD

// Display names of the dictation styles.
namespace Modes {
QString casualChat();
QString formalBusiness();
QString codeTerminal();
QString structuredNotes();
QString notesMarkdown();
QString voiceCommand();
QString standardDictation();
} // namespace Modes

} // namespace EllowmarchL10n
