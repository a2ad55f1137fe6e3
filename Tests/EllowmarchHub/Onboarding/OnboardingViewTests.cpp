/*
 * Runs the whole wizard as a shown window and operates it through its buttons, cards, picker and
 * practice field. The fixture supplies fakes for the desktop, the permissions and the keyboard
 * layout, and registers a speech engine, a Whisper engine and a default trigger key as shared
 * objects. A test first prepares the stored settings, languages or permissions, then calls open,
 * goTo and step to reach the view it needs. From there clicks travel through the views into the
 * defaults, the engine or a notification, while changes to the defaults, layout, permissions or
 * model status travel back and have to show in views already open.
 */
#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Components/LuxuryPrimaryButton.h"
#include "EllowmarchHub/Components/TryAgainButton.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Onboarding/LanguageCard.h"
#include "EllowmarchHub/Onboarding/LanguageStepView.h"
#include "EllowmarchHub/Onboarding/ModelStatusBadge.h"
#include "EllowmarchHub/Onboarding/OnboardingHeader.h"
#include "EllowmarchHub/Onboarding/OnboardingSettings.h"
#include "EllowmarchHub/Onboarding/OnboardingView.h"
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "EllowmarchHub/Onboarding/PermissionCard.h"
#include "EllowmarchHub/Onboarding/PermissionsStepView.h"
#include "EllowmarchHub/Onboarding/PracticeField.h"
#include "EllowmarchHub/Onboarding/StepBreadcrumb.h"
#include "EllowmarchHub/Onboarding/TestDictationStepView.h"
#include "EllowmarchHub/Onboarding/TriggerKeyCard.h"
#include "EllowmarchHub/Onboarding/TriggerKeyStepView.h"
#include "EllowmarchHub/Onboarding/WelcomeStepView.h"
#include "EllowmarchHub/Services/SpeechEngineControl.h"
#include "LocalInference/ModelStatusManager.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Testing/FakeAlerts.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeKeyboardAccess.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeMicrophoneAccess.h"
#include "Platform/Testing/FakeSystemSettings.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"
#include "SystemIntegration/TriggerKey.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The order of the members matters: view comes last and is therefore destroyed first, while the
// defaults, the model status and the fakes it works with still exist. The shared pointers are
// already cleared by then, because the destructor body runs before any member goes.
class OnboardingViewTest : public testing::Test {
protected:
    // The program's shared status is fed by the speech engine; a test feeds its own.
    class ModelStatus : public ModelStatusManager {
    public:
        ModelStatus() = default;
    };

    // Counts the tries the views ask for.
    class SpeechEngine : public SpeechEngineControl {
    public:
        // Language changes are ignored here because the tests read them from the WhisperEngine,
        // which is registered separately.
        void setLanguage(const TranscriptionLanguage&) override {}
        void setMode(TranscriptionMode) override {}
        void prepareModel(WhisperModelVariant) override {}
        void retryModel() override { ++retries; }
        int retries = 0;
    };

    OnboardingViewTest()
    {
        SpeechEngineControl::setShared(&speechEngine);
        // Two different languages give two suggestions, so the wizard starts with automatic
        // detection unless a test overrides this before opening.
        PreferredLanguages::setOverride(QStringList{"en-US", "de-DE"});
        WhisperEngine::Environment environment;
        environment.modelsFolder = folder.filePath("models");
        environment.defaults = &defaults;
        engine = WhisperEngine::create(WhisperModelVariant::base, TranscriptionLanguage::english(), environment);
        WhisperEngine::setShared(engine.get());
        // Without keyboard access the accessibility card starts with its Allow button showing.
        keyboard.trusted = false;
        DefaultTriggerKey::setShared(&defaultTriggerKey);
    }
    ~OnboardingViewTest() override
    {
        DefaultTriggerKey::setShared(nullptr);
        WhisperEngine::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
        SpeechEngineControl::setShared(nullptr);
    }

    // A new wizard, shown as its window shows it.
    OnboardingView& open()
    {
        // Replaces any wizard opened before. The callback only counts, so finishing neither closes
        // the window nor moves the step.
        view.emplace([this] { ++finishes; }, modelStatus, defaults);
        view->resize(1020, 660);
        // Child widgets report isVisible as false until their window is shown, and many tests ask
        // for just that.
        view->show();
        return *view;
    }

