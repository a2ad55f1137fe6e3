/*
 * Checks the sentences shown to the user for errors of the speech engine, the language model, the
 * model hub and the recogniser, in English and German. Each table row wraps an error in an
 * exception_ptr, sets the interface language and compares the whole text from ErrorText::describe.
 * The language is a process-wide override, so it is set anew for each row and withdrawn after the
 * loop.
 */
#include "Base/PreferredLanguages.h"
#include "LocalInference/ErrorText.h"
#include "LocalInference/LLMUnavailableError.h"
#include "LocalInference/WhisperEngineError.h"
#include "ModelHub/HubError.h"
#include "SpeechRecognizer/SpeechRecognizerError.h"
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
    // The rows cover different routes: a translated engine error, an error known by its type name
    // and number, a standard exception whose what() is passed on unchanged, and a thrown int,
    // which carries no message and gets the generic text.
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
    // Without this the last row's language would stay in force for later tests in the process.
    PreferredLanguages::setOverride(std::nullopt);
}

// The components' errors are put into the program's own words, with the names, addresses and
// statuses they carry; their English messages never reach the user.
TEST(ErrorText, TheComponentsErrorsSpeakTheInterfaceLanguageAndKeepTheirDetail)
{
    using ModelHub::HubError;
    using Recognizer = SpeechRecognizer::SpeechRecognizerError;
    // Repository, revision and file. The messages below name the file for a missing entry and the
    // repository for a missing repository.
    const ModelHub::RequestSubject subject{"org/model", "main", "ggml-base.bin"};
    // Every hub error gets the same English message, which no expected text contains, so a
    // describe that passed what() through would fail in each row.
    const auto hub = [](HubError::Kind kind, HubError::Detail detail) {
        return std::make_exception_ptr(HubError(kind, "English message", std::move(detail)));
    };
    // Path and detail are optional, so a row can also check the sentence used when neither is
    // known.
    const auto recognizer = [](Recognizer::Kind kind, std::string path = {}, std::string detail = {}) {
        return std::make_exception_ptr(Recognizer(kind, "English message", std::move(path), std::move(detail)));
    };
    struct Case {
        const char* language;
        std::exception_ptr error;
        QString expected;
    };
    // The kind alone does not fix the sentence. A network error without an HTTP status means the
    // hub was not reached, whereas one with status 200 or 206 means an answer had begun and broke
    // off. A reason is added in brackets for some kinds, but the timedOut and notEnoughSpace rows
    // carry one that must not appear. Hub file errors show the full path, while recogniser errors
    // shorten /models/base/ggml-base.bin to ggml-base.bin.
    const Case cases[] = {
        {"de", hub(HubError::Kind::network, {.reason = "Rechner huggingface.co wurde nicht gefunden"}),
         "Der Modell-Hub ist nicht erreichbar (Rechner huggingface.co wurde nicht gefunden)."},
        {"en", hub(HubError::Kind::network, {.reason = "Connection closed", .httpStatus = 200}),
         "The model hub's answer broke off (Connection closed)."},
        {"de", hub(HubError::Kind::network, {.subject = subject, .httpStatus = 206}),
         "Die Antwort des Modell-Hubs brach ab."},
        {"en", hub(HubError::Kind::httpStatus, {.reason = "Bad gateway", .httpStatus = 502}),
         "The model hub answered with HTTP status 502 (Bad gateway)."},
        {"de", hub(HubError::Kind::httpStatus, {.httpStatus = 418}), "Der Modell-Hub antwortete mit HTTP-Status 418."},
        {"de", hub(HubError::Kind::entryNotFound, {.subject = subject}),
         "Die Datei „ggml-base.bin“ fehlt im Modell-Repository „org/model“."},
        {"en", hub(HubError::Kind::repositoryNotFound, {.subject = subject}),
         "The model repository “org/model” does not exist on the model hub or is private."},
        {"de", hub(HubError::Kind::fileSystem, {.path = "/models/ggml-base.bin", .reason = "Kein Platz"}),
         "„/models/ggml-base.bin“ konnte nicht geschrieben werden (Kein Platz)."},
        {"de", hub(HubError::Kind::timedOut, {.address = "cdn-lfs.hf.co", .reason = "cdn-lfs.hf.co sent nothing"}),
         "Der Modell-Hub unter „cdn-lfs.hf.co“ hat nicht rechtzeitig geantwortet oder zu langsam gesendet."},
        {"en", hub(HubError::Kind::notEnoughSpace, {.path = "/models", .reason = "1.0 PB needed, 20 GB free"}),
         "There is not enough free disk space in “/models” for the download."},
        {"en", hub(HubError::Kind::redirectRefused, {.address = "file:///etc/passwd"}),
         "The model hub sent the request on to “file:///etc/passwd”, an address that is not allowed."},
        {"de", hub(HubError::Kind::decompressionFailed, {}),
         "Der Modell-Hub hat eine komprimierte Antwort geschickt, die sich nicht sicher entpacken ließ."},
        {"de", recognizer(Recognizer::Kind::damagedModel, "/models/base/ggml-base.bin"),
         "Die Sprachmodell-Datei „ggml-base.bin“ ist beschädigt."},
        {"en", recognizer(Recognizer::Kind::damagedModel), "The speech model file is damaged."},
        {"en", recognizer(Recognizer::Kind::unreadableModel, "/models/base/ggml-base.bin", "Permission denied"),
         "The speech model file “ggml-base.bin” could not be read (Permission denied)."},
        {"de", recognizer(Recognizer::Kind::unknownLanguage, {}, "yue"),
         "Das Sprachmodell kennt die Sprache „yue“ nicht."},
        {"de", recognizer(Recognizer::Kind::decodingFailed),
         "Das Sprachmodell konnte die Aufnahme nicht transkribieren."},
    };
    for (const Case& c : cases) {
        PreferredLanguages::setOverride(QStringList{c.language});
        // The language and expected text are added to the failure message because all rows share
        // this one line.
        EXPECT_EQ(ErrorText::describe(c.error), c.expected) << c.language << ": " << c.expected.toStdString();
    }
    PreferredLanguages::setOverride(std::nullopt);
}

} // namespace
