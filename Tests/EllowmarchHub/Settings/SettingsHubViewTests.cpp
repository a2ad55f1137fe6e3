/*
 * Tests the settings tab as widgets: clicks and key presses go in, and the shown state, the stored
 * values and the recorded calls are compared. The view is built without arguments and finds its
 * services through shared instances, so the fixture registers fakes or private objects first and a
 * test then creates the host window. Values flow both ways, from a control into the defaults and
 * from the defaults back to the control, and several tests make sure that the second way does not
 * start the first again. The last tests check whole texts and render the tab in both languages and
 * appearances.
 */
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Kit/SwitchRow.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/ToggleSwitch.h"
#include "EllowmarchHub/Services/SpeechEngineControl.h"
#include "EllowmarchHub/Services/UpdateManager.h"
#include "EllowmarchHub/Settings/BlacklistSettingsCard.h"
#include "EllowmarchHub/Settings/BlacklistViewModel.h"
#include "EllowmarchHub/Settings/DictationBehaviorCard.h"
#include "EllowmarchHub/Settings/OptionButton.h"
#include "EllowmarchHub/Settings/SettingsHubView.h"
#include "EllowmarchHub/Settings/SettingsHubViewModel.h"
#include "EllowmarchHub/Settings/ShortcutRecorderButton.h"
#include "EllowmarchHub/Settings/ShortcutRecorderViewModel.h"
#include "EllowmarchHub/Settings/ShortcutsLanguageCard.h"
#include "EllowmarchHub/Settings/SoftwareUpdateSettingsCard.h"
#include "EllowmarchHub/Settings/SpeechModelCard.h"
#include "EllowmarchHub/Settings/SupportDiagnosticsCard.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "Platform/Testing/FakeActivationPolicy.h"
#include "Platform/Testing/FakeAlerts.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeHotKeySystem.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeLoginItem.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/AppBlacklistManager.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/GlobalHotKeyCenter.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using Model = SettingsHubViewModel;

// Records the bare raw values without naming the call, which is enough here because the tests
// expect either no call or a single known one.
class NoEngine : public SpeechEngineControl {
public:
    NoEngine() { setShared(this); }
    ~NoEngine() override { setShared(nullptr); }
    void setLanguage(const TranscriptionLanguage& language) override { calls << language.rawValue(); }
    void setMode(TranscriptionMode mode) override { calls << mode.rawValue(); }
    void prepareModel(WhisperModelVariant variant) override { calls << variant.rawValue(); }
    void retryModel() override { calls << "retry"; }
    QStringList calls;
};

