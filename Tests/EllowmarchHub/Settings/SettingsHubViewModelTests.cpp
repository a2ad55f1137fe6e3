/*
 * Tests the settings model: what it shows for stored, absent and odd values, and which side
 * effects a change made through it has. Changes go into a private defaults object, and fakes
 * record what reaches the speech engine, the dock policy, the login item, the trace and the
 * notification centre. A recurring rule is that reading a setting, or seeing it changed from
 * elsewhere, neither writes it back nor repeats its side effects. The fixture registers several
 * process-wide hooks, which must be taken down again before its members go.
 */
#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "Base/Trace.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Services/SpeechEngineControl.h"
#include "EllowmarchHub/Settings/SettingsHubViewModel.h"
#include "Platform/Testing/FakeActivationPolicy.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeLoginItem.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"
#include "SystemIntegration/TriggerKey.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using Model = SettingsHubViewModel;
using Row = SettingsHubViewModel::LanguageRow;

// Notes each call as a word plus the raw value, so one string list comparison checks the order,
// number and arguments of the calls. It is the shared engine from construction to destruction, so
// two of them must not overlap.
class FakeSpeechEngine : public SpeechEngineControl {
public:
    FakeSpeechEngine() { setShared(this); }
    ~FakeSpeechEngine() override { setShared(nullptr); }
    void setLanguage(const TranscriptionLanguage& language) override { calls << "language " + language.rawValue(); }
    void setMode(TranscriptionMode mode) override { calls << "mode " + mode.rawValue(); }
    void prepareModel(WhisperModelVariant variant) override { calls << "prepare " + variant.rawValue(); }
    void retryModel() override { calls << "retry"; }
    QStringList calls;
};

// The member order matters: the default trigger key needs the keyboard layout, and the model needs
// the defaults and the engine, so those are declared first.
class SettingsHubViewModelTest : public testing::Test {
protected:
    SettingsHubViewModelTest()
    {
        // Fixes the language so that expected labels do not depend on the machine running the
        // tests.
        PreferredLanguages::setOverride(QStringList{"en-US"});
        observer = NotificationCenter::defaultCenter().addObserver(
            NotificationNames::ellowMarchTriggerKeyChanged, [this](const Notification& notification) {
                // The cast throws if the notification carries anything but a trigger key, so a
                // wrong payload fails the test too.
                posted << std::any_cast<TriggerKey>(notification.object).rawValue();
            });
        Trace::setSink([this](const QString& line) { trace << line; });
        DefaultTriggerKey::setShared(&defaultTriggerKey);
    }
    ~SettingsHubViewModelTest() override
    {
        // The shared pointer and both callbacks refer to members of this object. They are released
        // here, while the members are still alive.
        DefaultTriggerKey::setShared(nullptr);
        Trace::setSink({});
        NotificationCenter::defaultCenter().removeObserver(observer);
        PreferredLanguages::setOverride(std::nullopt);
    }

    UserDefaults defaults;
    FakeKeyboardLayout keyboardLayout;
    // True means that Fn can fire, so "fn" is the default here; a test below builds one with
    // false.
    DefaultTriggerKey defaultTriggerKey{true, keyboardLayout};
    FakeSpeechEngine engine;
    FakeActivationPolicy policy;
    FakeLoginItem loginItem;
    Model model{defaults, engine};
    NotificationCenter::ObserverId observer = 0;
    QStringList posted;
    QStringList trace;
};

// A default must stay a mere reading. Were it saved on first sight, a value nobody chose could no
// longer be told from a chosen one.
TEST_F(SettingsHubViewModelTest, NothingStoredShowsTheProgramsDefaultsAndWritesNothing)
{
    EXPECT_TRUE(model.isTriggerKeySelected("fn"));
    EXPECT_TRUE(model.isLanguageSelected(TranscriptionLanguage::automatic()));
    EXPECT_EQ(model.languageSelection(), "auto");
    EXPECT_TRUE(model.isModelSelected(WhisperModelVariant::largeV3Turbo));
    EXPECT_FALSE(model.isTranslateMode());
    EXPECT_FALSE(model.isSmartRewrite());
    EXPECT_FALSE(model.isQuickCopyEnabled());
    EXPECT_TRUE(model.isSoundFeedbackEnabled());
    EXPECT_FALSE(model.isDockIconVisible());
    EXPECT_FALSE(model.isLaunchAtLoginEnabled());
    for (const QString& key :
         {SettingsKeys::triggerKey, SettingsKeys::language, SettingsKeys::whisperModel, SettingsKeys::translateMode,
          SettingsKeys::smartRewrite, SettingsKeys::quickCopy, SettingsKeys::soundFeedback, SettingsKeys::showInDock})
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
    EXPECT_TRUE(engine.calls.isEmpty());
}

