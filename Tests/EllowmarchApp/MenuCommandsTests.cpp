/*
 * Calls the handlers of MenuCommands directly, with hand-made actions in place of the real menu,
 * and checks what each one leaves behind: stored preferences, check marks, log messages, alerts
 * and requests to the shell. The services and fakes come from MenuHarness, which builds them anew
 * for each test. Deferred work waits in the harness's scheduler, so a test has to run or advance
 * it before looking at results such as a paste, a model load or the hiding of the panel.
 */
#include "MenuHarness.h"

#include "Base/NotificationCenter.h"
#include "FloatingHUD/HUDViewModel.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QAction>
#include <QMenu>

#include <functional>

namespace {

class MenuCommandsTest : public MenuHarness {
protected:
    QAction* checkItem(bool checked)
    {
        // owner_ is the parent, so the items live until the fixture goes and no test deletes them.
        auto* item = new QAction(&owner_);
        item->setCheckable(true);
        item->setChecked(checked);
        return item;
    }
    // Carries the data a menu would attach to its item, or data that no menu would, to show that
    // the handler ignores it.
    QAction* itemWithData(const QVariant& data)
    {
        auto* item = checkItem(false);
        item->setData(data);
        return item;
    }

    QObject owner_;
};

TEST_F(MenuCommandsTest, PasteLatestTranscriptInsertsTheNewestTextOrOnlyLogs)
{
    commands_->pasteLatestTranscriptAction();
    // This entry has only its second text. It counts as no transcript, so the message is logged
    // again and "raw" is not pasted in its place.
    history_->add(QString(), QStringLiteral("raw"), QStringLiteral("Editor"), false, 1.0);
    commands_->pasteLatestTranscriptAction();
    scheduler_.runAll();
    // count() compares whole messages, whereas filter() in the other tests finds a part of one.
    EXPECT_EQ(messages().count("Kein vorheriges Transkript vorhanden."), 2);
    EXPECT_TRUE(keyboard_.pasteTimes().empty());

    history_->add(QStringLiteral("Hallo Welt"), QStringLiteral("hallo welt"), QStringLiteral("Editor"), false, 1.0);
    commands_->pasteLatestTranscriptAction();
    scheduler_.runAll();
    EXPECT_EQ(keyboard_.pasteTimes().size(), 1u);
    EXPECT_EQ(messages().count("Kein vorheriges Transkript vorhanden."), 2);
}

TEST_F(MenuCommandsTest, TogglesStoreTheSettingAndSetTheItemsCheckMark)
{
    QAction* translate = checkItem(false);
    commands_->toggleTranslateModeAction(translate);
    EXPECT_TRUE(preferences_.isTranslateModeEnabled());
    EXPECT_TRUE(translate->isChecked());
    // The mode has to reach the engine as well as the settings, or the next dictation would still
    // use the old one.
    EXPECT_EQ(engine_->mode(), TranscriptionMode::translate);
    commands_->toggleTranslateModeAction(translate);
    EXPECT_FALSE(translate->isChecked());
    EXPECT_EQ(engine_->mode(), TranscriptionMode::transcribe);
    // One message for each of the two calls, switching on and switching off.
    EXPECT_EQ(messages().filter("Live-Übersetzungsmodus (.translate) gewechselt").size(), 2);

    QAction* dock = checkItem(false);
    commands_->toggleShowInDockAction(dock);
    EXPECT_TRUE(preferences_.isDockIconVisible());
    EXPECT_TRUE(dock->isChecked());

    QAction* quickCopy = checkItem(false);
    commands_->toggleQuickCopyAction(quickCopy);
    EXPECT_TRUE(preferences_.isQuickCopyEnabled());
    EXPECT_TRUE(quickCopy->isChecked());

    QAction* autostart = checkItem(false);
    commands_->toggleAutostartAction(autostart);
    EXPECT_TRUE(preferences_.isLaunchAtLoginEnabled());
    EXPECT_TRUE(autostart->isChecked());
    commands_->toggleAutostartAction(autostart);
    EXPECT_FALSE(autostart->isChecked());

    // This item starts checked, so the first call switches the sound off and must play nothing.
    // The second switches it on and plays one Tink. Earlier events are cleared first so that they
    // cannot be counted here.
    QAction* sound = checkItem(true);
    sounds_.clearEvents();
    commands_->toggleSoundFeedbackAction(sound);
    EXPECT_FALSE(sound->isChecked());
    EXPECT_TRUE(sounds_.events().filter("play").isEmpty());
    commands_->toggleSoundFeedbackAction(sound);
    EXPECT_TRUE(sound->isChecked());
    EXPECT_EQ(sounds_.events().filter("play"), QStringList{"Tink play"});
}

TEST_F(MenuCommandsTest, PolishPreloadsTheModelWhenSwitchedOnAndKeepsTheSettingWhenThatFails)
{
    QAction* polish = checkItem(false);
    commands_->toggleSmartRewriteAction(polish);
    // The load is deferred, so loads is checked only after the scheduler has run. The harness's
    // runtime always throws, which yields the one log message, yet the setting stays on.
    scheduler_.runAll();
    EXPECT_TRUE(preferences_.isSmartRewriteEnabled());
    EXPECT_TRUE(polish->isChecked());
    EXPECT_EQ(languageModel_->loads, 1);
    EXPECT_EQ(log_.messages().filter("Vorladen des Sprachmodells").size(), 1);

    commands_->toggleSmartRewriteAction(polish);
    scheduler_.runAll();
    EXPECT_FALSE(preferences_.isSmartRewriteEnabled());
    EXPECT_FALSE(polish->isChecked());
    // Still 1: switching off loads nothing.
    EXPECT_EQ(languageModel_->loads, 1);
}

TEST_F(MenuCommandsTest, ChoosingATriggerKeyStoresItAnnouncesItAndRestartsTheKeyWatch)
{
    QMenu menu;
    QList<QAction*> items;
    // The items share one menu because choosing one must clear the mark on the others. The key
    // itself is stored as the item's data, not its name.
    for (const TriggerKey key : TriggerKey::allCases()) {
        QAction* item = menu.addAction(key.displayName());
        item->setCheckable(true);
        item->setData(QVariant::fromValue(key));
        items << item;
    }
    items[0]->setChecked(true);
    int announcements = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchTriggerKeyChanged, [&](const Notification&) { ++announcements; });