    // Returns the view of the current step as the type the test expects, and fails the test if
    // another step is shown. The reference is good for that step only: after moving away and back,
    // fetch it again.
    template <typename Step> Step& step()
    {
        auto* shown = qobject_cast<Step*>(view->stepView());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    // Moves forward only, through the Continue button, so leaving a step has its normal effects;
    // passing step 3 stores the language. A target at or below the current step does nothing. It
    // must not be above 5, where the step stops rising and the loop would not end.
    void goTo(int target)
    {
        while (view->viewModel().currentStep() < target)
            view->continueButton().click();
    }

    // Posts a finished dictation to the default center, as a broadcast: whoever observes the name
    // at that moment gets it, and nothing is kept for a view created later.
    void dictate(const QString& text)
    {
        NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchDidTranscribeText, {},
                                                 {{"text", text}, {"rawText", text.toLower()}});
    }

    QTemporaryDir folder;
    InMemoryLogStore log;
    UserDefaults defaults{folder.filePath("settings.json")};
    std::shared_ptr<WhisperEngine> engine;
    FakeDesktopAppearance desktop;
    FakeKeyboardAccess keyboard;
    FakeKeyboardLayout keyboardLayout;
    DefaultTriggerKey defaultTriggerKey{true, keyboardLayout};
    FakeMicrophoneAccess microphone;
    FakeSystemSettings systemSettings;
    ModelStatus modelStatus;
    SpeechEngine speechEngine;
    int finishes = 0;
    // Optional, so that the wizard is built by open, after the test has prepared what the
    // constructor and the first step read.
    std::optional<OnboardingView> view;
};

TEST_F(OnboardingViewTest, TheFooterAndTheBreadcrumbsFollowTheStep)
{
    using State = BreadcrumbState;
    struct Expected {
        bool back;
        bool finish;
        std::vector<State> crumbs;
    };
    // One row for each step, with the crumbs in order: those before the current step are earlier,
    // those after it later. On step 5 Finish takes the place of Continue.
    const Expected steps[] = {
        {false, false, {State::current, State::later, State::later, State::later, State::later}},
        {true, false, {State::earlier, State::current, State::later, State::later, State::later}},
        {true, false, {State::earlier, State::earlier, State::current, State::later, State::later}},
        {true, false, {State::earlier, State::earlier, State::earlier, State::current, State::later}},
        {true, true, {State::earlier, State::earlier, State::earlier, State::earlier, State::current}},
    };
    open();
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(view->viewModel().currentStep(), step);
        const Expected& expected = steps[step - 1];
        EXPECT_EQ(view->backButton().isVisible(), expected.back);
        EXPECT_EQ(view->continueButton().isVisible(), !expected.finish);
        EXPECT_EQ(view->finishButton().isVisible(), expected.finish);
        EXPECT_TRUE(view->continueButton().isEnabled() && view->finishButton().isEnabled());
        std::vector<State> crumbs;
        for (const StepBreadcrumb* crumb : view->header().breadcrumbs())
            crumbs.push_back(crumb->state());
        EXPECT_EQ(crumbs, expected.crumbs);
        // Step 5 is not left, so the checks below start with Finish on show.
        if (step < 5)
            view->continueButton().click();
    }
    EXPECT_NE(qobject_cast<TestDictationStepView*>(view->stepView()), nullptr);
    EXPECT_EQ(finishes, 0);
    view->finishButton().click();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(view->viewModel().currentStep(), 5) << "finishing is the controller's business";

    view->backButton().click();
    EXPECT_NE(qobject_cast<TriggerKeyStepView*>(view->stepView()), nullptr);
    // Back went from step 5 to 4 just above, so three more clicks reach step 1.
    for (int i = 0; i < 3; ++i)
        view->backButton().click();
    EXPECT_NE(qobject_cast<WelcomeStepView*>(view->stepView()), nullptr);
    EXPECT_FALSE(view->backButton().isVisible());
}

TEST_F(OnboardingViewTest, OnlyLeavingTheLanguageStepWritesASetting)
{
    open();
    // Asks whether a key is present in the store, not what it reads as, because the views show
    // defaults for absent keys as well.
    const auto writtenKeys = [&] {
        QStringList keys;
        for (const QString& key : {SettingsKeys::language, SettingsKeys::triggerKey})
            if (defaults.contains(key))
                keys << key;
        return keys;
    };
    goTo(3);
    EXPECT_TRUE(writtenKeys().isEmpty());
    EXPECT_TRUE(step<LanguageStepView>().cards().front()->isSelected()) << "two suggestions: automatic detection";
    // Leaving the step commits the selection even though no card was clicked, so the default
    // "auto" becomes a stored value and reaches the engine.
    view->continueButton().click();
    EXPECT_EQ(writtenKeys(), QStringList{SettingsKeys::language});
    EXPECT_EQ(defaults.string(SettingsKeys::language), "auto");
    EXPECT_TRUE(engine->currentLanguage().isAuto());
    // Passing the trigger key step writes nothing, so the language remains the only key of the
    // two.
    goTo(5);
    EXPECT_EQ(writtenKeys(), QStringList{SettingsKeys::language});
}