TEST_F(SettingsHubViewModelTest, TriggerKeyIsMarkedByExactValueAndEveryPressStoresAndAnnounces)
{
    struct Case {
        QString stored;
        // For an empty string the comparison in the loop is false for all three keys, so none of
        // the buttons may be marked.
        QString marked; // empty: no button
    };
    // An unknown or differently spelled value marks nothing. It does not fall back to "fn", which
    // is marked when the key is absent altogether.
    for (const Case& c : {Case{"rightOption", "rightOption"}, Case{"RightOption", ""}, Case{"cmd", ""},
                          Case{"rightCommand", "rightCommand"}}) {
        defaults.setString(SettingsKeys::triggerKey, c.stored);
        for (const QString& key : {QString("fn"), QString("rightOption"), QString("rightCommand")})
            EXPECT_EQ(model.isTriggerKeySelected(key), key == c.marked) << c.stored.toStdString();
    }
    // Pressing the key that is already chosen is announced again: three presses give three
    // notifications, although the stored value changes just twice.
    model.chooseTriggerKey("rightOption");
    model.chooseTriggerKey("rightOption");
    model.chooseTriggerKey("fn");
    EXPECT_EQ(defaults.string(SettingsKeys::triggerKey), "fn");
    EXPECT_EQ(posted, QStringList({"rightOption", "rightOption", "fn"}));
}

TEST_F(SettingsHubViewModelTest, WhereFnCannotFireNothingStoredMarksTheLayoutsKeyAndFnIsUnavailable)
{
    EXPECT_TRUE(Model::isTriggerKeyAvailable("fn"));
    DefaultTriggerKey withoutFn(false, keyboardLayout);
    // Replaces the fixture's default key while the model already exists, so the model has to ask
    // the shared one at each call and not keep what it saw when built.
    DefaultTriggerKey::setShared(&withoutFn);
    EXPECT_FALSE(Model::isTriggerKeyAvailable("fn"));
    EXPECT_TRUE(Model::isTriggerKeyAvailable("rightOption") && Model::isTriggerKeyAvailable("rightCommand"));
    EXPECT_TRUE(model.isTriggerKeySelected("rightOption"));
    // The layout moves the mark from the right Option key to the right Command key with nothing
    // stored, which shows that the default is worked out anew at each reading.
    keyboardLayout.switchLayout(true);
    EXPECT_TRUE(model.isTriggerKeySelected("rightCommand"));
    EXPECT_FALSE(defaults.contains(SettingsKeys::triggerKey));
    // Put back before the local object goes out of scope, so the shared pointer does not outlive
    // it.
    DefaultTriggerKey::setShared(&defaultTriggerKey);
}

TEST_F(SettingsHubViewModelTest, LanguagePickerFallsBackToAutoAndWritesWhatIsChosen)
{
    struct Case {
        QString stored;
        QString picker;
        bool autoMarked;
    };
    // The picker and the mark can disagree on purpose: "klingon" shows the auto row because the
    // picker must show something, yet auto is not marked as chosen. "DE" is matched without regard
    // to case and shows "de".
    for (const Case& c : {Case{"auto", "auto", true}, Case{"de", "de", false}, Case{"DE", "de", false},
                          Case{"klingon", "auto", false}, Case{"", "auto", false}}) {
        defaults.setString(SettingsKeys::language, c.stored);
        EXPECT_EQ(model.languageSelection(), c.picker) << c.stored.toStdString();
        EXPECT_EQ(model.isLanguageSelected(TranscriptionLanguage::automatic()), c.autoMarked);
    }
    // Four choices, three engine calls: both ways of choosing auto are handed over, "xx" is
    // skipped and "fr" follows. Repeating auto is not filtered out.
    model.setLanguageSelection("auto");
    model.chooseLanguage(TranscriptionLanguage::automatic());
    model.setLanguageSelection("xx");
    model.setLanguageSelection("fr");
    EXPECT_EQ(defaults.string(SettingsKeys::language), "fr");
    EXPECT_EQ(engine.calls, QStringList({"language auto", "language auto", "language fr"}))
        << "a value the engine refuses is stored but not handed over";
}

