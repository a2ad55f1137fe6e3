#include "EllowmarchHub/Services/SpeechEngineControl.h"

#include "Base/Async.h"
#include "Base/SharedInstance.h"
#include "Base/Task.h"
#include "Base/UserDefaults.h"
#include "LocalInference/WhisperEngine.h"

namespace {

// Each change runs as a task of its own on the main thread, as a menu command's does; a
// model that fails to load shows in the engine's status.
class WhisperEngineControl : public SpeechEngineControl {
public:
    void setLanguage(const TranscriptionLanguage& language) override
    {
        Task<>::run([language]() -> Async<> {
            WhisperEngine::shared().setLanguage(language);
            co_return;
        });
    }

    void setMode(TranscriptionMode mode) override
    {
        Task<>::run([mode]() -> Async<> {
            WhisperEngine::shared().setMode(mode);
            co_return;
        });
    }

    void prepareModel(WhisperModelVariant variant) override
    {
        Task<>::run([variant]() -> Async<> {
            try {
                co_await WhisperEngine::shared().prepareChosenModel(variant);
            } catch (...) {
            }
        });
    }

    void retryModel() override { prepareModel(WhisperModelVariant::chosen(UserDefaults::standard())); }
};

} // namespace

SpeechEngineControl& SpeechEngineControl::shared()
{
    return SharedInstance<SpeechEngineControl>::getOrMake([] { return new WhisperEngineControl; });
}

void SpeechEngineControl::setShared(SpeechEngineControl* control)
{
    SharedInstance<SpeechEngineControl>::install(control);
}
