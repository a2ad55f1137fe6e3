#pragma once

#include "LocalInference/TranscriptionLanguage.h"
#include "LocalInference/TranscriptionMode.h"
#include "LocalInference/WhisperModelVariant.h"

// What the settings hand to the running speech engine. Each call starts the change and
// returns at once: the engine reports its progress and failures through its own status,
// never to the caller. Main thread.
class SpeechEngineControl {
public:
    virtual ~SpeechEngineControl() = default;

    virtual void setLanguage(const TranscriptionLanguage& language) = 0;
    virtual void setMode(TranscriptionMode mode) = 0;
    virtual void prepareModel(WhisperModelVariant variant) = 0;

    // The program's engine, WhisperEngine::shared(), unless a test installed its own.
    static SpeechEngineControl& shared();
    static void setShared(SpeechEngineControl* control);
};