TEST_F(SettingsHubViewModelTest, LanguagePickerRowsListEachLanguageOnce)
{
    // "de-DE" and "de-AT" come down to one "de" row, and "xx-XX" is dropped because it is not
    // supported. The user's order is kept, so German comes before English.
    const auto rows = Model::languagePickerRows({"de-DE", "en-US", "xx-XX", "de-AT"});
    ASSERT_GE(rows.size(), 7);
    EXPECT_EQ(rows[0], (Row{Row::Kind::language, "auto", "Auto-Detect"}));
    EXPECT_EQ(rows[1].kind, Row::Kind::separator);
    EXPECT_EQ(rows[2], (Row{Row::Kind::header, {}, "Your Languages"}));
    EXPECT_EQ(rows[3], (Row{Row::Kind::language, "de", "German (Deutsch)"}));
    EXPECT_EQ(rows[4], (Row{Row::Kind::language, "en", "English"}));
    EXPECT_EQ(rows[5], (Row{Row::Kind::header, {}, "All Languages"}));
    QStringList codes;
    for (const Row& row : rows)
        if (row.kind == Row::Kind::language)
            codes << row.rawValue;
    // The one extra row is "auto", which is not among the supported codes. The sum also shows that
    // a preferred language is moved up and not listed a second time below.
    EXPECT_EQ(codes.size(), TranscriptionLanguage::supportedCodes().size() + 1);
    EXPECT_EQ(codes.count("de"), 1);

    // With no supported preference the "Your Languages" section disappears with its header, so
    // "All Languages" follows the separator directly.
    const auto unsupported = Model::languagePickerRows({"xx-XX"});
    EXPECT_EQ(unsupported[2], (Row{Row::Kind::header, {}, "All Languages"}));
}

TEST_F(SettingsHubViewModelTest, LanguageHelpCountsTheSupportedCodes)
{
    // Taken from the list itself, so the expected text stays right when a language is added.
    const QString count = QString::number(TranscriptionLanguage::supportedCodes().size());
    EXPECT_EQ(Model::languageHelpText(), "Auto-Detect recognizes " + count
                                             + " languages automatically. Choose your language for the best accuracy "
                                               "with short dictations.");
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    EXPECT_EQ(Model::languageHelpText(), "Automatisch erkennen unterstützt " + count
                                             + " Sprachen. Für die beste Genauigkeit bei kurzen Diktaten deine Sprache "
                                               "fest auswählen.");
}

TEST_F(SettingsHubViewModelTest, ModelRowsSplitTheirNamesAndAreMarkedByExactValue)
{
    struct Case {
        QString name;
        QString title;
        std::optional<QString> secondary;
    };
    // The title ends before the first bracket and the secondary text starts at the last one. "A (b
    // (c)" therefore gives "A" and "(c)", and the "b" between them appears in neither. A name
    // without a bracket has no secondary text at all, which is not the same as an empty one.
    for (const Case& c :
         {Case{"Large-v3-Turbo (Highest accuracy, ~874MB)", "Large-v3-Turbo", "(Highest accuracy, ~874MB)"},
          Case{"Small (Sehr ausgewogen, ~264MB)", "Small", "(Sehr ausgewogen, ~264MB)"},
          Case{"Tiny", "Tiny", std::nullopt}, Case{"A (b (c)", "A", "(c)"}}) {
        EXPECT_EQ(Model::modelTitle(c.name), c.title);
        EXPECT_EQ(Model::modelSecondaryText(c.name), c.secondary);
    }
    // A stored model that is no longer offered marks no row; the default is marked only while the
    // key is absent.
    defaults.setString(SettingsKeys::whisperModel, "openai_whisper-tiny");
    for (const auto variant : WhisperModelVariant::allCases())
        EXPECT_FALSE(model.isModelSelected(variant));
    // The second press on the same model is passed on as well, so the engine is asked to prepare
    // it twice.
    model.chooseModel(WhisperModelVariant::small);
    model.chooseModel(WhisperModelVariant::small);
    EXPECT_TRUE(model.isModelSelected(WhisperModelVariant::small));
    EXPECT_EQ(engine.calls, QStringList({"prepare openai_whisper-small", "prepare openai_whisper-small"}));
}