TEST_F(OnboardingViewTest, ThePermissionCardsFollowThePermissionsReadOnActivation)
{
    open();
    goTo(2);
    auto& permissions = step<PermissionsStepView>();
    EXPECT_FALSE(permissions.accessibilityCard().isGranted());
    EXPECT_TRUE(permissions.accessibilityCard().allowButton().isVisible());

    keyboard.trusted = true;
    microphone.setAuthorization(MicrophoneAuthorization::granted);
    // Emits the application's own signal by hand in place of a real return to the window. The
    // fakes changed silently before this, so the cards can only learn of it from the reading this
    // sets off.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(permissions.accessibilityCard().isGranted());
    EXPECT_TRUE(permissions.microphoneCard().isGranted());
    EXPECT_FALSE(permissions.microphoneCard().allowButton().isVisible());

    keyboard.trusted = false;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(permissions.accessibilityCard().isGranted()) << "a withdrawn permission brings the button back";
    EXPECT_TRUE(permissions.accessibilityCard().allowButton().isVisible());
}

TEST_F(OnboardingViewTest, TheAllowButtonsAskForThePermissions)
{
    open();
    goTo(2);
    auto& permissions = step<PermissionsStepView>();
    // Compared as a difference, so prompts made before the click do not matter.
    const int promptsBefore = keyboard.prompts;
    permissions.accessibilityCard().allowButton().click();
    EXPECT_EQ(keyboard.prompts, promptsBefore + 1);

    permissions.microphoneCard().allowButton().click();
    ASSERT_EQ(microphone.pendingRequests(), 1);
    microphone.answer(true);
    // The answer is delivered through the event loop; without this the card would still show its
    // button.
    QCoreApplication::processEvents();
    EXPECT_TRUE(permissions.microphoneCard().isGranted());

    // A withdrawn permission needs an activation before the card shows Allow again. The click then
    // opens the settings page, since a denied permission leads there and not to a new request.
    microphone.setAuthorization(MicrophoneAuthorization::denied);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    permissions.microphoneCard().allowButton().click();
    EXPECT_EQ(microphone.pendingRequests(), 0) << "a refused permission is not asked again";
    EXPECT_EQ(systemSettings.opened, std::vector{SystemSettingsPane::microphone});

    const auto links = permissions.findChildren<SymbolButton*>();
    for (SymbolButton* link : links) {
        // The settings links have no accessor, so they are found by their symbol. There is one on
        // each card, and the expected list shows accessibility before microphone, after the page
        // opened by the Allow button.
        if (link->look().symbol == "arrow.up.right")
            link->click();
    }
    EXPECT_EQ(systemSettings.opened, (std::vector{SystemSettingsPane::microphone, SystemSettingsPane::accessibility,
                                                  SystemSettingsPane::microphone}));
}

// Where no settings program has the page, each way to it says so, in the user's language.
TEST_F(OnboardingViewTest, ASettingsPageThatNoProgramOpensIsExplainedInAnAlert)
{
    FakeAlerts alerts;
    // From here on, opening a settings page fails, which is what leads to the alerts.
    systemSettings.hasPages = false;
    microphone.setAuthorization(MicrophoneAuthorization::denied);
    open();
    goTo(2);
    auto& permissions = step<PermissionsStepView>();
    for (SymbolButton* link : permissions.findChildren<SymbolButton*>()) {
        if (link->look().symbol == "arrow.up.right")
            link->click();
    }
    // Switched between the clicks, with the wizard open: the two link alerts are English and the
    // third is German, so the text is chosen when the alert is raised.
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    permissions.microphoneCard().allowButton().click();

    // Two links and one Allow button make three alerts; none is merged with an earlier one.
    ASSERT_EQ(alerts.shown().size(), 3);
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(alerts.shown()[i].message, "The settings could not be opened.");
        EXPECT_EQ(alerts.shown()[i].informativeText, "No settings program for this is installed on this computer.");
    }
    EXPECT_EQ(alerts.shown()[2].message, QString::fromUtf8("Die Einstellungen konnten nicht geöffnet werden."));
    EXPECT_EQ(alerts.shown()[2].informativeText,
              QString::fromUtf8("Auf diesem Computer ist dafür kein Einstellungsprogramm installiert."));
}

