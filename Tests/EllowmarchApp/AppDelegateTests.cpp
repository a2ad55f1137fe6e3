/*
 * Launches the application delegate over fakes and checks what it opens, registers, logs and
 * saves. The fixture installs its own services as the process-wide shared ones, and launch()
 * builds a delegate from them and runs the scheduler until it is idle. A test sets defaults,
 * onboarding state or launch URL before launch(), because the delegate acts on them while
 * starting, and then reads the effects from the fakes. Several tests launch more than once,
 * dropping the old delegate first while the services stay.
 */
#include "DictationHarness.h"
#include "EllowmarchApp/AppDelegate.h"

#include "Base/PreferredLanguages.h"
#include "EllowmarchApp/DictationController.h"
#include "Platform/Testing/FakeActivationPolicy.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakeUrlEvents.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/SettingsKeys.h"

#include <chrono>
#include <thread>

namespace {

// The delegate over the shared services a test installs; its speech model cannot be
// fetched (the hub has no such repository).
class AppDelegateTest : public testing::Test {
protected:
    // Replaces the shared services before a delegate exists, so that launching finds the fakes.
    // The language is pinned because the tests compare English texts, and the engine gets its
    // folder, hub and defaults from the fixture.
    AppDelegateTest()
    {
        scheduler_.makeMain();
        UserDefaults::setStandard(&defaults_);
        PreferredLanguages::setOverride(QStringList{"en-US"});
        PreferencesManager::setShared(&preferences_);
        GlobalHotKeyCenter::setShared(&hotKeys_);
        HistoryManager::setShared(&history_);
        DefaultTriggerKey::setShared(&defaultTriggerKey_);
        WhisperEngine::Environment environment;
        environment.modelsFolder = folder_.filePath("models");
        environment.hubEndpoint = hub_.endpoint();
        environment.defaults = &defaults_;
        environment.dictionary = &dictionary_;
        engine_ = WhisperEngine::create(WhisperModelVariant::base, TranscriptionLanguage::automatic(), environment);
        WhisperEngine::setShared(engine_.get());
    }

    ~AppDelegateTest() override
    {
        // The delegate goes first and the scheduler then runs what is still queued, while the
        // shared pointers are valid. Clearing them earlier would let leftover work meet null
        // services; leaving them set would hand the next test pointers to destroyed members.
        delegate_.reset();
        scheduler_.runAll();
        WhisperEngine::setShared(nullptr);
        DefaultTriggerKey::setShared(nullptr);
        HistoryManager::setShared(nullptr);
        GlobalHotKeyCenter::setShared(nullptr);
        PreferencesManager::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
        UserDefaults::setStandard(nullptr);
    }

    // Starts a new delegate with the current onboardingCompleted_. Each launch brings a new window
    // recorder, so its list of requests starts empty.
    AppDelegate& launch()
    {
        auto windows = std::make_unique<RecordingWindows>();
        // The delegate takes ownership of the windows below, and this plain pointer keeps them
        // readable. It is valid until delegate_ is reset or launch() runs again.
        windows_ = windows.get();
        windows_->onboardingCompleted = onboardingCompleted_;
        delegate_ = std::make_unique<AppDelegate>(AppDelegate::Parts{
            microphone_, std::make_unique<FakeKeyEventTap>(),
            [](HUDViewModel& viewModel) { return std::make_unique<FakeHUDPanel>(viewModel); }, std::move(windows)});
        delegate_->applicationDidFinishLaunching();
        scheduler_.runUntilIdle();
        return *delegate_;
    }

