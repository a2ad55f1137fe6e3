#pragma once

#include "Base/Async.h"
#include "Base/Logger.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class LanguageModelRuntime;
class PersonalDictionaryInjector;

// Turns recognised text into the text that is inserted: spoken commands and symbol words,
// punctuation and spacing repairs, capitalisation, the product name and the dictionary's
// spellings; and holds the local language model that polishes a dictation in a style or
// applies a spoken instruction to selected text. Owned by the application for the life of
// the process.
//
// Lives on the main thread, its one serial owner. The model operations suspend while the
// runtime loads or generates (off the main thread), and other calls run meanwhile: a
// polish or transformation that finds a load running returns its fallback at once, and
// two loads never overlap. None of them fails towards its caller but loadLLM().
class LLMPostProcessor {
public:
    struct TextRule {
        QString pattern;
        QString replacement; // a template: "$1" inserts group 1
    };

    // runtime: where the model comes from; none is the program's own (the model hub and
    // the CPU runtime).
    explicit LLMPostProcessor(PersonalDictionaryInjector& dictionary,
                              std::shared_ptr<LanguageModelRuntime> runtime = nullptr);
    ~LLMPostProcessor();
    LLMPostProcessor(const LLMPostProcessor&) = delete;
    LLMPostProcessor& operator=(const LLMPostProcessor&) = delete;

    // Never fails. contextPrompt is a style preset ("formal_email", ...; none is
    // "standard"); languageCode is the transcript's language as the engine reports it.
    QString process(const QString& rawText, const std::optional<QString>& contextPrompt,
                    const std::optional<QString>& languageCode) const;

    static const QString modelId;
    // The system prompt of a transformation: seven fixed lines.
    static const QString transformationPrompt;

    // Ready after prepareModel() or a successful load; never back.
    bool isReady() const;
    // Marks the post-processor ready without loading the model.
    Async<> prepareModel();
    // Loads the model unless it is loaded or a load is running (which is not waited for).
    // Throws LLMUnavailableError when the processor cannot run the model, or the error of
    // the download or load; the next call tries again.
    Async<> loadLLM();
    // The rule-cleaned text polished by the model in the style of `context`, or the
    // rule-cleaned text itself when the model is missing, busy loading or answers nothing.
    Async<QString> rewriteWithLLM(const QString& text, const QString& context,
                                  const std::optional<QString>& languageCode);
    // The selected text transformed by the spoken instruction, or the selected text as
    // passed when either is blank or the model is missing, busy loading or answers nothing.
    Async<QString> transformCommand(const QString& selectedText, const QString& instruction);
    // Ends the running generations early; they give their fallbacks.
    void cancelGeneration();

    static QString rewriteSystemPrompt(const QString& context, const std::optional<QString>& languageCode,
                                       const QString& dictionaryBias);
    static QString languageRule(const std::optional<QString>& languageCode);
    // The text without thinking blocks (a closed one, or an open one to the end) and stray
    // closing tags, trimmed.
    static QString stripReasoning(const QString& text);

    static const std::vector<TextRule>& englishSymbolReplacements();
    static QString addSpanishInvertedMarks(const QString& text);
    static bool usesIdeographicFullStop(const std::optional<QString>& languageCode);

private:
    struct ModelState;

    static Async<> load(std::shared_ptr<ModelState> state);
    // Whether a model is there, loading it when none is and no load is running; a failed
    // load is logged by the format (%1: the error's description).
    static Async<bool> loadedModel(std::shared_ptr<ModelState> state, QString failureLog);
    static Async<QString> rewrite(std::shared_ptr<ModelState> state, QString cleaned, QString context,
                                  std::optional<QString> languageCode);
    static Async<QString> transform(std::shared_ptr<ModelState> state, QString selectedText, QString instruction);
    // One chat generation: none on any failure or an empty answer.
    static Async<std::optional<QString>> generate(std::shared_ptr<ModelState> state, QString system, QString user,
                                                  std::size_t maxTokens);

    static QString replaceSpokenSymbolsAndFormatting(const QString& text);
    static QString replacePairedQuotes(const QString& text);
    static QString cleanupPunctuationConflicts(const QString& text, const std::optional<QString>& languageCode);
    static QString capitalizeSentencesAndLines(const QString& text, const std::optional<QString>& languageCode);
    QString replaceBrandAndDictionaryWords(const QString& text) const;
    static QString applyStylePreset(const QString& text, const QString& preset,
                                    const std::optional<QString>& languageCode);

    Logger logger_;
    PersonalDictionaryInjector& dictionary_;
    // What the model operations share with their suspended coroutines.
    std::shared_ptr<ModelState> state_;
};