TEST_F(OnboardingViewTest, TheLanguageStepStoresEachChoiceAndShowsTheStoredOne)
{
    // Three preferred tags but two languages: "en-US" and "en-GB" share the card "en", so the
    // cards are automatic, English and German in that order.
    PreferredLanguages::setOverride(QStringList{"en-US", "de-DE", "en-GB"});
    open();
    goTo(3);
    auto& languages = step<LanguageStepView>();
    std::vector<QString> marks;
    for (const LanguageCard* card : languages.cards())
        marks.push_back(card->language().rawValue());
    EXPECT_EQ(marks, (std::vector<QString>{"auto", "en", "de"}));
    EXPECT_EQ(languages.cards()[0]->secondLine(), "Recommended");
    EXPECT_EQ(languages.cards()[2]->secondLine(), "Deutsch");

    const auto selected = [&] {
        QStringList codes;
        for (const LanguageCard* card : languages.cards())
            if (card->isSelected())
                codes << card->language().rawValue();
        return codes;
    };
    // A click on a card stores the language and sets it in the engine at once, without waiting for
    // the step to be left.
    languages.cards()[2]->click();
    EXPECT_EQ(defaults.string(SettingsKeys::language), "de");
    EXPECT_EQ(engine->currentLanguage().rawValue(), "de");
    EXPECT_EQ(selected(), QStringList{"de"});

    QComboBox& picker = languages.picker();
    EXPECT_EQ(picker.currentIndex(), 0);
    EXPECT_EQ(picker.findData("de"), -1) << "the cards' languages are not in the picker";
    const int french = picker.findData("fr");
    // findData returns -1 for a missing entry, and 0 is the "Choose..." entry, so a real language
    // has to lie above 0.
    ASSERT_GT(french, 0);
    picker.setCurrentIndex(french);
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so the test emits
    // it to stand in for the user.
    emit picker.activated(french);
    EXPECT_EQ(defaults.string(SettingsKeys::language), "fr");
    EXPECT_EQ(engine->currentLanguage().rawValue(), "fr");
    // French has no card, so choosing it in the picker leaves every card unselected.
    EXPECT_TRUE(selected().isEmpty());

    // Picking "Choose..." is undone: the stored language stays and the picker jumps back to its
    // entry.
    picker.setCurrentIndex(0);
    emit picker.activated(0);
    EXPECT_EQ(defaults.string(SettingsKeys::language), "fr") << "\"Choose...\" stores nothing";
    EXPECT_EQ(picker.currentData().toString(), "fr");

    // "EN" is read without regard to case and matches the English card. As a card now shows the
    // language, the picker returns to "Choose...".
    defaults.setString(SettingsKeys::language, "EN");
    EXPECT_EQ(selected(), QStringList{"en"}) << "a value written elsewhere shows at once";
    EXPECT_EQ(picker.currentIndex(), 0);
}

TEST_F(OnboardingViewTest, TheTriggerKeyStepStoresTheKeyAndTellsTheDictationController)
{
    std::vector<TriggerKey> announced;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchTriggerKeyChanged,
        [&](const Notification& notification) { announced.push_back(std::any_cast<TriggerKey>(notification.object)); });
    // Stored before the wizard opens, so the step has to cope with an unknown key from its first
    // display.
    defaults.setString(SettingsKeys::triggerKey, "leftShift");
    open();
    goTo(4);
    auto& keys = step<TriggerKeyStepView>();
    const auto selected = [&] {
        QStringList chosen;
        for (const TriggerKeyCard* card : keys.cards())
            if (card->isSelected())
                chosen << card->key();
        return chosen;
    };
    EXPECT_TRUE(selected().isEmpty()) << "an unknown stored key selects no card";
    keys.cards()[2]->click();
    // The second click changes nothing in the store but is announced again, so two entries are
    // expected.
    keys.cards()[2]->click();
    EXPECT_EQ(defaults.string(SettingsKeys::triggerKey), "rightCommand");
    EXPECT_EQ(selected(), QStringList{"rightCommand"});
    EXPECT_TRUE(keys.cards()[2]->keycap().isHighlighted());
    EXPECT_EQ(announced, (std::vector<TriggerKey>{TriggerKey::rightCommand, TriggerKey::rightCommand}));

    // Removing the key is a change too: the open step falls back to the default, which is Fn
    // because the fixture's default key was built with true.
    defaults.remove(SettingsKeys::triggerKey);
    EXPECT_EQ(selected(), QStringList{"fn"}) << "nothing stored: the Fn key";
    // The observer refers to a local vector, so it goes before the vector does.
    NotificationCenter::defaultCenter().removeObserver(observer);
}

