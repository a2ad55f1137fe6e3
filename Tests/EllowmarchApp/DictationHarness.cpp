/*
 * Builds a complete dictation stack for tests, joining real controllers, stores and engine to fake
 * microphone, keyboard, pasteboard, accessibility and hub objects. The constructor installs
 * process-wide overrides and shared instances, wires the controller and settles it; the destructor
 * takes these down again. A test sets the focused field, then drives key actions and audio through
 * the controller, while callbacks record HUD texts, trace lines, pasted strings and transcription
 * notifications for later checks. Time moves through the harness's scheduler, so a test decides
 * how far the pipeline's pauses run.
 */
#include "DictationHarness.h"

#include "Base/PreferredLanguages.h"
#include "Base/Trace.h"
#include "FloatingHUD/HUDState.h"
#include "LocalInference/SpeechModelFile.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"
#include "SystemIntegration/TextInjectionService.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

// Shared by the microphone format and the sample generators, so a buffer made for one second also
// counts as one second when captured.
constexpr int sampleRate = 16000;
// The stored setting, the files on disk, the engine and the hub repository all take their variant
// from here, because they must agree for the engine to find its model.
const WhisperModelVariant modelVariant = WhisperModelVariant::base;

// Flattens a state to one string, with its text after a prefix where it carries one. isInserting()
// matches the "processing:" prefix, so changing that wording changes when the clock is advanced.
// Whatever matches no check falls through to "minimized".
QString describe(const HUDState& state)
{
    if (state.is<HUDState::Recording>())
        return QStringLiteral("recording");
    if (state.is<HUDState::HandsFree>())
        return QStringLiteral("handsFree");
    if (const auto* processing = state.as<HUDState::Processing>())
        return QStringLiteral("processing: ") + processing->statusText;
    if (const auto* finished = state.as<HUDState::Finished>())
        return QStringLiteral("finished: ") + finished->text;
    if (const auto* quickCopy = state.as<HUDState::QuickCopy>())
        return QStringLiteral("quickCopy: ") + quickCopy->text;
    if (const auto* error = state.as<HUDState::Error>())
        return QStringLiteral("error: ") + error->message;
    return state.is<HUDState::Idle>() ? QStringLiteral("idle") : QStringLiteral("minimized");
}

// ASSERT_TRUE returns from the enclosing void function, which is why this is a helper and not
// inline in the constructor. A failed open ends only this call; the caller carries on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

