#pragma once

#include "Base/PreferredLanguages.h"
#include "Base/Task.h"
#include "Base/Trace.h"
#include "Base/UserDefaults.h"
#include "LocalInference/InferenceStatus.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the speech engine's tests share: virtual time, an in-memory log, settings and
// dictionary, captured trace lines, a models folder of the test's own and the statuses the
// engine reports.
class EngineHarness : public testing::Test {
protected:
    template <typename T> struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;

        QString errorText() const
        {
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                return QString::fromUtf8(failure.what());
            }
            return {};
        }
    };

    EngineHarness();
    ~EngineHarness() override;

    std::shared_ptr<WhisperEngine> makeEngine(WhisperModelVariant variant, WhisperEngine::Environment environment,
                                              TranscriptionLanguage language = TranscriptionLanguage::automatic());

    // Runs the operation to its end in virtual time.
    Outcome<bool> prepare(WhisperEngine& engine, std::optional<WhisperModelVariant> variant = std::nullopt);
    Outcome<TranscriptionOutput> transcribe(WhisperEngine& engine, std::vector<float> samples);

    // The variant's folder below the test's models folder.
    QString variantFolder(WhisperModelVariant variant) const;

    VirtualScheduler scheduler_;
    InMemoryLogStore log_;
    UserDefaults defaults_;
    PersonalDictionaryInjector dictionary_{defaults_};
    QTemporaryDir models_;
    QStringList traces_;
    std::vector<InferenceStatus> statuses_;
};
