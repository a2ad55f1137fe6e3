#pragma once

#include "LocalInference/TranscriptionLanguage.h"
#include "LocalInference/TranscriptionMode.h"
#include "LocalInference/WhisperModelVariant.h"

// What the settings, and the places that show the speech model's status, hand to the
// running speech engine. Each call starts the change and returns at once: the engine
// reports its progress and failures through its own status, never to the caller. Main
// thread.
class SpeechEngineControl {
public:
    virtual ~SpeechEngineControl() = default;

    virtual void setLanguage(const TranscriptionLanguage& language) = 0;
    virtual void setMode(TranscriptionMode mode) = 0;
    // A variant the user chose; see WhisperEngine::prepareChosenModel.
    virtual void prepareModel(WhisperModelVariant variant) = 0;
    // Prepares the variant the settings hold as chosen again, after a download or load failed.
    virtual void retryModel() = 0;

    // The program's engine, WhisperEngine::shared(), unless a test installed its own.
    static SpeechEngineControl& shared();
    static void setShared(SpeechEngineControl* control);
};
