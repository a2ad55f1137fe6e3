#include "Base/PreferredLanguages.h"
#include "LocalInference/ErrorText.h"
#include "LocalInference/LLMUnavailableError.h"
#include "LocalInference/WhisperEngineError.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ErrorText, DescribesEachKindOfErrorInTheInterfaceLanguage)
{
    struct Case {
        const char* language;
        std::exception_ptr error;
        QString expected;
    };
    const Case cases[] = {
        {"en", std::make_exception_ptr(WhisperEngineError(WhisperEngineError::modelNotReady)),
         "The speech model is still loading. Please wait a moment."},
        {"de", std::make_exception_ptr(WhisperEngineError(WhisperEngineError::modelNotReady)),
         "Das Sprachmodell wird noch geladen. Bitte einen kurzen Moment warten."},
        {"en", std::make_exception_ptr(LLMUnavailableError(LLMUnavailableError::metalLibraryMissing)),
         "The operation couldn't be completed. (LLMUnavailableError error 0.)"},
        {"de", std::make_exception_ptr(std::runtime_error("Datei fehlt: modell.bin")), "Datei fehlt: modell.bin"},
        {"en", std::make_exception_ptr(42), "Unknown error"},
        {"de", std::make_exception_ptr(42), "Unbekannter Fehler"},
    };
    for (const Case& c : cases) {
        PreferredLanguages::setOverride(QStringList{c.language});
        EXPECT_EQ(ErrorText::describe(c.error), c.expected) << c.language << ": " << c.expected.toStdString();
    }
    PreferredLanguages::setOverride(std::nullopt);
}

} // namespace
