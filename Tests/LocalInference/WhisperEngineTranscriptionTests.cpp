/*
 * Runs whole transcriptions through the engine with a fake recognizer in place of the speech
 * model, and checks what the decoder is asked and what comes back. The fixture puts the expected
 * model files on disk, so loading succeeds without a download, and the engine's load callback
 * returns the fake. Test and engine share that one object, so a test can change its answers
 * between runs and read the calls it recorded. Traces, log messages and stored settings show the
 * decisions that the output alone does not.
 */
#include "EngineHarness.h"
#include "FakeRecognizer.h"
#include "LocalInference/AutoLanguageResolver.h"
#include "LocalInference/SpeechModelFile.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace {

using SpeechRecognizer::Task;

const WhisperModelVariant base = WhisperModelVariant::base;

SpeechRecognizer::TranscriptionResult result(const char* text, const char* language)
{
    SpeechRecognizer::TranscriptionResult result;
    result.text = text;
    result.language = language;
    return result;
}

class WhisperEngineTranscription : public EngineHarness {
protected:
    void SetUp() override
    {
        // A verified model in place, so preparation loads without the network.
        QDir().mkpath(variantFolder(base));
        // The files only have to exist and stay empty: the load callback ignores the path it is
        // given, so no model data is needed.
        for (const QString& name : {SpeechModelFile::of(base).name, WhisperEngine::completionMarker}) {
            QFile file(variantFolder(base) + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Gives the prompt something to encode; with an empty dictionary the recognizer is not
        // asked to encode at all.
        dictionary_.add("Ellowmarch");
    }

    std::shared_ptr<WhisperEngine> engine(TranscriptionLanguage language = TranscriptionLanguage::automatic())
    {
        WhisperEngine::Environment environment;
        // No hub is expected at this address, so an unplanned download fails instead of reaching
        // the network.
        environment.hubEndpoint = "http://127.0.0.1:9";
        // The pointer is copied when the engine is made. A test that replaces recognizer_ must do
        // so before calling engine(), or the engine keeps using the old fake.
        environment.loadRecognizer = [recognizer = recognizer_](const QString&) { return recognizer; };
        return makeEngine(base, environment, std::move(language));
    }

    // An error marks the test as failed but does not stop it; the caller then goes on with an
    // empty output.
    TranscriptionOutput run(WhisperEngine& engine, std::size_t sampleCount)
    {
        const auto outcome = transcribe(engine, std::vector<float>(sampleCount, 0.1f));
        EXPECT_FALSE(outcome.error) << outcome.errorText().toStdString();
        return outcome.value.value_or(TranscriptionOutput{});
    }

    // Keeps the order of the recorded calls. They add up over several runs until clearCalls(), so
    // tests that do not clear look at back() for the latest one.
    std::vector<FakeRecognizer::Call> calls(const QString& operation) const
    {
        std::vector<FakeRecognizer::Call> matching;
        for (const FakeRecognizer::Call& call : recognizer_->calls()) {
            if (call.operation == operation)
                matching.push_back(call);
        }
        return matching;
    }

    QStringList tracesStarting(const QString& prefix) const
    {
        // The prefix is plain text, so it is escaped before it becomes part of the pattern, and it
        // has to follow the tag at the start of the trace.
        return traces_.filter(QRegularExpression("^\\[Ellowmarch\\] " + QRegularExpression::escape(prefix)));
    }

    std::shared_ptr<FakeRecognizer> recognizer_ = std::make_shared<FakeRecognizer>();
};

TEST_F(WhisperEngineTranscription, ClipLengthsDecidePaddingAndDetection)
{
    // The rows sit at the limits, counted at 16000 samples a second: 1600 samples (0.1 s) is the
    // shortest clip decoded, 48000 (3 s) the shortest left unpadded, and 128001 is one sample
    // beyond 8 s.
    const struct {
        std::size_t samples;
        std::size_t decoded; // 0: not decoded
        bool detects;
    } cases[] = {
        {1599, 0, false},        {1600, 11200, true},    {47999, 57599, true},
        {48000, 48000, true},    {120000, 120000, true}, // 7.5 s
        {128001, 128001, false},                         // beyond 8 s the decoder detects the language
                                                         // itself
    };
    const auto shared = engine();
    for (const auto& c : cases) {
        // One engine and one fake serve all rows, so traces and calls are cleared first; otherwise
        // the counts below would include earlier rows.
        traces_.clear();
        recognizer_->clearCalls();
        const TranscriptionOutput output = run(*shared, c.samples);
        const auto detections = calls("detect");
        const auto decodings = calls("transcribe");
        EXPECT_EQ(detections.size(), c.detects ? 1u : 0u) << c.samples;
        if (c.detects) {
            // Detection hears the padded clip, the same length as the decoder gets.
            EXPECT_EQ(detections[0].sampleCount, c.decoded);
        }
        // A clip that is too short is not an error: run() has already checked that none came back,
        // and the output is simply the default one.
        if (c.decoded == 0) {
            EXPECT_TRUE(decodings.empty());
            EXPECT_EQ(output, TranscriptionOutput{});
            EXPECT_EQ(traces_, QStringList({"[Ellowmarch] Aufnahme zu kurz (1599 Samples)."}));
            continue;
        }
        ASSERT_EQ(decodings.size(), 1u) << c.samples;
        EXPECT_EQ(decodings[0].sampleCount, c.decoded);
        // A detection made beforehand is handed to the decoder as its language. For the long clip
        // the option stays empty, yet the output still names the language the decoder reported.
        EXPECT_EQ(decodings[0].options.language.has_value(), c.detects) << c.samples;
        EXPECT_EQ(output.text, "Hallo Welt.");
        EXPECT_EQ(output.languageCode, QString("de"));
        // The trace gives the padded duration: 1600 samples become 11200, shown as 0.70 s and not
        // 0.10 s.
        const QString seconds = QString::number(double(c.decoded) / 16000, 'f', 2);
        EXPECT_EQ(tracesStarting("Starte Inferenz"),
                  QStringList({"[Ellowmarch] Starte Inferenz auf der CPU: " + seconds + "s Audio (Sprache: auto)..."}));
    }
}

TEST_F(WhisperEngineTranscription, DecodingOptionsAreTheFixedOnes)
{
    const auto shared = engine();
    // 200000 samples are 12.5 s, beyond the 8 s limit, so no detection fills in the language and
    // the option must stay empty.
    run(*shared, 200000);
    ASSERT_EQ(calls("transcribe").size(), 1u);
    const SpeechRecognizer::DecodingOptions options = calls("transcribe")[0].options;
    EXPECT_EQ(options.task, Task::Transcribe);
    EXPECT_FALSE(options.language);
    EXPECT_EQ(options.sampleLength, 448);
    EXPECT_TRUE(options.suppressBlank);
    EXPECT_TRUE(options.suppressTokens.empty());
    EXPECT_EQ(options.promptTokens, (std::vector<int>{101, 102, 103}));
    EXPECT_DOUBLE_EQ(options.logProbThreshold, -1.0);
    EXPECT_DOUBLE_EQ(options.noSpeechThreshold, 0.6);
    EXPECT_DOUBLE_EQ(options.windowClipTime, 1.0);
    // One text was encoded, once: the dictionary's prompt context, the source of the prompt tokens
    // above.
    EXPECT_EQ(recognizer_->encodedTexts, QStringList({dictionary_.whisperPromptContext()}));
}

TEST_F(WhisperEngineTranscription, TheResultsLanguage)
{
    // Translation gives "en" whatever language was heard. Otherwise a fixed language wins over the
    // reported one, and automatic mode takes the reported code in lower case, or none if the code
    // is unknown or there is no result.
    const struct {
        const char* selected;
        bool translates;
        std::vector<SpeechRecognizer::TranscriptionResult> results;
        std::optional<QString> expected;
    } cases[] = {
        {"auto", true, {result(" Hello.", "de")}, "en"},
        {"de", true, {result(" Hello.", "de")}, "en"},
        {"de", false, {result(" Bonjour.", "fr")}, "de"}, // the fixed language, whatever is reported
        {"auto", false, {result(" Hallo.", "DE")}, "de"},
        {"auto", false, {result(" Hallo.", "xx")}, std::nullopt},
        {"auto", false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new fake for each row, made before engine() copies the pointer. It starts without
        // calls, so index 0 below is this row's decoding.
        recognizer_ = std::make_shared<FakeRecognizer>();
        recognizer_->results = c.results;
        const auto shared = engine(*TranscriptionLanguage::fromRawValue(c.selected));
        shared->setMode(c.translates ? TranscriptionMode::translate : TranscriptionMode::transcribe);
        // Beyond 8 s nothing resolves the language before decoding.
        const TranscriptionOutput output = run(*shared, 160000);
        EXPECT_EQ(output.languageCode, c.expected) << c.selected << " " << c.translates;
        ASSERT_EQ(calls("transcribe").size(), 1u);
        EXPECT_EQ(calls("transcribe")[0].options.task, c.translates ? Task::Translate : Task::Transcribe);
        if (QString(c.selected) == "de") {
            EXPECT_EQ(calls("transcribe")[0].options.language, std::optional<std::string>("de"));
        }
    }
    // A fixed language never asks for a detection, even for a short clip.
    recognizer_->clearCalls();
    run(*engine(TranscriptionLanguage::german()), 16000);
    EXPECT_TRUE(calls("detect").empty());
}

TEST_F(WhisperEngineTranscription, AutomaticResolutionUsesThePaddedDuration)
{
    // A confident German 2-s clip: remembered, because its padded length is 2.6 s.
    const auto shared = engine();
    // log(0.95) is about -0.051, so the trace is compared only as far as "-0.05".
    recognizer_->detection = {"de", {{"de", std::log(0.95f)}}};
    const TranscriptionOutput output = run(*shared, 32000);
    EXPECT_EQ(output.languageCode, QString("de"));
    EXPECT_EQ(calls("transcribe")[0].options.language, std::optional<std::string>("de"));
    EXPECT_EQ(defaults_.stringList(SettingsKeys::recentDetectedLanguages), QStringList({"de"}));
    ASSERT_EQ(tracesStarting("Auto language").size(), 1);
    EXPECT_TRUE(tracesStarting("Auto language")[0].startsWith("[Ellowmarch] Auto language: detected de (logP -0.05"));
    EXPECT_TRUE(tracesStarting("Auto language")[0].endsWith("), using de"));

    // A failed detection still resolves, on the user's languages.
    traces_.clear();
    // An empty detection is traced as "-" with a logP of 0.0. The choice falls on "en" although
    // "de" was stored as recently detected just before.
    recognizer_->detection = {};
    run(*shared, 32000);
    EXPECT_EQ(tracesStarting("Auto language"),
              QStringList({"[Ellowmarch] Auto language: detected - (logP 0.0), using en"}));
    EXPECT_EQ(calls("transcribe").back().options.language, std::optional<std::string>("en"));
}

TEST_F(WhisperEngineTranscription, PromptTokensComeFromTheDictionaryUnshortened)
{
    const auto shared = engine();
    recognizer_->tokens = std::vector<int>(600, 7);
    run(*shared, 200000);
    EXPECT_EQ(calls("transcribe").back().options.promptTokens.size(), 600u);

    // From here on, three separate causes must each give an empty prompt: an encoding without
    // tokens, a missing tokenizer and an empty dictionary.
    recognizer_->tokens.clear();
    run(*shared, 200000);
    EXPECT_TRUE(calls("transcribe").back().options.promptTokens.empty());

    // A token is available here, so only the missing tokenizer can explain the empty prompt.
    recognizer_->tokens = {5};
    recognizer_->hasTokenizer = false;
    run(*shared, 200000);
    EXPECT_TRUE(calls("transcribe").back().options.promptTokens.empty());

    recognizer_->hasTokenizer = true;
    for (const QString& word : dictionary_.allWords())
        dictionary_.remove(word);
    recognizer_->encodedTexts.clear();
    run(*shared, 200000);
    EXPECT_TRUE(calls("transcribe").back().options.promptTokens.empty());
    EXPECT_TRUE(recognizer_->encodedTexts.isEmpty());
}

TEST_F(WhisperEngineTranscription, TextsAreJoinedAndTrimmed)
{
    // The texts are joined with a space and only the ends are trimmed: " one" and " two " keep
    // both spaces between them, and the final newline disappears.
    recognizer_->results = {result(" one", "en"), result(" two ", "en"), result("\n", "en")};
    const TranscriptionOutput output = run(*engine(), 200000);
    EXPECT_EQ(output.text, "one  two");
    ASSERT_EQ(tracesStarting("CPU-Transkription").size(), 1);
    EXPECT_TRUE(tracesStarting("CPU-Transkription")[0].endsWith("ms abgeschlossen (Sprache: en): 'one  two'"));
}

TEST_F(WhisperEngineTranscription, ATranscriptionDuringALoadWaitsAndUsesTheNewModel)
{
    const auto shared = engine();
    // Shared with the coroutine, which fills it in when it finishes; it is read only after the
    // scheduler has run.
    auto output = std::make_shared<TranscriptionOutput>();
    ::Task<>::run([shared]() -> Async<> { co_await shared->prepareModel(base); });
    ::Task<>::run([shared, output]() -> Async<> {
        *output = co_await shared->transcribeWithLanguage(std::vector<float>(200000, 0.1f));
    });
    // Has to carry both tasks to their end: the load, and the transcription that waits for it
    // instead of failing for want of a model.
    scheduler_.runUntilIdle();
    EXPECT_EQ(output->text, "Hallo Welt.");
    EXPECT_EQ(calls("transcribe").size(), 1u);
    EXPECT_TRUE(traces_.contains("[Ellowmarch] Modell noch nicht bereit oder "
                                 "lädt. Rufe prepareModel() auf..."));
    EXPECT_TRUE(log_.messages("WhisperEngine").contains("Warte auf laufenden Ladevorgang..."));
}

} // namespace
