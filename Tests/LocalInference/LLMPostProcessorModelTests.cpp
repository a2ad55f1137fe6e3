/*
 * Tests the language model side of LLMPostProcessor: loading, polishing a dictation, transforming
 * a selection, and the prompts sent. The fixture starts each operation as a task on a virtual
 * scheduler, lets time run and reads the result; a fake runtime supplies the model and records its
 * requests. Much of the checking concerns the fallback: a polish that gets no usable answer
 * returns the cleaned text, a transformation returns the selection as passed. Log lines are
 * compared too, since they show which path was taken. The prompt tests at the end need no fixture.
 */
#include "FakeLanguageModelRuntime.h"

#include "Base/PreferredLanguages.h"
#include "Base/Task.h"
#include "Base/UserDefaults.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/LLMUnavailableError.h"
#include "LocalInference/MLXRuntimeCheck.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "Platform/Testing/FakeComputeRuntime.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

const QString unavailableLine =
    QStringLiteral("MLX Metal library missing or invalid. AI polish and Command Mode are unavailable in this build.");

// The model operations against a fake runtime, in virtual time.
class LLMPostProcessorModel : public testing::Test {
protected:
    LLMPostProcessorModel()
    {
        // Has to come before any task is started, since the tasks below run only when this
        // scheduler is driven.
        scheduler_.makeMain();
        PreferredLanguages::setOverride(QStringList{"en-US"});
        // Starts with no personal terms, so none can enter the cleaned texts or the prompts.
        defaults_.setStringList(SettingsKeys::personalDictionary, {});
    }
    ~LLMPostProcessorModel() override { PreferredLanguages::setOverride(std::nullopt); }

    // Starts the operation as a task of its own; its result is there once time has run.
    template <typename T> std::shared_ptr<std::optional<T>> start(std::function<Async<T>()> operation)
    {
        // Shared between the test and the task. It stays empty until the operation has finished,
        // which lets a test see whether a call returned while another was still waiting.
        auto result = std::make_shared<std::optional<T>>();
        Task<>::run([operation, result]() -> Async<> { *result = co_await operation(); });
        return result;
    }

    QString polish(const QString& text, const QString& context = QStringLiteral("standard"),
                   std::optional<QString> language = QStringLiteral("en"))
    {
        // The arguments are captured by value because the task starts with references to this
        // function's parameters out of its hands; only the processor is reached through this.
        const auto result = start<QString>([=, this] { return processor_.rewriteWithLLM(text, context, language); });
        scheduler_.runAll();
        // The marker tells an operation that never finished from one that answered with an empty
        // text, which is a valid result for a dictation of filler words.
        return result->value_or(QStringLiteral("<unfinished>"));
    }

    QString transform(const QString& selection, const QString& instruction)
    {
        const auto result = start<QString>([=, this] { return processor_.transformCommand(selection, instruction); });
        scheduler_.runAll();
        return result->value_or(QStringLiteral("<unfinished>"));
    }

    // The error a load from the status menu ends with, or none.
    std::exception_ptr loadFromMenu()
    {
        auto failure = std::make_shared<std::exception_ptr>();
        Task<>::run([this, failure]() -> Async<> {
            try {
                co_await processor_.loadLLM();
            } catch (...) {
                *failure = std::current_exception();
            }
        });
        // Lets virtual time pass until nothing is left, including the sleep of one second a load
        // takes by default.
        scheduler_.runAll();
        return *failure;
    }

    // What the model operations logged; the clean-up's own debug lines left out.
    QStringList messages() const
    {
        QStringList lines;
        for (const LogEntry& entry : log_.entries())
            if (entry.category == u"LLMPostProcessor" && entry.level != LogLevel::debug)
                lines.append(entry.message);
        return lines;
    }

    VirtualScheduler scheduler_;
    InMemoryLogStore log_;
    UserDefaults defaults_;
    PersonalDictionaryInjector dictionary_{defaults_};
    // Reports usable kernels and counts how often it is asked, which tells a real check from a
    // skipped one.
    FakeComputeRuntime processor_kernels_{true};
    std::shared_ptr<FakeLanguageModelRuntime> runtime_ = std::make_shared<FakeLanguageModelRuntime>();
    // Declared last because it is built from dictionary_ and runtime_; it is therefore also
    // destroyed before them.
    LLMPostProcessor processor_{dictionary_, runtime_};
};

} // namespace