// X11 never reports Fn: every step shows the key that applies on the current layout, and
// the Fn card says why it cannot be chosen.
TEST_F(OnboardingViewTest, WhereFnCannotFireEveryStepShowsTheKeyInForceAndFnCannotBeChosen)
{
    DefaultTriggerKey withoutFn(false, keyboardLayout);
    DefaultTriggerKey::setShared(&withoutFn);
    open();
    auto& welcome = step<WelcomeStepView>();
    EXPECT_EQ(welcome.keycap().keyText(), "⌥");
    // The first step is already on screen, and its keycap has to follow the layout while nothing
    // in the store changes.
    keyboardLayout.switchLayout(true);
    EXPECT_EQ(welcome.keycap().keyText(), "⌘") << "right Alt became AltGr";

    goTo(4);
    auto& keys = step<TriggerKeyStepView>();
    // The cards come in the order Fn, right Option, right Command, which the indexes in this test
    // rely on.
    TriggerKeyCard* fn = keys.cards()[0];
    EXPECT_TRUE(keys.cards()[2]->isSelected());
    EXPECT_FALSE(fn->isEnabled());
    QStringList fnTexts;
    for (const TextLabel* label : fn->findChildren<TextLabel*>())
        fnTexts << label->text();
    EXPECT_TRUE(fnTexts.contains("X11 does not report this key.")) << fnTexts.join(" | ").toStdString();
    QStringList commandTexts;
    for (const TextLabel* label : keys.cards()[2]->findChildren<TextLabel*>())
        commandTexts << label->text();
    EXPECT_TRUE(commandTexts.contains("Ctrl, right of the space bar."))
        << "a PC keyboard has Ctrl where the thumb does not reach: " << commandTexts.join(" | ").toStdString();
    // Sends a mouse event to the widget, as a user's click would. A disabled widget does not act
    // on it, so the card stays unselected.
    QTest::mouseClick(fn, Qt::LeftButton);
    EXPECT_FALSE(fn->isSelected());
    // Back on the first layout the default is right Option again, so the selection moves from the
    // third card to the second with no click.
    keyboardLayout.switchLayout(false);
    EXPECT_TRUE(keys.cards()[1]->isSelected());

    view->continueButton().click();
    EXPECT_EQ(step<TestDictationStepView>().keycap().keyText(), "⌥");
    EXPECT_FALSE(defaults.contains(SettingsKeys::triggerKey)) << "nothing is stored until the user picks a key";
}

TEST_F(OnboardingViewTest, TheTestStepShowsTheModelStatus)
{
    struct Case {
        const char* name;
        std::optional<InferenceStatus> status;
        bool ready;
        bool downloadBar;
        bool failed = false;
    };
    // The rows share one model status and run in order. The error carries no fraction, so its bar
    // rests on the 0.4 of the row before it. The row with nothing reported has to come first,
    // since a status cannot be taken back. At 1.0 the bar is gone although the model is not ready
    // yet.
    const Case cases[] = {
        {"nothing reported", std::nullopt, false, false},
        {"downloading", InferenceStatus::downloading(0.4f, "base"), false, true},
        {"error keeps the fraction", InferenceStatus::error("disk full"), false, true, true},
        {"downloaded", InferenceStatus::downloading(1.0f, "base"), false, false},
        {"loading", InferenceStatus::loading("base"), false, false},
        {"ready", InferenceStatus::ready("base"), true, false},
        {"uninitialized", InferenceStatus::uninitialized(), false, false},
    };
    open();
    goTo(5);
    auto& test = step<TestDictationStepView>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status)
            modelStatus.update(*c.status);
        EXPECT_EQ(test.showsReadyBox(), c.ready);
        EXPECT_EQ(test.showsDownloadBar(), c.downloadBar);
        EXPECT_EQ(test.showsFailure(), c.failed);
        EXPECT_EQ(test.practiceField().placeholder(), c.ready ? "Click here, then hold your dictation key and speak..."
                                                      : c.failed
                                                          ? "The speech model is not ready yet. Try again above."
                                                          : "AI model is being prepared... Please wait a moment.");
        // The header returns the badge as a more general type. When the model is ready the badge
        // has its own text; otherwise it repeats the short label of the model status.
        EXPECT_EQ(static_cast<const ModelStatusBadge&>(view->header().badge()).text(),
                  c.ready ? "100% Offline (CPU)" : modelStatus.shortStatusLabel());
    }
}