    // The second round picks the key that is already set. It is not skipped: both the
    // announcements and the starts of the key watch go from 1 to 2.
    for (int round = 0; round < 2; ++round) {
        commands_->selectTriggerKeyAction(items[2]);
        EXPECT_EQ(shortcuts_->triggerKey(), TriggerKey::rightCommand);
        EXPECT_EQ(preferences_.triggerKey(), TriggerKey::rightCommand);
        EXPECT_EQ(announcements, round + 1) << "the same key is announced again";
        EXPECT_EQ(keyTap_->startCalls, round + 1);
        EXPECT_FALSE(items[0]->isChecked());
        EXPECT_TRUE(items[2]->isChecked());
    }
    // The observer refers to a local counter while the center outlives the test, so it has to be
    // removed before the test ends.
    NotificationCenter::defaultCenter().removeObserver(observer);

    // The data is a string here, not a TriggerKey, so it is ignored even though it is spelled like
    // a real key.
    commands_->selectTriggerKeyAction(itemWithData(QStringLiteral("rightOption")));
    EXPECT_EQ(preferences_.triggerKey(), TriggerKey::rightCommand);
}

TEST_F(MenuCommandsTest, ChoosingALanguageStoresItAndIgnoresWhatIsNoLanguage)
{
    int rebuilds = 0;
    // A change of language asks for the status menu to be rebuilt, and a rejected choice must not.
    QObject::connect(commands_.get(), &MenuCommands::statusMenuRebuildRequested, [&] { ++rebuilds; });
    commands_->selectLanguageAction(itemWithData(QStringLiteral("de")));
    EXPECT_EQ(preferences_.language(), TranscriptionLanguage::german());
    EXPECT_EQ(engine_->currentLanguage(), TranscriptionLanguage::german());
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(messages().filter("Sprache gewechselt zu: de").size(), 1);

    // An unknown code, no data at all and a number: each leaves the language at German and the
    // rebuild count at 1.
    for (const QVariant& data : {QVariant(QStringLiteral("klingon")), QVariant(), QVariant(42)})
        commands_->selectLanguageAction(itemWithData(data));
    EXPECT_EQ(preferences_.language(), TranscriptionLanguage::german());
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(MenuCommandsTest, ChoosingASpeechModelStoresItAndLogsAFailedPreparation)
{
    QMenu menu;
    QList<QAction*> items;
    for (const WhisperModelVariant variant : WhisperModelVariant::allCases()) {
        QAction* item = menu.addAction(variant.displayName());
        item->setCheckable(true);
        // Unlike the trigger keys, a model travels as its raw string, which the handler has to
        // turn back into a variant.
        item->setData(variant.rawValue());
        items << item;
    }
    commands_->selectWhisperModelAction(items[1]);
    EXPECT_EQ(preferences_.whisperModel(), WhisperModelVariant::small);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    // The harness's recognizer loader throws, so the deferred preparation fails and is logged
    // once. The choice was stored before that and is kept.
    scheduler_.runAll();
    EXPECT_EQ(messages().filter("Fehler beim Modellwechsel").size(), 1);

    // A string that matches no offered variant leaves the stored model at small.
    commands_->selectWhisperModelAction(itemWithData(QStringLiteral("openai_whisper-tiny")));
    EXPECT_EQ(preferences_.whisperModel(), WhisperModelVariant::small);
}

TEST_F(MenuCommandsTest, CenteringThePanelShowsItAtItsDefaultPlaceForOneSecond)
{
    for (const bool german : {false, true}) {
        useGerman(german);
        // Stands for a place the user dragged the panel to. Centring removes both values instead
        // of storing new ones, so the default place applies again.
        defaults_.setDouble(SettingsKeys::hudPositionX, 10);
        defaults_.setDouble(SettingsKeys::hudPositionY, 20);
        commands_->resetHUDPositionAction();
        EXPECT_FALSE(defaults_.contains(SettingsKeys::hudPositionX));
        EXPECT_FALSE(defaults_.contains(SettingsKeys::hudPositionY));
        EXPECT_EQ(hud_->viewModel().state(), HUDState::processing(german ? "HUD zentriert" : "HUD centered"));
        // At 0.9 seconds the hide is still to come; runAll() then carries the clock past it.
        scheduler_.advance(0.9);
        // panel_ is set when the controller asks the harness for a panel, so this check guards the
        // use below.
        ASSERT_NE(panel_, nullptr);
        EXPECT_TRUE(panel_->isOnScreen());
        scheduler_.runAll();
        EXPECT_FALSE(panel_->isOnScreen());
    }
}

// The hide that the centring schedules leaves the panel to whatever took it since: a recording
// that started, or another centring, which shows it for its own second.
TEST_F(MenuCommandsTest, CenteringThePanelLeavesItToANewerSessionAfterwards)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool staysOnScreen;
    };
    const Case cases[] = {
        {"a recording starts", [&] { hud_->updateState(HUDState::recording(0)); }, true},
        {"centred again", [&] { commands_->resetHUDPositionAction(); }, false},
    };
    // In numbers: the first centring at 0 would hide the panel at 1.0, the newer event comes at
    // 0.5, and the check falls at 1.2. The panel must still be there, as the first hide no longer
    // applies. After runAll() a recording keeps it, while the second centring's own hide, due at
    // 1.5, takes it away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commands_->resetHUDPositionAction();
        scheduler_.advance(0.5);
        c.meanwhile();
        scheduler_.advance(0.7);
        ASSERT_NE(panel_, nullptr);
        EXPECT_TRUE(panel_->isOnScreen());
        scheduler_.runAll();
        EXPECT_EQ(panel_->isOnScreen(), c.staysOnScreen);
        // Puts the panel away so that the next case does not start with the recording of this one.
        hud_->hide();
        scheduler_.runAll();
    }
}

