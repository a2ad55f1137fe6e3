/*
 * Builds the services behind MenuCommands on fakes and temporary files, and records what the
 * commands ask of the shell and of the user. The constructor installs its own scheduler, settings,
 * history, trigger key and language as the process-wide ones. The destructor finishes the queued
 * work before it withdraws the shared objects, so tests using this harness cannot overlap in one
 * process.
 */
#include "MenuHarness.h"

#include "Base/PreferredLanguages.h"
#include "Base/Task.h"
#include "FloatingHUD/Testing/FakeHUDPanel.h"
#include "LocalInference/SpeechModelFile.h"

#include <QDir>
#include <QFile>

void RecordingShell::startDictation(bool isHandsFree)
{
    // The flag is written as 1 or 0, which is the text the tests compare with.
    requests << QStringLiteral("start hands-free %1").arg(isHandsFree);
    recording = true;
}

Async<> RecordingShell::stopDictation()
{
    requests << QStringLiteral("stop");
    recording = false;
    co_return;
}

Async<std::shared_ptr<const LanguageModelContainer>> FailingLanguageModelRuntime::load(LanguageModelConfiguration)
{
    ++loads;
    throw std::runtime_error("the hub cannot be reached");
    // Never reached, but its presence makes this a coroutine; without it the exception would leave
    // the call itself.
    co_return nullptr;
}

namespace {

void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed assertion returns from this helper only; the constructor carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

MenuHarness::MenuHarness()
{
    scheduler_.makeMain();
    useGerman(false);
    UserDefaults::setStandard(&defaults_);
    auto keyTap = std::make_unique<FakeKeyEventTap>();
    // The shortcut manager takes ownership below, so the tests keep a plain pointer for reading
    // startCalls.
    keyTap_ = keyTap.get();
    shortcuts_ = std::make_unique<ShortcutManager>(TriggerKey::rightOption, std::move(keyTap));
    // Runs when the controller wants its panel, and panel_ merely observes what the controller
    // owns.
    hud_ = std::make_unique<HUDController>([this](HUDViewModel& viewModel) {
        auto panel = std::make_unique<FakeHUDPanel>(viewModel);
        panel_ = panel.get();
        return panel;
    });

    // Every variant is on disk, and none of them loads.
    const QString models = folder_.filePath(QStringLiteral("models"));
    for (const WhisperModelVariant variant : WhisperModelVariant::allCases()) {
        const QString variantFolder =
            models + QStringLiteral("/models/") + WhisperEngine::speechModelRepository + u'/' + variant.rawValue();
        // Both the empty model file and the completion marker are written.
        writeFile(variantFolder + u'/' + SpeechModelFile::of(variant).name);
        writeFile(variantFolder + u'/' + WhisperEngine::completionMarker);
    }
    dictionary_ = std::make_unique<PersonalDictionaryInjector>(defaults_);
    WhisperEngine::Environment environment;
    environment.modelsFolder = models;
    environment.hubEndpoint = QStringLiteral("http://127.0.0.1:9");
    environment.checksPublishedChecksums = false;
    environment.loadRecognizer = [](const QString&) -> std::shared_ptr<const WhisperRecognizer> {
        throw std::runtime_error("not a speech model");
    };
    environment.defaults = &defaults_;
    environment.dictionary = dictionary_.get();
    engine_ = WhisperEngine::create(WhisperModelVariant::largeV3Turbo, TranscriptionLanguage::automatic(), environment);
    llm_ = std::make_unique<LLMPostProcessor>(*dictionary_, languageModel_);
    history_ = std::make_unique<HistoryManager>(folder_.filePath(QStringLiteral("history.json")));
    HistoryManager::setShared(history_.get());
    DefaultTriggerKey::setShared(&defaultTriggerKey_);

    commands_ = std::make_unique<MenuCommands>(
        MenuCommands::Services{preferences_, *shortcuts_, *hud_, *engine_, *llm_, shell_}, [this](const Alert& alert) {
            // alertAnswer_ is read at each alert, so a test can change its answer between two
            // calls.
            alerts_.push_back(alert);
            return alertAnswer_;
        });
}

MenuHarness::~MenuHarness()
{
    // Queued work may still use the commands and the shared objects, so it has to run before they
    // go.
    scheduler_.runAll();
    commands_.reset();
    DefaultTriggerKey::setShared(nullptr);
    HistoryManager::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
    PreferredLanguages::setOverride(std::nullopt);
}

void MenuHarness::useGerman(bool german)
{
    PreferredLanguages::setOverride(german ? QStringList{QStringLiteral("de-DE")}
                                           : QStringList{QStringLiteral("en-US")});
}
