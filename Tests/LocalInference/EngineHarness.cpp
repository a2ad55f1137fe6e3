/*
 * Sets up and tears down the surroundings of the speech engine's tests and drives its asynchronous
 * operations to a result a plain test can inspect. Engines are built on the harness's own
 * settings, dictionary and models folder, and report their statuses back to it. Process-wide
 * overrides are set on construction and withdrawn on destruction.
 */
#include "EngineHarness.h"

EngineHarness::EngineHarness()
{
    scheduler_.makeMain();
    PreferredLanguages::setOverride(QStringList{"en-US"});
    Trace::setSink([this](const QString& line) { traces_.append(line); });
    Trace::setSensitiveAllowedOverride(true);
}

EngineHarness::~EngineHarness()
{
    // The sink captures this harness, so it has to be removed before traces_ is destroyed.
    Trace::setSink({});
    Trace::setSensitiveAllowedOverride(std::nullopt);
    PreferredLanguages::setOverride(std::nullopt);
}

std::shared_ptr<WhisperEngine> EngineHarness::makeEngine(WhisperModelVariant variant,
                                                         WhisperEngine::Environment environment,
                                                         TranscriptionLanguage language)
{
    // These three fields replace whatever the caller put in the environment; its other fields pass
    // through unchanged.
    environment.modelsFolder = models_.path();
    environment.defaults = &defaults_;
    environment.dictionary = &dictionary_;
    auto engine = WhisperEngine::create(variant, std::move(language), std::move(environment));
    // The handler captures the harness, so an engine must not report a status after the harness is
    // gone.
    engine->setStatusChangeHandler([this](const InferenceStatus& status) { statuses_.push_back(status); });
    return engine;
}

EngineHarness::Outcome<bool> EngineHarness::prepare(WhisperEngine& engine, std::optional<WhisperModelVariant> variant)
{
    // Shared by the task and this function, so the task can still write to it if it outlives the
    // call. An outcome with neither value nor error means the operation had not ended when the
    // scheduler ran idle.
    auto outcome = std::make_shared<Outcome<bool>>();
    Task<>::run([&engine, variant, outcome]() -> Async<> {
        try {
            co_await engine.prepareModel(variant);
            outcome->value = true;
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    scheduler_.runUntilIdle();
    return *outcome;
}

EngineHarness::Outcome<TranscriptionOutput> EngineHarness::transcribe(WhisperEngine& engine, std::vector<float> samples)
{
    auto outcome = std::make_shared<Outcome<TranscriptionOutput>>();
    Task<>::run([&engine, samples = std::move(samples), outcome]() -> Async<> {
        try {
            outcome->value = co_await engine.transcribeWithLanguage(samples);
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    scheduler_.runUntilIdle();
    return *outcome;
}

QString EngineHarness::variantFolder(WhisperModelVariant variant) const
{
    return models_.path() + QStringLiteral("/models/") + WhisperEngine::speechModelRepository + u'/'
           + variant.rawValue();
}