TEST_F(LLMPostProcessorModel, PolishLoadsOnDemandAndAnswersWithTheModelsText)
{
    // The reasoning block and the blank lines after it must be gone from the result.
    runtime_->model->answer = QStringLiteral("<think>plan</think>\n\nHello there.");
    EXPECT_FALSE(processor_.isReady());
    EXPECT_EQ(polish("hello there", "formal_email", "de"), "Hello there.");
    EXPECT_TRUE(processor_.isReady());
    EXPECT_EQ(runtime_->loads, 1);
    EXPECT_EQ(runtime_->lastConfiguration->repository, LLMPostProcessor::modelId);
    EXPECT_EQ(runtime_->lastConfiguration->revision, "main");
    EXPECT_EQ(runtime_->lastConfiguration->extraEndOfSequenceTokens, QStringList{"<|im_end|>"});

    ASSERT_EQ(runtime_->model->requests.size(), 1u);
    const FakeModelContainer::Request& request = runtime_->model->requests[0];
    // The model is given the cleaned text, not the raw dictation, and it is cleaned with the same
    // preset and language as the system prompt.
    EXPECT_EQ(request.user, processor_.process("hello there", "formal_email", "de"));
    EXPECT_EQ(request.system, LLMPostProcessor::rewriteSystemPrompt("formal_email", "de", dictionary_.llmPromptBias()));
    EXPECT_EQ(request.parameters.maxTokens, 400u);
    EXPECT_FLOAT_EQ(request.parameters.temperature, 0.2f);
    EXPECT_FLOAT_EQ(request.parameters.topP, 1.0f);
    EXPECT_EQ(request.parameters.topK, 0);
    EXPECT_FLOAT_EQ(request.parameters.minP, 0.0f);
    EXPECT_EQ(request.parameters.prefillStepSize, 512u);
    EXPECT_FALSE(request.parameters.seed);

    // The model's name is masked in the log. This exact list also proves that the load and the
    // polish each log their lines once and in this order.
    EXPECT_EQ(messages(), (QStringList{"Lade Qwen-Modell (<private>) auf Metal GPU...",
                                       "Qwen-Modell bereit auf Metal GPU!", "KI-Politur erfolgreich abgeschlossen."}));

    // Loaded once and kept: the next polish and a load from the menu do not load again.
    polish("second dictation");
    EXPECT_EQ(loadFromMenu(), nullptr);
    EXPECT_EQ(runtime_->loads, 1);
}