TEST_F(MenuCommandsTest, TheEditByVoiceAlertNamesTheStoredKeyReadLeniently)
{
    // Written straight to the store, since this is no key's proper name. The alert still reads it
    // as Right Option.
    defaults_.setString(SettingsKeys::triggerKey, QStringLiteral("my option key"));
    commands_->showEditByVoiceHelpAction();
    // The language is looked up for each alert, so the same commands object answers in German from
    // here on.
    useGerman(true);
    commands_->showEditByVoiceHelpAction();
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[0].style, Alert::Style::warning);
    EXPECT_EQ(alerts_[0].message, "Edit selected text by voice");
    EXPECT_TRUE(alerts_[0].informativeText.startsWith(
        "1. Select text in any app.\n2. Hold Right Option (\u2325 Option) and say what should happen.\n"));
    EXPECT_TRUE(alerts_[0].informativeText.contains("\n\u201CMake this more formal\u201D\n"));
    EXPECT_EQ(alerts_[0].buttons, QStringList{"OK"});
    EXPECT_EQ(alerts_[1].message, "Markierten Text per Sprache bearbeiten");
    EXPECT_TRUE(alerts_[1].informativeText.contains("2. Halte Rechte Wahltaste (\u2325 Option) und sag"));
    EXPECT_TRUE(alerts_[1].informativeText.contains("\n\u201EMach das f\u00F6rmlicher\u201C\n"));
}