    // Members are destroyed in reverse order, so the scheduler and the log outlive the services
    // declared after them, and the delegate goes first.
    VirtualScheduler scheduler_;
    InMemoryLogStore log_;
    UserDefaults defaults_;
    QTemporaryDir folder_;
    FakeSystemSounds sounds_;
    FakeActivationPolicy activationPolicy_;
    FakeKeyboardAccess keyboardAccess_;
    FakeKeyboardLayout keyboardLayout_;
    DefaultTriggerKey defaultTriggerKey_{true, keyboardLayout_};
    FakeComputeRuntime computeRuntime_;
    FakeUrlEvents urlEvents_;
    // Owned by hotKeys_, which takes the pointer in its initializer on the next line; the two must
    // stay in this order. The tests keep using the plain pointer to see registrations.
    FakeHotKeySystem* hotKeySystem_ = new FakeHotKeySystem;
    GlobalHotKeyCenter hotKeys_{std::unique_ptr<FakeHotKeySystem>(hotKeySystem_)};
    PreferencesManager preferences_{defaults_, sounds_};
    PersonalDictionaryInjector dictionary_{defaults_};
    HistoryManager history_{folder_.filePath("history.json")};
    ModelHub::LoopbackHub hub_;
    std::shared_ptr<WhisperEngine> engine_;
    std::shared_ptr<FakeAudioInput> microphone_ = std::make_shared<FakeAudioInput>();
    bool onboardingCompleted_ = false;
    RecordingWindows* windows_ = nullptr;
    std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(AppDelegateTest, AFirstLaunchOpensTheOnboardingAndALaterOneTheHistory)
{
    AppDelegate& delegate = launch();
    EXPECT_EQ(windows_->requests, QStringList({"onboarding 1"}));
    EXPECT_EQ(activationPolicy_.changes, std::vector({ActivationPolicy::Policy::accessory}));
    EXPECT_EQ(delegate.shortcutManager().triggerKey(), TriggerKey::fnKey);
    EXPECT_TRUE(delegate.shortcutManager().hasEventTap());
    const QStringList lines = log_.messages("AppDelegate");
    EXPECT_TRUE(lines.contains("Initialer Modell-Download fehlgeschlagen: The model repository "
                               "“"
                               + WhisperEngine::speechModelRepository
                               + "” does not exist on the model hub or is private."));
    EXPECT_TRUE(delegate.llmPostProcessor().isReady()) << "marked ready although the speech model failed";
    // The failed download shows in the status line, yet the launch completes: the post processor
    // is ready and the success line is logged once.
    EXPECT_EQ(delegate.dictation().currentModelStatusText(), "Whisper · Error");
    EXPECT_EQ(lines.filter("erfolgreich initialisiert").size(), 1);

    // The first delegate must be gone before the second starts. The values set next are picked up
    // by launch(), not by a running delegate.
    delegate_.reset();
    onboardingCompleted_ = true;
    defaults_.setBool(SettingsKeys::showInDock, true);
    defaults_.setString(SettingsKeys::triggerKey, "CMD");
    AppDelegate& later = launch();
    EXPECT_EQ(windows_->requests, QStringList({"history"}));
    EXPECT_EQ(activationPolicy_.changes.back(), ActivationPolicy::Policy::regular);
    EXPECT_EQ(later.shortcutManager().triggerKey(), TriggerKey::rightCommand);
    EXPECT_TRUE(later.applicationShouldHandleReopen());
    EXPECT_TRUE(later.applicationShouldHandleReopen());
    // Each reopen request adds one more entry for the history, even though it was already
    // requested at the start.
    EXPECT_EQ(windows_->requests, QStringList({"history", "history", "history"}));
}

TEST_F(AppDelegateTest, TerminationStopsTheKeyWatchAndTakesOffOnlyARegisteredHotKey)
{
    CustomShortcutModel::disabled().save(defaults_);
    AppDelegate& delegate = launch();
    delegate.applicationWillTerminate();
    EXPECT_FALSE(delegate.shortcutManager().isMonitoring());
    // With the shortcut disabled nothing was registered, so termination must not unregister
    // anything either.
    EXPECT_EQ(hotKeySystem_->unregisterCalls, 0);
    delegate_.reset();

    CustomShortcutModel::defaultScratchpad().save(defaults_);
    AppDelegate& second = launch();
    EXPECT_EQ(hotKeySystem_->active().size(), 1u);
    second.applicationWillTerminate();
    EXPECT_TRUE(hotKeySystem_->active().empty());
}

// Started for a URL, the program shows the window it shows at any start, except for a URL
// that dictates: then no window takes the dictation's text from the application in front.
TEST_F(AppDelegateTest, AStartForAUrlThatDictatesRaisesNoWindow)
{
    // The window list holds what the start raises, followed by what the URL itself opens. The
    // toggle rows stay empty with the onboarding done or not, and in capitals with a query. The
    // hub row first gets the history of a normal start and then the hub's settings.
    const struct {
        const char* url;
        bool completed;
        QStringList windows;
    } cases[] = {
        {"ellowmarch://toggle", true, {}},
        {"ellowmarch://TOGGLE?x=1", false, {}},
        {"ellowmarch://hub?tab=settings", true, {"history", "hub settings"}},
        {"ellowmarch://scratchpad", false, {"onboarding 1", "scratchpad"}},
        {"mailto:someone", true, {"history"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        onboardingCompleted_ = c.completed;
        // The URL has to be known before launch(), which decides on the start window; open() then
        // delivers it as an event to the running delegate.
        urlEvents_.setLaunchUrl(QString::fromLatin1(c.url));
        launch();
        urlEvents_.open(QString::fromLatin1(c.url));
        EXPECT_EQ(windows_->requests, c.windows);
        delegate_.reset();
    }
}

// The settings are written on a thread of their own: the program waits for the last of them
// before it ends, as it does for the history.
TEST_F(AppDelegateTest, TerminationWaitsUntilTheLastSettingIsInTheFile)
{
    const QString path = folder_.filePath("settings.json");
    // The writer sleeps for 50 ms, so the last value is still on its way to the file when
    // termination begins. A termination that did not wait would leave it out of the read below.
    UserDefaults onDisk(path, [](const QString& file, const QByteArray& contents, QString* error) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return FileLocations::writePrivateFile(file, contents, error);
    });
    UserDefaults::setStandard(&onDisk);
    AppDelegate& delegate = launch();
    onDisk.setString(SettingsKeys::scratchpadContent, "typed just before quitting");
    delegate.applicationWillTerminate();
    // A second UserDefaults reads the file from disk, since onDisk would also answer from memory.
    EXPECT_EQ(UserDefaults(path).string(SettingsKeys::scratchpadContent), QString("typed just before quitting"));
    // onDisk is local to this test: the delegate has to go and the standard defaults have to be
    // switched back before it is destroyed.
    delegate_.reset();
    UserDefaults::setStandard(&defaults_);
}

TEST_F(AppDelegateTest, UrlsAndReopenRequestsReachTheWindows)
{
    onboardingCompleted_ = true;
    launch();
    // Drops the history window of the start, so the list below holds just the answers to the URLs
    // and the reopen request.
    windows_->requests.clear();
    for (const char* url : {"ellowmarch://hub?tab=settings", "ellowmarch://Scratchpad", "ellowmarch://onboarding",
                            "ellowmarch://hub?tab=Settings", "mailto:someone"})
        ASSERT_TRUE(urlEvents_.open(QString::fromLatin1(url)));
    ASSERT_TRUE(urlEvents_.reopen());
    // Five URLs and one reopen request give five entries, because the mailto URL opens nothing.
    // The host matches in any case, as in Scratchpad, but the tab value does not: Settings with a
    // capital falls back to the hub's history.
    EXPECT_EQ(windows_->requests,
              QStringList({"hub settings", "scratchpad", "onboarding 1", "hub history", "history"}));
    // The mailto URL is accepted by open() but not logged, which leaves four of five.
    EXPECT_EQ(log_.messages("AppDelegate").filter("URL-Event empfangen").size(), 4);
}

} // namespace
