/*
 * Walks the setup wizard from its first step to its last in English and then in German, and checks
 * in light and dark that a background pixel has the theme's canvas colour. The fixture installs a
 * shared speech engine and a trigger key tied to the X server's keyboard layout, and withdraws
 * them at the end. The test moves the wizard with its continue button and its view model, while
 * the model status, keyboard access and microphone supply the states shown. Those three outlive a
 * language's window, so they are reset before the next pass.
 */
#include "EllowmarchHub/Components/LuxuryPrimaryButton.h"
#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Linux/ScreenshotLooks.h"
#include "EllowmarchHub/Onboarding/OnboardingView.h"
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "EllowmarchHub/Onboarding/OnboardingWindow.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Linux/X11KeyboardLayout.h"
#include "Platform/Testing/FakeMicrophoneAccess.h"
#include "Platform/Testing/FakeSystemSettings.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using ScreenshotLooks::keep;
using ScreenshotLooks::Look;
using ScreenshotLooks::looks;

// Every step of the setup wizard, drawn on the real X server in both appearances and both
// languages, each with its keyboard layout (US, German). With ELLOWMARCH_SCREENSHOT_DIR set
// the pictures are kept for a look by eye.
class OnboardingScreenshotTest : public HubTestEnvironment {
protected:
    OnboardingScreenshotTest()
    {
        WhisperEngine::Environment environment;
        environment.modelsFolder = folder.filePath("models");
        environment.defaults = &defaults;
        engine = WhisperEngine::create(WhisperModelVariant::base, TranscriptionLanguage::english(), environment);
        WhisperEngine::setShared(engine.get());
        DefaultTriggerKey::setShared(&x11TriggerKey);
    }
    // Runs before the members are destroyed, so neither shared pointer is left on the engine or
    // key that goes away with the fixture.
    ~OnboardingScreenshotTest() override
    {
        DefaultTriggerKey::setShared(&defaultTriggerKey);
        WhisperEngine::setShared(nullptr);
    }

    // The server is the test's own: its layout is the test's to set.
    void useLayout(const QString& layout, TriggerKey expected)
    {
        // The exit code is 0 on success and negative if the command cannot be started, so a
        // missing setxkbmap fails here too.
        ASSERT_EQ(QProcess::execute("setxkbmap", {"-layout", layout}), 0);
        // The new layout may not be known to this process yet; the wait runs the event loop until
        // the key follows it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return x11TriggerKey.key() == expected; }));
    }

    QTemporaryDir folder;
    InMemoryLogStore log;
    std::shared_ptr<WhisperEngine> engine;
    FakeMicrophoneAccess microphone;
    FakeSystemSettings systemSettings;
    X11KeyboardLayout x11Layout;
    // Must stay below x11Layout, which its constructor takes: members are built in the order they
    // are declared.
    DefaultTriggerKey x11TriggerKey{false, x11Layout};
};

TEST_F(OnboardingScreenshotTest, EveryStepInBothAppearancesAndLanguages)
{
    keyboardAccess.trusted = false;
    modelStatus.update(InferenceStatus::downloading(0.42f, "base"));
    for (const char* language : {"en", "de"}) {
        const bool english = language == QLatin1String("en");
        PreferredLanguages::setOverride(QStringList{language, english ? "de" : "en"});
        useLayout(english ? "us" : "de", english ? TriggerKey::rightOption : TriggerKey::rightCommand);
        // Done before the view is built, so that no choice saved in the English pass carries over
        // into the German one.
        defaults.remove(SettingsKeys::language);
        defaults.remove(SettingsKeys::triggerKey);
        auto* view = new OnboardingView([] {}, modelStatus, defaults);
        OnboardingWindow window(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.size(), QSize(1020, 660));
        // The fade counts as over when no opacity effect is left anywhere below the window.
        const auto fadedIn = [&] { return !window.findChild<QGraphicsOpacityEffect*>(); };
        for (int step = 1; step <= OnboardingViewModel::stepCount; ++step) {
            // Each step fades in; the pictures show it once the fade is over.
            ASSERT_TRUE(QTest::qWaitFor(fadedIn));
            for (const Look& look : looks) {
                desktop.setColorScheme(look.scheme);
                const QImage image = window.grab().toImage();
                keep(window, QStringLiteral("onboarding %1 %2 %3").arg(step).arg(look.name, language));
                // In a window 660 high, y = 330 is halfway down, and x = 6 lies close to the left
                // edge.
                EXPECT_EQ(image.pixelColor(6, 330).rgb(),
                          EllowmarchTheme::color(EllowmarchTheme::Role::canvasBackground, look.appearance).rgb())
                    << step;
            }
            if (step < OnboardingViewModel::stepCount)
                view->continueButton().click();
        }
        // The last step once the model is ready and a dictation arrived, and the permissions
        // step with both granted.
        modelStatus.update(InferenceStatus::ready("base"));
        view->viewModel().didReceiveTranscribedText(QStringLiteral("Hello Ellowmarch, testing my first dictation!"));
        keyboardAccess.trusted = true;
        microphone.setAuthorization(MicrophoneAuthorization::granted);
        QTest::qWait(50);
        for (const Look& look : looks) {
            desktop.setColorScheme(look.scheme);
            keep(window, QStringLiteral("onboarding 5 ready %1 %2").arg(look.name, language));
        }
        // The picture names count the last step as 5, so three steps back lead to 5 - 3 = 2, the
        // permissions step.
        for (int i = 0; i < 3; ++i)
            view->viewModel().prevStep();
        view->viewModel().checkPermissionsLive();
        ASSERT_TRUE(QTest::qWaitFor(fadedIn));
        for (const Look& look : looks) {
            desktop.setColorScheme(look.scheme);
            keep(window, QStringLiteral("onboarding 2 granted %1 %2").arg(look.name, language));
        }
        // Back to the states of a fresh setup, or the German pass would start with the permissions
        // granted and the model ready.
        keyboardAccess.trusted = false;
        microphone.setAuthorization(MicrophoneAuthorization::undetermined);
        modelStatus.update(InferenceStatus::downloading(0.42f, "base"));
    }
}

} // namespace