DictationHarness::DictationHarness(bool modelPresent)
{
    // The scheduler and the global overrides go in before any object is built, so that
    // constructors below already see the fakes.
    scheduler_.makeMain();
    UserDefaults::setStandard(&defaults_);
    PreferredLanguages::setOverride(QStringList{QStringLiteral("en-US")});
    Trace::setSink([this](const QString& line) { traces_.append(line); });
    Trace::setSensitiveAllowedOverride(true);
    MediaControlService::setShared(&media_);
    AppBlacklistManager::setShared(&blacklist_);
    DefaultTriggerKey::setShared(&defaultTriggerKey_);
    auto hotKeySystem = std::make_unique<FakeHotKeySystem>();
    // The raw pointer is taken before ownership moves into the center; it is valid only as long as
    // the center keeps the fake. The key tap and the panel follow the same pattern.
    hotKeySystem_ = hotKeySystem.get();
    hotKeys_ = std::make_unique<GlobalHotKeyCenter>(std::move(hotKeySystem));
    GlobalHotKeyCenter::setShared(hotKeys_.get());

    microphone_->setFormat({sampleRate, 1});
    auto keyTap = std::make_unique<FakeKeyEventTap>();
    keyTap_ = keyTap.get();
    shortcuts_ = std::make_unique<ShortcutManager>(TriggerKey::rightOption, std::move(keyTap));
    hud_ = std::make_unique<HUDController>([this](HUDViewModel& viewModel) {
        auto panel = std::make_unique<FakeHUDPanel>(viewModel);
        panel_ = panel.get();
        return panel;
    });
    QObject::connect(&hud_->viewModel(), &HUDViewModel::stateChanged, [this](const HUDState& state) {
        const QString text = describe(state);
        // Only consecutive repeats are dropped: recording, recording, idle, recording is stored as
        // recording, idle, recording.
        if (hudStates_.isEmpty() || hudStates_.last() != text)
            hudStates_.append(text);
    });

    workspace_.setFrontmostApplication(editor);
    focusField();
    // The text is read at the moment of the paste, since the clipboard is put back afterwards.
    keyboard_.setOnPaste([this] { pasted_.append(QString::fromUtf8(pasteboard_.deliverToAnotherApplication())); });

    defaults_.setString(SettingsKeys::whisperModel, modelVariant.rawValue());
    const QString models = folder_.filePath(QStringLiteral("models"));
    // Without these files the engine starts with no model on disk, which is the case for download
    // tests. The contents are a placeholder, which works because checksum checks are off and
    // loadRecognizer returns the same fake for every path.
    if (modelPresent) {
        const QString variantFolder =
            models + QStringLiteral("/models/") + WhisperEngine::speechModelRepository + u'/' + modelVariant.rawValue();
        write(variantFolder + u'/' + SpeechModelFile::of(modelVariant).name, "model");
        write(variantFolder + u'/' + WhisperEngine::completionMarker, {});
    }
    dictionary_ = std::make_unique<PersonalDictionaryInjector>(defaults_);
    WhisperEngine::Environment environment;
    environment.modelsFolder = models;
    environment.hubEndpoint = hub_.endpoint();
    environment.checksPublishedChecksums = false;
    environment.loadRecognizer = [recognizer = recognizer_](const QString&) { return recognizer; };
    environment.defaults = &defaults_;
    environment.dictionary = dictionary_.get();
    engine_ = WhisperEngine::create(modelVariant, TranscriptionLanguage::automatic(), environment);
    llm_ = std::make_unique<LLMPostProcessor>(*dictionary_, languageModel_);
    StoreSaveStatus::setShared(&saveStatus_);
    history_ = std::make_unique<HistoryManager>(folder_.filePath(QStringLiteral("history.json")));
    HistoryManager::setShared(history_.get());
    snippets_ = std::make_unique<SnippetManager>(folder_.filePath(QStringLiteral("snippets.json")));
    SnippetManager::setShared(snippets_.get());

    // The controller receives references to objects the harness owns, so they must outlive it.
    controller_ =
        std::make_shared<DictationController>(*shortcuts_, capture_, *hud_, *engine_, *llm_, preferences_, windows_);
    controller_->setupAudioLevelObserver();
    controller_->setupCaptureEventObserver();
    controller_->setupModelLifecycle();
    controller_->setupHUDCallbacks();
    // The token is kept because the lambda captures this and has to be unregistered before the
    // harness goes away.
    transcribedObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchDidTranscribeText,
        [this](const Notification& notification) { transcribed_.push_back(notification.userInfo); });
    settle();
    // The engine's own lines about loading the model belong to no dictation.
    traces_.clear();
}

DictationHarness::~DictationHarness()
{
    NotificationCenter::defaultCenter().removeObserver(transcribedObserver_);
    // Shutting down first and then draining the scheduler lets work already queued run while the
    // controller and everything it refers to still exist. Only then is the controller released,
    // and the shared pointers are cleared after it.
    controller_->shutDown();
    scheduler_.runAll();
    controller_.reset();
    SnippetManager::setShared(nullptr);
    HistoryManager::setShared(nullptr);
    history_.reset();
    StoreSaveStatus::setShared(nullptr);
    GlobalHotKeyCenter::setShared(nullptr);
    DefaultTriggerKey::setShared(nullptr);
    AppBlacklistManager::setShared(nullptr);
    MediaControlService::setShared(nullptr);
    Trace::setSink({});
    Trace::setSensitiveAllowedOverride(std::nullopt);
    PreferredLanguages::setOverride(std::nullopt);
    UserDefaults::setStandard(nullptr);
}