TEST_F(LLMPostProcessorModel, PolishFallsBackToTheCleanedTextWithoutAUsableAnswer)
{
    // The expected fallback comes from the clean-up itself, with the preset and language that
    // polish uses by default.
    const QString cleaned = processor_.process("this is  a test", "standard", "en");
    const struct Case {
        const char* name;
        std::function<void(FakeModelContainer&)> script;
        QStringList log; // after the two load lines
    } cases[] = {
        {"unclosed thinking", [](FakeModelContainer& m) { m.answer = "<think>I should"; }, {}},
        {"only white space", [](FakeModelContainer& m) { m.answer = " \n "; }, {}},
        {"input not prepared",
         [](FakeModelContainer& m) { m.prepareError = "no chat template"; },
         {"Fehler bei generativer Inferenz: <private>"}},
        {"generation not started",
         [](FakeModelContainer& m) { m.generateError = "out of memory"; },
         {"Fehler bei generativer Inferenz: <private>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *runtime_->model = FakeModelContainer();
        // The container was reset in place just above rather than replaced: the processor loads
        // once and keeps the model, so a new object in the runtime would not reach it.
        c.script(*runtime_->model);
        const qsizetype before = messages().size();
        EXPECT_EQ(polish("this is  a test"), cleaned);
        const QStringList lines = messages().mid(before);
        // Only the first case loads the model: its two lines put the ready line at index 1, so the
        // comparison starts at 2 and finds nothing. Later cases have no ready line; indexOf gives
        // -1, the start becomes 0 and all their lines are compared.
        EXPECT_EQ(lines.mid(lines.indexOf("Qwen-Modell bereit auf Metal GPU!") + 1), c.log);
    }
}

// The processor check is made once per process, and an earlier test of the same program may
// have made it already: the test runs in a process of its own, started for the test alone.
class LLMPostProcessorWithoutKernels : public LLMPostProcessorModel {
protected:
    // Holds the checks themselves, apart from the test body, which only starts the child process
    // that runs them.
    void everyPathFallsBackAndTheCheckIsMadeOnce();

    // Created after the base class's members, and it is the one the processor check asks, as the
    // count of questions below confirms.
    FakeComputeRuntime noKernels_{false};
};

// The child's failures are printed for the parent, which shows them; a death test's child
// reports none of its own.
TEST_F(LLMPostProcessorWithoutKernels, EveryPathFallsBackAndTheCheckIsMadeOnce)
{
    // In this style the child starts the test program afresh instead of carrying on from a fork,
    // so it does not inherit a check made by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The reporter collects the child's failures in an array instead of the usual output. The exit
    // code then carries the verdict: 0 with an empty array, 1 otherwise, and the parent expects 0.
    // std::_Exit leaves at once, without running the rest of the test program.
    EXPECT_EXIT(
        {
            testing::TestPartResultArray failures;
            {
                const testing::ScopedFakeTestPartResultReporter reporter(&failures);
                everyPathFallsBackAndTheCheckIsMadeOnce();
            }
            for (int i = 0; i < failures.size(); ++i) {
                const testing::TestPartResult& failure = failures.GetTestPartResult(i);
                std::fprintf(stderr, "%s:%d: %s\n", failure.file_name(), failure.line_number(), failure.message());
            }
            std::_Exit(failures.size() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

void LLMPostProcessorWithoutKernels::everyPathFallsBackAndTheCheckIsMadeOnce()
{
    const QString cleaned = processor_.process("hello there", "standard", "en");
    EXPECT_EQ(polish("hello there"), cleaned);
    // The failed check logs the first line and the polish adds its own about the fallback.
    EXPECT_EQ(messages(), (QStringList{unavailableLine, "LLM konnte nicht geladen werden: <private>. Verwende "
                                                        "bereinigten Text."}));
    EXPECT_EQ(polish("hello there"), cleaned);
    EXPECT_EQ(transform("text", "shorten"), "text");
    EXPECT_EQ(messages().last(), "LLM konnte nicht für Command Mode geladen werden: <private>");

    const std::exception_ptr failure = loadFromMenu();
    // An assertion, not an expectation: rethrowing a null exception_ptr is undefined, so the
    // function must stop here if the load did not fail.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const LLMUnavailableError& error) {
        EXPECT_EQ(error, LLMUnavailableError(LLMUnavailableError::metalLibraryMissing));
    }
    // Two polishes, one transformation and one load from the menu each log the line, which makes
    // four, yet the kernels are asked once because the answer is kept. The runtime is never
    // reached.
    EXPECT_EQ(messages().count(unavailableLine), 4);
    EXPECT_EQ(noKernels_.questions(), 1);
    EXPECT_EQ(runtime_->loads, 0);
    EXPECT_FALSE(processor_.isReady());
    EXPECT_FALSE(MLXRuntimeCheck::isGPULibraryAvailable());
}

TEST_F(LLMPostProcessorModel, FailedLoadsFallBackAndTryAgainNextTime)
{
    runtime_->loadError = QStringLiteral("The hub cannot be reached.");
    // Without a full stop this is the cleaned text; the fake model would have answered
    // "Polished.".
    EXPECT_EQ(polish("hello there"), "Hello there");
    EXPECT_EQ(messages().last(), "LLM konnte nicht geladen werden: <private>. Verwende bereinigten Text.");
    EXPECT_EQ(transform("some text", "make it formal"), "some text");
    EXPECT_EQ(messages().last(), "LLM konnte nicht für Command Mode geladen werden: <private>");
    const std::exception_ptr failure = loadFromMenu();
    ASSERT_TRUE(failure);
    // The menu's load passes the runtime's own error on, unlike polish and transform, which
    // swallow it and return their fallback.
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    // One load each for the polish, the transformation and the menu: a failure is not remembered,
    // so the next call tries again and the fourth can succeed.
    EXPECT_EQ(runtime_->loads, 3);
    EXPECT_FALSE(processor_.isReady());

    runtime_->loadError.reset();
    EXPECT_EQ(polish("hello there"), "Polished.");
    EXPECT_EQ(runtime_->loads, 4);
}

TEST_F(LLMPostProcessorModel, CallsDuringALoadGetTheirFallbackAtOnceAndNoSecondLoad)
{
    runtime_->loadSeconds = 30.0;
    Task<>::run([this]() -> Async<> { co_await processor_.loadLLM(); });
    // Starts the load and stops while it sleeps its 30 seconds, so everything up to runAll below
    // happens during the load.
    scheduler_.runUntilIdle();
    // Taken after the load has logged its start; the calls made meanwhile must add nothing.
    const std::size_t linesOfTheLoad = messages().size();

    const auto polished =
        start<QString>([this] { return processor_.rewriteWithLLM("hello there", "standard", QStringLiteral("en")); });
    const auto transformed = start<QString>([this] { return processor_.transformCommand(" text ", "shorten it"); });
    auto secondLoad = std::make_shared<bool>(false);
    Task<>::run([this, secondLoad]() -> Async<> {
        co_await processor_.loadLLM();
        *secondLoad = true;
    });
    scheduler_.runUntilIdle();
    // All three calls have finished although no time has passed: the first two with their
    // fallbacks, the second load by returning without waiting for the first.
    EXPECT_EQ(*polished, std::optional<QString>("Hello there"));
    EXPECT_EQ(*transformed, std::optional<QString>(" text "));
    EXPECT_TRUE(*secondLoad);
    EXPECT_EQ(messages().size(), linesOfTheLoad);
    EXPECT_EQ(runtime_->loads, 1);

    // The 30 seconds pass now, and the first load completes undisturbed.
    scheduler_.runAll();
    EXPECT_TRUE(processor_.isReady());
    EXPECT_EQ(runtime_->loads, 1);
}

TEST_F(LLMPostProcessorModel, TransformationTrimsForTheModelButFallsBackToTheSelectionAsPassed)
{
    // A blank selection or a blank instruction returns the selection untouched before any load or
    // log line.
    EXPECT_EQ(transform(" \n\t ", "make it formal"), " \n\t ");
    EXPECT_EQ(transform("some text", "  \n"), "some text");
    EXPECT_EQ(runtime_->loads, 0);
    EXPECT_TRUE(messages().isEmpty());

    runtime_->model->answer = QStringLiteral("Dear Sir or Madam");
    EXPECT_EQ(transform("  hi there \n", "\tmake it formal "), "Dear Sir or Madam");
    ASSERT_EQ(runtime_->model->requests.size(), 1u);
    const FakeModelContainer::Request& request = runtime_->model->requests[0];
    EXPECT_EQ(request.system, LLMPostProcessor::transformationPrompt);
    // Selection and instruction are both trimmed for the prompt: "  hi there \n" arrives as "hi
    // there".
    EXPECT_EQ(request.user, "Instruction: make it formal\n\nOriginal text:\nhi there");
    EXPECT_EQ(request.parameters.maxTokens, 800u);
    EXPECT_EQ(messages().last(), "Command Mode erfolgreich ausgeführt.");

    // An answer of nothing but an empty reasoning block counts as no answer, so the selection
    // comes back with its outer white space, not in the trimmed form the model saw.
    runtime_->model->answer = QStringLiteral("<think>\n\n</think>");
    EXPECT_EQ(transform("  hi there \n", "make it formal"), "  hi there \n");
}

TEST_F(LLMPostProcessorModel, ADictationThatCleansToNothingIsNotSentToTheModel)
{
    // The filler word is removed by the clean-up, which leaves nothing to polish. The empty text
    // is returned before the model is even loaded.
    EXPECT_EQ(polish(QString::fromUtf8("ähm"), "standard", QStringLiteral("de")), "");
    EXPECT_EQ(runtime_->loads, 0);
    EXPECT_TRUE(runtime_->model->requests.empty());
}

TEST_F(LLMPostProcessorModel, PrepareModelMarksReadyWithoutLoading)
{
    Task<>::run([this]() -> Async<> { co_await processor_.prepareModel(); });
    scheduler_.runUntilIdle();
    // Ready does not mean loaded here: no load was made and the kernels were not asked, so isReady
    // alone does not prove a model is in memory.
    EXPECT_TRUE(processor_.isReady());
    EXPECT_EQ(runtime_->loads, 0);
    EXPECT_EQ(processor_kernels_.questions(), 0);
    EXPECT_EQ(messages(),
              QStringList{"LLMPostProcessor initialisiert für Apple Silicon Metal GPU (Modell: <private>)."});
}

TEST_F(LLMPostProcessorModel, ACancelledGenerationGivesTheFallback)
{
    runtime_->model->generationSeconds = 5.0;
    const auto polished =
        start<QString>([this] { return processor_.rewriteWithLLM("hello there", "standard", QStringLiteral("en")); });
    // The load takes the first second and the generation would run from 1 to 6, so at 2 the
    // cancellation falls in the middle of the generation.
    scheduler_.advance(2.0);
    processor_.cancelGeneration();
    scheduler_.runAll();
    // The fake answers a stopped generation with "Pol"; that fragment must be dropped in favour of
    // the cleaned text.
    EXPECT_EQ(*polished, std::optional<QString>("Hello there"));

    // The model is already loaded, so this goes straight to a new generation, which must not see
    // the earlier stop request.
    EXPECT_EQ(polish("hello there"), "Polished.") << "a later generation is not cancelled";
}

TEST(LLMPostProcessorPrompts, SystemPromptPerPresetLanguageAndDictionary)
{
    PreferredLanguages::setOverride(QStringList{"en-US"});
    const QString dictation = QStringLiteral(
        "You are a dictation assistant. Improve the style and grammar of the dictated text while keeping its exact "
        "content.");
    const QString sameLanguage = QStringLiteral("Answer in exactly the same language as the user's text.");
    const QString never = QStringLiteral("Never translate the text into another language.");
    const QString only =
        QStringLiteral("Output ONLY the final text, without any introduction, explanation or surrounding quotes.");
    // The lines come in a fixed order: style, language rule, the ban on translating, the output
    // rule. The dictionary's hint follows as a fifth line when there is one, as in the next check.
    EXPECT_EQ(LLMPostProcessor::rewriteSystemPrompt("formal_email", "de", ""),
              QStringList({"You are a writing assistant for formal business emails. Make the text polite, precise "
                           "and professional with flawless punctuation.",
                           "The text is written in German. Answer in German.", never, only})
                  .join('\n'));
    const QString bias = QStringLiteral("Use these preferred terms and spellings exactly as written: macOS.");
    EXPECT_EQ(LLMPostProcessor::rewriteSystemPrompt("standard", std::nullopt, bias),
              QStringList({dictation, sameLanguage, never, only, bias}).join('\n'));

    // Preset names are matched exactly: Formal_Email is not formal_email and gets the general
    // dictation style, as any unknown preset here does.
    const struct {
        QString context;
        QString start;
    } styles[] = {
        {"casual_chat", "You are a writing assistant for chat messages (Slack, WhatsApp)."},
        {"code_technical", "You are a technical writing assistant for developers."},
        {"structured_notes", "You are a note-taking assistant."},
        {"Formal_Email", dictation},
        {"", dictation},
    };
    for (const auto& style : styles)
        EXPECT_TRUE(LLMPostProcessor::rewriteSystemPrompt(style.context, "en", "").startsWith(style.start))
            << style.context.toStdString();

    // Language codes, unlike presets, ignore case: FR names French. Automatic, absent and unknown
    // codes give the rule to keep the language of the text.
    const struct {
        std::optional<QString> code;
        QString rule;
    } rules[] = {
        {"de", "The text is written in German. Answer in German."},
        {"FR", "The text is written in French. Answer in French."},
        {"auto", sameLanguage},
        {"AUTO", sameLanguage},
        {std::nullopt, sameLanguage},
        {"xx", sameLanguage},
        {"", sameLanguage},
    };
    for (const auto& rule : rules)
        EXPECT_EQ(LLMPostProcessor::languageRule(rule.code), rule.rule) << rule.code.value_or("none").toStdString();
    PreferredLanguages::setOverride(std::nullopt);
}

TEST(LLMPostProcessorPrompts, TransformationPromptIsSevenLinesOf484Bytes)
{
    // Counted in UTF-8 bytes. The first and last lines are compared word for word; a change in the
    // five between them shows only if it alters the byte or line count.
    EXPECT_EQ(LLMPostProcessor::transformationPrompt.toUtf8().size(), 484);
    const QStringList lines = LLMPostProcessor::transformationPrompt.split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "You are a text transformer for macOS.");
    EXPECT_EQ(lines[6], "3. No explanations, no introductions (such as \"Here is...\"), no quotes around the whole "
                        "result.");
}

TEST(LLMPostProcessorPrompts, StripReasoningRemovesThinkingBlocks)
{
    // Each block ends at its own closing tag, so "middle" survives between two blocks along with
    // the spaces around them. An unclosed block takes everything after it, a stray closing tag is
    // dropped alone, and the ends are trimmed.
    const struct {
        QString answer;
        QString stripped;
    } cases[] = {
        {"<think>plan</think>\n\nHello there.", "Hello there."},
        {"<think>\nline one\nline two\n</think>Text", "Text"},
        {"<think>never closed\nat all", ""},
        {"Before <think>a</think> middle <think>b</think> after", "Before  middle  after"},
        {"stray </think> closing", "stray  closing"},
        {"  plain text \n", "plain text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LLMPostProcessor::stripReasoning(c.answer), c.stripped) << c.answer.toStdString();
}