// A failed download or load is no wait: the step says why, without cutting it off, and
// tries again on request until the model is ready.
TEST_F(OnboardingViewTest, TheTestStepSaysWhyTheModelFailedAndTriesAgain)
{
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    const QString reason = "Ladefehler: Der Modell-Hub ist nicht erreichbar (Rechner huggingface.co wurde nicht "
                           "gefunden). Bitte die Verbindung prüfen und es noch einmal versuchen, sobald sie steht.";
    // The failure is reported before the wizard opens, so the step has to show it from the current
    // status and cannot rely on a later change.
    modelStatus.update(InferenceStatus::error(reason));
    open();
    goTo(5);
    auto& test = step<TestDictationStepView>();
    ASSERT_TRUE(test.showsFailure());
    // The retry button appears on this step as well, but the keyboard focus has to be on Finish.
    EXPECT_EQ(view->focusWidget(), &view->finishButton()) << "the keyboard fell to the step";
    const TextLabel& description = test.statusDescription();
    EXPECT_EQ(description.text(), reason);
    // The layouts grow the box over a few passes of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return description.height() >= description.heightForWidth(description.width());
    })) << "the reason is cut off";
    EXPECT_EQ(test.retryButton().text(), "Erneut versuchen");

    // The click reaches the fixture's speech engine through the shared pointer. That engine only
    // counts, so the test reports the new download itself.
    test.retryButton().click();
    EXPECT_EQ(speechEngine.retries, 1);
    // A new download clears the failure even at fraction 0.
    modelStatus.update(InferenceStatus::downloading(0, "Lade Modell..."));
    EXPECT_FALSE(test.showsFailure());
    modelStatus.update(InferenceStatus::ready("base"));
    EXPECT_TRUE(test.showsReadyBox());
}

TEST_F(OnboardingViewTest, TheTestStepTakesDictationsOnlyWhileItIsShown)
{
    defaults.setString(SettingsKeys::triggerKey, "rightOption");
    open();
    goTo(4);
    // The test step does not exist yet, so this dictation has no taker and must not turn up in the
    // field later.
    dictate("made on the key step");
    view->continueButton().click();
    auto& test = step<TestDictationStepView>();
    EXPECT_EQ(test.keycap().keyText(), "⌥");
    EXPECT_TRUE(test.practiceField().text().isEmpty());
    EXPECT_TRUE(test.practiceField().showsPlaceholder());
    EXPECT_FALSE(test.showsSuccess());

    dictate("Hello Ellowmarch");
    dictate("testing my first dictation");
    // An empty dictation is ignored: the field keeps the second text, which itself replaced the
    // first.
    dictate({});
    EXPECT_EQ(test.practiceField().text(), "testing my first dictation");
    EXPECT_FALSE(test.practiceField().showsPlaceholder());
    EXPECT_TRUE(test.showsSuccess());

    view->backButton().click();
    // Posted while the trigger key step is shown, so it must not replace the kept text.
    dictate("while away");
    view->continueButton().click();
    // Going back and forward builds the step anew, so the view is fetched again; its text comes
    // from the view model.
    auto& again = step<TestDictationStepView>();
    EXPECT_EQ(again.practiceField().text(), "testing my first dictation") << "the text outlives the step's view";
}

TEST_F(OnboardingViewTest, TypingIntoThePracticeFieldCountsAsSuccess)
{
    open();
    goTo(5);
    auto& test = step<TestDictationStepView>();
    test.practiceField().editor().setFocus();
    // The keys go to the editor inside the field, and the text has to travel on to the view model.
    // Success depends on there being text, not on a dictation having arrived.
    QTest::keyClicks(&test.practiceField().editor(), "hi");
    EXPECT_EQ(view->viewModel().testDictationText(), "hi");
    EXPECT_TRUE(test.showsSuccess());
    EXPECT_FALSE(test.practiceField().showsPlaceholder());
}

} // namespace