std::vector<float> DictationHarness::speech(double seconds)
{
    // The count is truncated to whole samples, so 0.5 seconds gives 8000. The duration must not be
    // negative, as the conversion to size_t would be undefined.
    std::vector<float> samples(size_t(seconds * sampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * float(std::sin(2 * M_PI * 220.0 * double(i) / sampleRate));
    return samples;
}

std::vector<float> DictationHarness::silence(double seconds)
{
    return std::vector<float>(size_t(seconds * sampleRate), 0.0f);
}

void DictationHarness::act(KeyAction action)
{
    controller_->enqueueKeyAction(action);
    settle();
    finishInsertion();
}

// The insertion pauses briefly before the paste and before the clipboard comes back; the
// pipeline's own pauses (its messages) are left to the test.
void DictationHarness::finishInsertion()
{
    // Small steps let the loop stop within 5 ms of scheduler time after the insertion ends, so
    // later pauses are not consumed. Reaching the limit just ends the loop without failing the
    // test.
    constexpr double step = 0.005;
    for (double waited = 0; waited < TextInjectionService::restoreTimeLimitSeconds && isInserting(); waited += step)
        scheduler_.advance(step);
}

bool DictationHarness::isInserting() const
{
    // Both conditions are needed: the controller can still be processing while the HUD shows a
    // closing message such as "finished: ...", and that pause belongs to the test.
    if (!controller_->isProcessing() || hudStates_.isEmpty())
        return false;
    const QString& last = hudStates_.last();
    return last.startsWith(QLatin1String("processing:"));
}

void DictationHarness::speak(const std::vector<float>& samples)
{
    // Audio arrives in blocks of 1024 with a shorter last one: 16000 samples make 15 full blocks
    // and one of 640. An empty vector delivers nothing but still settles. A refused block ends the
    // call before settle().
    for (size_t offset = 0; offset < samples.size(); offset += 1024) {
        const size_t end = std::min(samples.size(), offset + 1024);
        ASSERT_TRUE(microphone_->deliver(
            std::vector<float>(samples.begin() + qsizetype(offset), samples.begin() + qsizetype(end))));
    }
    settle();
}

void DictationHarness::publishModel()
{
    // Uses the same repository and file name as the constructor's on-disk copy, so the engine,
    // already pointed at this hub's endpoint, can request it.
    hub_.addRepository({WhisperEngine::speechModelRepository,
                        {{SpeechModelFile::of(modelVariant).name, QByteArray(256 * 1024, 'm'), true}}});
    hub_.setPace(32 * 1024, 20);
}

// Each act() settles before returning, so capture has had its chance to start before the audio is
// delivered, and the final call also carries the insertion through.
void DictationHarness::dictate(const std::vector<float>& samples)
{
    act(KeyAction::pushToTalkStart);
    speak(samples);
    act(KeyAction::pushToTalkEnd);
}

void DictationHarness::pressStopButton()
{
    // Calls the view model's callback directly; unlike act(), it neither settles nor advances the
    // clock, so the test must do that itself.
    hud_->viewModel().onStopHandsFree();
}

void DictationHarness::focusField(std::optional<QString> selection, bool password)
{
    std::map<Accessibility::Attribute, QString> attributes{
        {Accessibility::Attribute::role, password ? Accessibility::secureTextFieldRole : QStringLiteral("text")}};
    // No selection leaves the attribute out altogether, whereas an empty string is present as an
    // empty selection, so tests can tell the two cases apart.
    if (selection)
        attributes[Accessibility::Attribute::selectedText] = *selection;
    const auto window =
        FakeAccessibility::element(QStringLiteral("window"), {{Accessibility::Attribute::title, "Draft"}});
    accessibility_.setFocusedElement(FakeAccessibility::element(QStringLiteral("field"), attributes, window));
}