class SettingsHubViewTest : public testing::Test {
protected:
    // The hot key centre gets a fake system, so no test grabs a real key on the desktop.
    SettingsHubViewTest() : center(std::make_unique<FakeHotKeySystem>())
    {
        PreferredLanguages::setOverride(QStringList{"en-US"});
        // These have to be in place before a host is created, because the view is not handed any
        // of them.
        UserDefaults::setStandard(&defaults);
        GlobalHotKeyCenter::setShared(&center);
        AppBlacklistManager::setShared(&blocklist);
        DefaultTriggerKey::setShared(&defaultTriggerKey);
    }
    ~SettingsHubViewTest() override
    {
        // Taken back while the members still exist. A host is a local variable of its test and is
        // therefore gone by now, so no widget is left that could ask for a shared instance.
        DefaultTriggerKey::setShared(nullptr);
        AppBlacklistManager::setShared(nullptr);
        GlobalHotKeyCenter::setShared(nullptr);
        UserDefaults::setStandard(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
    }

    // The tab on a canvas, as the hub shows it.
    struct Host {
        QWidget window;
        // Has no parent at first; adding it to the layout makes the window its owner, which
        // deletes it. It must not be deleted by hand.
        SettingsHubView* view = new SettingsHubView;
        Host()
        {
            ThemedWindow::follow(window);
            window.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(view);
            window.resize(720, 900);
            window.show();
        }
        // Returns the first match in the view and dereferences it unchecked, so ask only for a
        // type that the tab contains.
        template <typename T> T& find() const { return *view->findChild<T*>(); }
    };

    InMemoryLogStore log;
    FakeDesktopAppearance desktop;
    FakeKeyboardLayout layout;
    // As on X11: Fn cannot be chosen.
    DefaultTriggerKey defaultTriggerKey{false, layout};
    FakeActivationPolicy policy;
    FakeLoginItem loginItem;
    NoEngine engine;
    UserDefaults defaults;
    GlobalHotKeyCenter center;
    // Works on the defaults above, which must therefore be declared earlier.
    AppBlacklistManager blocklist{defaults};
};

TEST_F(SettingsHubViewTest, ControlsFollowValuesWrittenElsewhereWithoutWritingBack)
{
    Host host;
    auto& picker = host.find<ShortcutsLanguageCard>().languagePicker();
    auto& behavior = host.find<DictationBehaviorCard>();
    auto& speech = host.find<SpeechModelCard>();
    EXPECT_EQ(picker.currentData().toString(), "auto");
    EXPECT_TRUE(behavior.soundSwitch().toggleSwitch().isChecked());
    EXPECT_FALSE(behavior.dockSwitch().toggleSwitch().isChecked());

    // Starts counting once the host is built, so the count covers the four writes below and
    // whatever a control might wrongly add in reply.
    QSignalSpy writes(&defaults, &UserDefaults::changed);
    defaults.setString(SettingsKeys::language, "de");
    defaults.setBool(SettingsKeys::showInDock, true);
    defaults.setBool(SettingsKeys::translateMode, true);
    defaults.setBool(SettingsKeys::soundFeedback, false);
    EXPECT_EQ(picker.currentData().toString(), "de");
    EXPECT_TRUE(behavior.dockSwitch().toggleSwitch().isChecked());
    EXPECT_TRUE(speech.translationSwitch().toggleSwitch().isChecked());
    EXPECT_FALSE(behavior.soundSwitch().toggleSwitch().isChecked());
    EXPECT_EQ(writes.count(), 4) << "showing a value writes nothing";
    // The dock switch and the translation switch have moved, yet neither may act: their side
    // effects belong to a user's click and not to a value that is merely shown.
    EXPECT_TRUE(policy.changes.empty());
    EXPECT_TRUE(engine.calls.isEmpty());
}

TEST_F(SettingsHubViewTest, TheFnButtonCannotBeChosenSaysWhyAndTheLayoutsKeyIsMarked)
{
    Host host;
    auto& card = host.find<ShortcutsLanguageCard>();
    OptionButton& fn = card.triggerButton("fn");
    EXPECT_FALSE(fn.isEnabled());
    // The click must be swallowed by the disabled button, so the key stays absent and the mark can
    // still follow the keyboard layout below.
    QTest::mouseClick(&fn, Qt::LeftButton);
    EXPECT_FALSE(defaults.contains(SettingsKeys::triggerKey));
    QStringList texts;
    for (const TextLabel* label : card.findChildren<TextLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Fn / Globe is not available: X11 does not report this key."));

    // Nothing is stored yet, so the mark shows the layout's default key and moves at once when the
    // layout changes.
    EXPECT_TRUE(card.marksTriggerKey("rightOption"));
    layout.switchLayout(true);
    EXPECT_TRUE(card.marksTriggerKey("rightCommand"));
    EXPECT_FALSE(card.marksTriggerKey("rightOption"));
    // A real choice is stored even though the current layout would suggest the other key.
    QTest::mouseClick(&card.triggerButton("rightOption"), Qt::LeftButton);
    EXPECT_EQ(defaults.string(SettingsKeys::triggerKey), "rightOption");
}

TEST_F(SettingsHubViewTest, ChoosingTheShownAutoRowStillStoresIt)
{
    // An unknown language is shown as the auto row although "auto" is not what is stored. That is
    // the case in which picking the visible row still has to count.
    defaults.setString(SettingsKeys::language, "klingon");
    Host host;
    auto& picker = host.find<ShortcutsLanguageCard>().languagePicker();
    EXPECT_EQ(picker.currentData().toString(), "auto");
    // The index does not change, so a signal for changed indexes would stay silent. QComboBox
    // emits activated for a pick of the current row too, and the test emits it in place of the
    // user.
    emit picker.activated(picker.currentIndex());
    EXPECT_EQ(defaults.string(SettingsKeys::language), "auto");
    EXPECT_EQ(engine.calls, QStringList({"auto"}));
}

TEST_F(SettingsHubViewTest, FlippedSwitchesStoreAndLaunchAtLoginShowsTheSystemsAnswer)
{
    Host host;
    auto& behavior = host.find<DictationBehaviorCard>();
    QTest::mouseClick(&behavior.quickCopySwitch().toggleSwitch(), Qt::LeftButton);
    EXPECT_EQ(defaults.boolValue(SettingsKeys::quickCopy), true);

    loginItem.failure = "No autostart folder";
    // The click flips the switch first; after the refusal it has to go back to off, the state that
    // the login item really has.
    QTest::mouseClick(&behavior.loginSwitch().toggleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(behavior.loginSwitch().toggleSwitch().isChecked()) << "a failed registration is not shown as done";
    loginItem.failure.reset();
    QTest::mouseClick(&behavior.loginSwitch().toggleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(behavior.loginSwitch().toggleSwitch().isChecked());
    // Both clicks ask to register. Had the switch stayed on after the failure, the second click
    // would have asked to unregister.
    EXPECT_EQ(loginItem.calls, QStringList({"register", "register"}));
}

TEST_F(SettingsHubViewTest, RecorderShowsItsLooksAndStopsWhenHidden)
{
    Host host;
    auto& recorder = host.find<ShortcutRecorderButton>();
    ShortcutRecorderViewModel& model = recorder.viewModel();
    // With nothing saved the default shortcut is active, so it can be disabled and its preset is
    // marked.
    EXPECT_TRUE(ShortcutRecorderButton::showsDisableButton(model));
    EXPECT_TRUE(ShortcutRecorderButton::isPresetSelected(model, CustomShortcutModel::defaultScratchpad()));
    EXPECT_FALSE(ShortcutRecorderButton::isPresetSelected(model, CustomShortcutModel::optionS()));

    model.startRecording();
    EXPECT_FALSE(ShortcutRecorderButton::showsDisableButton(model));
    // Hiding the window stands for leaving the tab. A recorder that went on listening unseen would
    // take key presses meant for something else.
    host.window.hide();
    EXPECT_FALSE(model.isRecording());

    model.disableShortcut();
    // A disabled shortcut is a state of its own: there is nothing left to disable, and not even
    // the default preset counts as selected.
    EXPECT_FALSE(ShortcutRecorderButton::showsDisableButton(model));
    EXPECT_FALSE(ShortcutRecorderButton::isPresetSelected(model, CustomShortcutModel::defaultScratchpad()));

    // Saved past the recorder, straight into the defaults, so the model must notice the change by
    // itself.
    CustomShortcutModel::optionS().save(defaults);
    EXPECT_EQ(model.currentShortcut(), CustomShortcutModel::optionS()) << "a shortcut saved elsewhere shows at once";
    EXPECT_EQ(ShortcutRecorderButton::warningText(CustomShortcutModel::defaultScratchpad()),
              "⌃⌥S is already in use by the desktop or another app and is not active. Record a different shortcut.");
    EXPECT_EQ(ShortcutRecorderButton::presetLabel(0), "⌃⌥S (Default)");
    // The label is looked up at each call, so the same preset turns from "Default" to "Standard"
    // without building the recorder anew.
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    EXPECT_EQ(ShortcutRecorderButton::presetLabel(0), "⌃⌥S (Standard)");
    EXPECT_EQ(ShortcutRecorderButton::presetLabel(3), "⌥S (Legacy)");
}

TEST_F(SettingsHubViewTest, BlockButtonIsEnabledByAnyTextAndTheListFollowsTheStore)
{
    Host host;
    auto& card = host.find<BlacklistSettingsCard>();
    EXPECT_FALSE(card.blockButton().isEnabled());
    const qsizetype builtIn = blocklist.allBlacklistedApps().size();
    EXPECT_EQ(card.removeButtons().size(), builtIn);
    // Two blanks are enough to enable the button, although the view model adds nothing for them:
    // the button looks at the field being empty, not at the trimmed text.
    QTest::keyClicks(&card.field(), "  ");
    EXPECT_TRUE(card.blockButton().isEnabled());
    // Removes the blanks so that the identifier typed next is the whole content of the field.
    card.field().clear();
    QTest::keyClicks(&card.field(), "org.gnome.Evolution");
    // Return does the same as the block button: it adds the entry, empties the field and so
    // disables the button again.
    QTest::keyClick(&card.field(), Qt::Key_Return);
    EXPECT_EQ(card.field().text(), "");
    EXPECT_FALSE(card.blockButton().isEnabled());
    EXPECT_EQ(card.removeButtons().size(), builtIn + 1);
    // The buttons are fetched again because the list has grown since. Which entry goes does not
    // matter, just that the store loses one.
    QTest::mouseClick(card.removeButtons().first(), Qt::LeftButton);
    EXPECT_EQ(blocklist.allBlacklistedApps().size(), builtIn);
}

TEST_F(SettingsHubViewTest, UpdateAndSupportCardsSayWhatTheyShould)
{
    // The texts come from static functions, so both the installed and the uninstalled wording can
    // be checked without building a card for each.
    EXPECT_EQ(SoftwareUpdateSettingsCard::appVersionLabel("1.4.0"), "v1.4.0");
    EXPECT_EQ(SoftwareUpdateSettingsCard::appVersionLabel(""), "Development Build");
    EXPECT_EQ(SoftwareUpdateSettingsCard::explanation(true),
              "Ellowmarch uses cryptographically signed EdDSA updates "
              "(SoftwareUpdate 1). Automatic update checks run once daily.");
    EXPECT_EQ(SoftwareUpdateSettingsCard::explanation(false),
              "Ellowmarch uses cryptographically signed EdDSA updates (SoftwareUpdate 1). Updates are only available "
              "when Ellowmarch runs as an AppImage.")
        << "no daily checks are promised where none run";
    EXPECT_EQ(SupportDiagnosticsCard::explanation("help@example.org"),
              "Something not working? Export a diagnostics file and send it to help@example.org. It contains "
              "versions, settings, permission states and recent error messages, but never your dictations or your "
              "history.");
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    EXPECT_EQ(SoftwareUpdateSettingsCard::appVersionLabel(""), "Entwicklungs-Build");
    EXPECT_EQ(SoftwareUpdateSettingsCard::explanation(false),
              "Ellowmarch nutzt kryptografisch signierte EdDSA-Updates (SoftwareUpdate 1). Updates sind nur "
              "verfügbar, wenn Ellowmarch als AppImage läuft.");
    EXPECT_EQ(SupportDiagnosticsCard::explanation("help@example.org"),
              "Funktioniert etwas nicht? Exportiere eine Diagnose-Datei und schicke sie an help@example.org. Sie "
              "enthält Versionen, Einstellungen, Berechtigungen und die letzten Fehlermeldungen, aber niemals deine "
              "Diktate oder deinen Verlauf.");

    // German is still set from above, so the card and the alert below are expected in German.
    FakeAlerts alerts;
    // No installation is passed, so the card must show the wording without daily checks, and a
    // click on its button leads to the explaining alert.
    UpdateManager manager(std::nullopt);
    SoftwareUpdateSettingsCard card(manager);
    QStringList texts;
    for (const TextLabel* label : card.findChildren<TextLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(SoftwareUpdateSettingsCard::explanation(false))) << texts.join(" | ").toStdString();
    QTest::mouseClick(&card.checkButton(), Qt::LeftButton);
    ASSERT_EQ(alerts.shown().size(), 1) << "without an installed program the manager explains why";
    EXPECT_EQ(alerts.shown()[0].message, "Update-Prüfung");
}

// Renders the tab in both appearances and both languages. With ELLOWMARCH_SCREENSHOT_DIR
// set, the images are written there to be looked at.
TEST_F(SettingsHubViewTest, TabRendersInBothAppearancesAndLanguages)
{
    // An unset variable gives an empty string, and then the images are checked but not saved.
    const QString folder = qEnvironmentVariable("ELLOWMARCH_SCREENSHOT_DIR");
    for (const auto scheme : {DesktopAppearance::ColorScheme::light, DesktopAppearance::ColorScheme::dark}) {
        for (const QString& language : {QString("en-US"), QString("de-DE")}) {
            // Language and colour scheme are set before the host is built, so each of the four
            // rounds starts with a fresh view in its own combination.
            PreferredLanguages::setOverride(QStringList{language});
            desktop.setColorScheme(scheme);
            Host host;
            // Much taller than the usual 900, so that more of the scrolling tab fits into the one
            // picture.
            host.window.resize(760, 2400);
            // Lets pending layout and paint events run first; otherwise the picture could show the
            // tab at its earlier size.
            QApplication::processEvents();
            const QImage image = host.window.grab().toImage();
            EXPECT_FALSE(image.isNull());
            // The first label inside the scrolled content is the tab's title, which shows that the
            // language really took effect.
            const QString title = host.view->widget()->findChild<TextLabel*>()->text();
            EXPECT_EQ(title, language == "de-DE" ? "Ellowmarch Einstellungen" : "Ellowmarch Settings");
            // The file name joins the scheme and the first two letters of the language: dark and
            // "de-DE" give "settings-dark-de.png", so the four pictures do not overwrite one
            // another.
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(
                    QString("settings-%1-%2.png")
                        .arg(scheme == DesktopAppearance::ColorScheme::dark ? "dark" : "light", language.left(2))));
        }
    }
}

} // namespace