TEST_F(SettingsHubViewModelTest, SwitchesStoreTheirKeysAndOnlyTheirOwnSideEffects)
{
    model.setTranslateMode(true);
    model.setTranslateMode(false);
    model.setSmartRewrite(true);
    model.setQuickCopyEnabled(true);
    model.setSoundFeedbackEnabled(false);
    model.setDockIconVisible(true);
    model.setDockIconVisible(false);
    // Five different switches were flipped, but only translation may reach the engine, once per
    // change.
    EXPECT_EQ(engine.calls, QStringList({"mode translate", "mode transcribe"}));
    // Showing the dock icon sets the regular policy and hiding it the accessory one; the other
    // switches must leave the policy alone.
    EXPECT_EQ(policy.changes, (std::vector{ActivationPolicy::Policy::regular, ActivationPolicy::Policy::accessory}));
    EXPECT_EQ(defaults.boolValue(SettingsKeys::translateMode), false);
    EXPECT_EQ(defaults.boolValue(SettingsKeys::smartRewrite), true);
    EXPECT_EQ(defaults.boolValue(SettingsKeys::quickCopy), true);
    EXPECT_EQ(defaults.boolValue(SettingsKeys::soundFeedback), false);
    EXPECT_EQ(defaults.boolValue(SettingsKeys::showInDock), false);
}

TEST_F(SettingsHubViewModelTest, SwitchesReadNumbersAsTheSystemDoesAndOtherTypesAsAbsent)
{
    // Numbers count as switches: 1 is on and 0.0 is off. The string "YES" counts as absent, so
    // smart rewrite falls back to its default, off.
    defaults.setInteger(SettingsKeys::quickCopy, 1);
    defaults.setDouble(SettingsKeys::soundFeedback, 0);
    defaults.setString(SettingsKeys::smartRewrite, "YES");
    EXPECT_TRUE(model.isQuickCopyEnabled());
    EXPECT_FALSE(model.isSoundFeedbackEnabled());
    EXPECT_FALSE(model.isSmartRewrite());
    // Sound feedback is on by default, so a string "no" read as absent gives true. This tells the
    // fallback apart from a string that was taken as off.
    defaults.setString(SettingsKeys::soundFeedback, "no");
    EXPECT_TRUE(model.isSoundFeedbackEnabled());
}

TEST_F(SettingsHubViewModelTest, LaunchAtLoginCallsOnlyWhenTheStateDiffersAndPrintsAFailure)
{
    QSignalSpy attempts(&model, &Model::launchAtLoginChanged);
    // The item is already off here, and already on two lines below, so neither call may reach the
    // system.
    model.setLaunchAtLoginEnabled(false);
    loginItem.setStatus(LoginItem::Status::enabled);
    model.setLaunchAtLoginEnabled(true);
    EXPECT_TRUE(loginItem.calls.isEmpty());

    // The fake now refuses, so the status stays enabled and the model must go on showing it,
    // whatever was asked for.
    loginItem.failure = "Permission denied";
    model.setLaunchAtLoginEnabled(false);
    EXPECT_TRUE(model.isLaunchAtLoginEnabled());
    EXPECT_EQ(trace, QStringList({"[Ellowmarch] Autostart-Fehler: Permission denied"}));
    loginItem.failure.reset();
    model.setLaunchAtLoginEnabled(false);
    EXPECT_FALSE(model.isLaunchAtLoginEnabled());
    EXPECT_EQ(loginItem.calls, QStringList({"unregister", "unregister"}));
    // All four attempts signal a change: two that had nothing to do, one that failed and one that
    // worked. A switch the user has just flipped thus learns the real state even when nothing
    // happened.
    EXPECT_EQ(attempts.count(), 4);
}

TEST_F(SettingsHubViewModelTest, KeysWrittenElsewhereAreAnnouncedWithoutBeingWrittenBack)
{
    QSignalSpy changes(&model, &Model::settingChanged);
    UserDefaults::setStandard(&defaults);
    defaults.setString(SettingsKeys::triggerKey, "rightCommand");
    defaults.setString("ellowmarch_unrelated", "x");
    defaults.setBool(SettingsKeys::showInDock, true);
    // The fixture's destructor does not reset the standard defaults, so it is done here, ahead of
    // the assertion that could leave the test early.
    UserDefaults::setStandard(nullptr);
    // Three values were written, but the unrelated key must not be announced as a setting.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[0][0].toString(), SettingsKeys::triggerKey);
    EXPECT_TRUE(model.isTriggerKeySelected("rightCommand"));
    EXPECT_TRUE(model.isDockIconVisible());
    // The new values are shown, but acting on them is left to whoever wrote them: no dock policy
    // is set and no trigger key is posted.
    EXPECT_TRUE(policy.changes.empty());
    EXPECT_TRUE(posted.isEmpty());
}

} // namespace