TEST_F(MenuCommandsTest, TheAccessibilityAlertConfirmsAGrantedPermissionOrAsksForIt)
{
    int rebuilds = 0;
    QObject::connect(commands_.get(), &MenuCommands::statusMenuRebuildRequested, [&] { ++rebuilds; });
    // With the permission granted, the check also restarts what depends on it: the menu is rebuilt
    // and the key watch started, and the system is not asked.
    commands_->checkPermissionsAction();
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              (Alert{Alert::Style::informational,
                     "Accessibility: Permission Granted",
                     "Ellowmarch has full accessibility permissions.\n\nGlobal hotkeys are active and ready.",
                     {"Got it"}}));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(keyTap_->startCalls, 1);
    EXPECT_EQ(keyboardAccess_.prompts, 0);

    keyboardAccess_.trusted = false;
    useGerman(true);
    // The answer is the index of the pressed button, so 1 is "Abbrechen". The system prompt has
    // been made even so, but the X11 hint is logged only for answer 0, the settings button.
    alertAnswer_ = 1;
    commands_->checkPermissionsAction();
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[1].style, Alert::Style::warning);
    EXPECT_EQ(alerts_[1].message, "Bedienungshilfen: Berechtigung erforderlich");
    EXPECT_EQ(alerts_[1].buttons, QStringList({"Einstellungen \u00F6ffnen", "Abbrechen"}));
    EXPECT_EQ(keyboardAccess_.prompts, 1);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(messages().filter("Bedienungshilfen unter X11").isEmpty());

    alertAnswer_ = 0;
    commands_->checkPermissionsAction();
    EXPECT_EQ(messages().filter("Bedienungshilfen unter X11").size(), 1);
}

TEST_F(MenuCommandsTest, WindowCommandsGoToTheShell)
{
    commands_->openEllowmarchHubAction();
    // The menu shows the scratchpad, whereas its URL toggles it, as the next test expects.
    commands_->openScratchpadAction();
    commands_->openOnboardingAction();
    commands_->checkForUpdatesAction();
    EXPECT_EQ(shell_.requests, QStringList({"hub history", "show scratchpad", "onboarding", "updates"}));
}

TEST_F(MenuCommandsTest, UrlsDriveTheShellAndToggleAHandsFreeDictation)
{
    // Seven inputs give five requests. Upper case in the host makes no difference and an unknown
    // host opens the hub at its history, while the text that is no URL and the one ending in a
    // control character are dropped before they are logged.
    for (const char* url : {"ellowmarch://hub?tab=dictionary", "ellowmarch://Scratchpad", "ellowmarch://scratchpad",
                            "ellowmarch://onboarding", "ellowmarch://unknown", "not a url", "ellowmarch://toggle\x01"})
        commands_->handleGetURLEvent(QString::fromLatin1(url));
    EXPECT_EQ(shell_.requests,
              QStringList({"hub dictionary", "toggle scratchpad", "toggle scratchpad", "onboarding", "hub history"}));
    EXPECT_EQ(messages().filter("URL-Event empfangen").size(), 5);

    shell_.requests.clear();
    commands_->handleGetURLEvent(QStringLiteral("ellowmarch://toggle"));
    scheduler_.runAll();
    EXPECT_TRUE(shell_.recording);
    // The recording shell's start and stop do not touch handsFree, so this flag shows what the
    // commands set and, after the second URL, clear.
    EXPECT_TRUE(shell_.handsFree);
    commands_->handleGetURLEvent(QStringLiteral("ellowmarch://toggle"));
    scheduler_.runAll();
    EXPECT_FALSE(shell_.recording);
    EXPECT_FALSE(shell_.handsFree);
    EXPECT_EQ(shell_.requests, QStringList({"start hands-free 1", "stop"}));
}

TEST_F(MenuCommandsTest, TheManualTestToggleLeavesHandsFreeModeAlone)
{
    commands_->toggleManualTestAction();
    scheduler_.runAll();
    commands_->toggleManualTestAction();
    scheduler_.runAll();
    // The same start and stop as by URL, but with 0 for hands-free.
    EXPECT_EQ(shell_.requests, QStringList({"start hands-free 0", "stop"}));
    EXPECT_FALSE(shell_.handsFree);
}

} // namespace
