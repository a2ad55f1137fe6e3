/*
 * Cleans up dictated text with ordered regex rules and, on request, has a local language model
 * polish it or transform a selection. process is the rule-based part; rewriteWithLLM runs it first
 * and sends its result to the model, while transformCommand sends the selection and the spoken
 * instruction. Both load the model on first use and fall back to the text they already have when
 * loading or generating fails. The coroutines work on a shared ModelState instead of the object
 * itself, so they can finish after it is destroyed.
 */
#include "LocalInference/LLMPostProcessor.h"

#include "Base/Regex.h"
#include "Base/Text.h"
#include "LocalInference/ErrorText.h"
#include "LocalInference/LLMUnavailableError.h"
#include "LocalInference/LanguageModelContainer.h"
#include "LocalInference/LanguageModelRuntime.h"
#include "LocalInference/LocalLanguageModelRuntime.h"
#include "LocalInference/MLXRuntimeCheck.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "LocalInference/RegexCache.h"
#include "LocalInference/SpokenCommandEngine.h"
#include "LocalInference/SpokenCommandRules.h"

#include "LocalInference/TranscriptionLanguage.h"

#include <QTextBoundaryFinder>
#include <stop_token>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

using TextRule = LLMPostProcessor::TextRule;

const QString productName = QStringLiteral("Ellowmarch");

// The square and curly brackets come before the round ones: "klammer auf" is part of
// "eckige klammer auf" and would otherwise leave «eckige (».
const std::vector<TextRule>& germanSymbolReplacements()
{
    // Opening marks swallow the space after them and closing marks the space before: "eckige
    // klammer auf a eckige klammer zu" becomes "[a]". The currency words and the percent sign need
    // a digit in front, so "5 euro" becomes "5 €" while "der euro" stays.
    static const std::vector<TextRule> rules = {
        {R"((?i)(?<=\d)[ \t]*\beuro\b)", QString::fromUtf8(" €")},
        {R"((?i)(?<=\d)[ \t]*\bdollar\b)", " $"},
        {R"((?i)(?<=\d)[ \t]*\bprozent\b)", "%"},
        {R"((?i)\b(eckige klammer auf)\b[ \t]*)", "["},
        {R"((?i)[ \t]*\b(eckige klammer zu)\b)", "]"},
        {R"((?i)\b(geschweifte klammer auf)\b[ \t]*)", "{"},
        {R"((?i)[ \t]*\b(geschweifte klammer zu)\b)", "}"},
        {QString::fromUtf8(R"((?i)\b(klammer auf|runde klammer auf|öffnende klammer)\b[ \t]*)"), "("},
        {QString::fromUtf8(R"((?i)[ \t]*\b(klammer zu|runde klammer zu|schließende klammer)\b)"), ")"},
        {R"((?i)[ \t]*\bbindestrich\b[ \t]*)", "-"},
        {QString::fromUtf8(R"((?i)[ \t]*\b(spiegelstrich|aufzählungspunkt|bullet point)\b[ \t]*)"),
         QString::fromUtf8("\n• ")},
        {R"((?i)[ \t]*\bgedankenstrich\b[ \t]*)", QString::fromUtf8(" – ")},
        {R"((?i)[ \t]*\bunterstrich\b[ \t]*)", "_"},
        {R"((?i)[ \t]*\b(at-zeichen|klammeraffe)\b[ \t]*)", "@"},
        {R"((?i)[ \t]*\b(und-zeichen|et-zeichen|ampersand)\b[ \t]*)", " & "},
        {QString::fromUtf8(R"((?i)[ \t]*\b(schrägstrich|slash)\b[ \t]*)"), "/"},
        {R"((?i)[ \t]*\bbackslash\b[ \t]*)", R"(\\)"},
        {R"((?i)[ \t]*\b(gleichheitszeichen|ist gleich)\b[ \t]*)", " = "},
        {R"((?i)(?<=\d)[ \t]*\bplus\b[ \t]*(?=\d))", " + "},
    };
    return rules;
}

const std::vector<TextRule>& punctuationRules()
{
    // Conflicts between neighbouring marks are settled before runs are collapsed: "Ja., nein"
    // becomes "Ja. nein" and "Ja,." becomes "Ja.". Marks stranded at the start of a line are
    // dropped, and three full stops shrink to one.
    static const std::vector<TextRule> rules = {
        {R"(([?!.])[ \t]*[,;:]+)", "$1"},
        {R"([,;:][ \t]*([?!.]))", "$1"},
        {R"((^|\n)[ \t]*[,;:]+[ \t]*)", "$1"},
        {R"((^|\n)[ \t]*[.?!]+[ \t]+)", "$1"},
        {R"(\.{2,})", "."},
        {R"(,{2,})", ","},
        {R"(!{2,})", "!"},
        {R"(\?{2,})", "?"},
    };
    return rules;
}

const std::vector<TextRule>& spacingRules()
{
    // A space is added after a full stop only before an upper-case letter, so "Ende.Neu" is split
    // but "datei.txt" is not. Collapsing spaces comes last and also catches doubles left by
    // earlier replacements.
    static const std::vector<TextRule> rules = {
        {R"((?<!\d)([,;])(?=\p{L}))", "$1 "},
        {R"(([.?!])(?=\p{Lu}))", "$1 "},
        {R"(\n[ \t]+)", "\n"},
        {R"([ \t]+\n)", "\n"},
        {R"([ \t]+)", " "},
    };
    return rules;
}

// How the recogniser mishears the product name: its two halves with a plural, a comma or
// a space between them, or the first half with a changed vowel.
const std::vector<QString>& productNamePatterns()
{
    // "Ellows, marsh" matches the first pattern. So does the correct name in any case, which gives
    // "ellowmarch" its capital letter.
    static const std::vector<QString> patterns = {
        R"((?i)\b(?:ellow|ello|elow)s?,?[ -]?(?:march|marsh|marche|mark|marc|merch|mars)\b)",
        R"((?i)\b(?:illow|ellaw|ellew)[ -]?(?:march|marsh|mark|merch)\b)",
    };
    return patterns;
}

// Matches only when a lower-case letter follows, and the replacement then sets a comma: "Hallo
// Ellowmarch wie geht es" becomes "Hallo Ellowmarch, wie geht es". It looks for the joined name,
// so the misheard forms must be replaced first.
const QString greetingPattern =
    QStringLiteral(R"(\b((?i:hallo|hi|hey|hello|guten tag|moin))[ \t]+(?i:ellowmarch)[ \t]+(?=\p{Ll}))");
// Group 1 is the start of a line or sentence or a bullet, group 2 any opening marks, group 3 the
// letter to raise. capitalizeSentencesAndLines relies on this numbering. A full stop needs a space
// after it, so "datei.txt" stays as it is.
const QString capitalisationPattern = QString::fromUtf8(R"((^|\n|[.?!][ \t]+|•[ \t]*)([¿¡"“„«(]*)(\p{Ll}))");

// Each rule works on the result of the one before, so the order within a list is part of its
// meaning.
QString applyRules(QString text, const std::vector<TextRule>& rules)
{
    for (const TextRule& rule : rules)
        text = RegexCache::compiled(rule.pattern).replaceAll(text, rule.replacement);
    return text;
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The character must not be empty. A carriage return with its line feed is one grapheme, and its
// first code point decides.
bool isSpaceOrLineBreak(const QString& character)
{
    const char32_t first = character.toUcs4().front();
    return first == u' ' || first == u'\t' || isLineBreak(first);
}

// Splits by what a reader sees as one character, so a letter and its combining accent stay
// together.
QStringList graphemes(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        result << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return result;
}

// Puts the inverted mark before the segment's first visible character, when the question
// or exclamation from there on is at least two characters long.
QString withInvertedMark(const QStringList& segment, const QString& mark)
{
    QString text = segment.join(QString());
    // A mark that was already dictated is not doubled.
    if (text.contains(mark))
        return text;
    qsizetype first = 0;
    qsizetype offset = 0;
    // first counts graphemes but offset counts UTF-16 units, which is what insert expects; the two
    // differ for characters made of several units.
    while (first < segment.size() && isSpaceOrLineBreak(segment[first]))
        offset += segment[first++].size();
    if (segment.size() - first >= 2)
        text.insert(offset, mark);
    return text;
}

QString withoutTrailingWhitespace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && Text::isWhitespaceOrNewline(text[end - 1].unicode()))
        --end;
    return text.left(end);
}

// The text must not be empty, which applyStylePreset checks first. Working on whole code points
// keeps a surrogate pair from being judged by its second half, and closing brackets and quotation
// marks count as punctuation too.
bool endsWithPunctuation(const QString& text)
{
    const char32_t last = text.toUcs4().back();
    return (U_GET_GC_MASK(static_cast<UChar32>(last)) & U_GC_P_MASK) != 0;
}

QString uppercasedIn(const QString& letter, const std::optional<QString>& languageCode)
{
    // Some languages have their own upper-case forms: with Turkish "i" becomes "İ", and with the
    // root locale it becomes "I".
    const icu::Locale locale = languageCode ? icu::Locale(languageCode->toUtf8().constData()) : icu::Locale::getRoot();
    icu::UnicodeString text(reinterpret_cast<const UChar*>(letter.utf16()), static_cast<int32_t>(letter.size()));
    text.toUpper(locale);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

constexpr std::size_t polishTokenLimit = 400;
constexpr std::size_t transformationTokenLimit = 800;

// The first line of a polish's system prompt, by the style preset (exact comparison).
QString styleLine(const QString& context)
{
    if (context == u"casual_chat")
        return QStringLiteral("You are a writing assistant for chat messages (Slack, WhatsApp). Make the text "
                              "friendly, fluent and concise. Keep the exact meaning and fix grammar and typos.");
    if (context == u"formal_email")
        return QStringLiteral("You are a writing assistant for formal business emails. Make the text polite, "
                              "precise and professional with flawless punctuation.");
    if (context == u"code_technical")
        return QStringLiteral("You are a technical writing assistant for developers. Make the text precise and "
                              "keep code terms, file paths and shell commands exactly as they are.");
    if (context == u"structured_notes")
        return QStringLiteral(
            "You are a note-taking assistant. Make the text clear, well organized and structured for notes.");
    // Any other preset ends up here, including the "standard" that process uses when none is
    // given.
    return QStringLiteral("You are a dictation assistant. Improve the style and grammar of the dictated text while "
                          "keeping its exact content.");
}

LanguageModel::GenerationParameters generationParameters(std::size_t maxTokens)
{
    LanguageModel::GenerationParameters parameters;
    parameters.maxTokens = maxTokens;
    parameters.temperature = 0.2f;
    parameters.topP = 1.0f;
    parameters.topK = 0;
    parameters.minP = 0.0f;
    parameters.prefillStepSize = 512;
    return parameters;
}

} // namespace

// Held by shared_ptr and copied into the coroutines, so a load or generation under way keeps it
// alive without the post-processor. The dictionary is only referenced and has to outlive them.
struct LLMPostProcessor::ModelState {
    ModelState(PersonalDictionaryInjector& dictionary, std::shared_ptr<LanguageModelRuntime> runtime)
        : dictionary(dictionary), runtime(std::move(runtime))
    {
    }

    Logger logger{QStringLiteral("LLMPostProcessor")};
    // Set by prepareModel as well as by a finished load, so modelContainer and not this flag tells
    // whether a model is in memory.
    bool isLoaded = false;
    std::shared_ptr<const LanguageModelContainer> modelContainer;
    // True while a load is suspended, so that a second call does not start another.
    bool isDownloadingOrLoading = false;
    PersonalDictionaryInjector& dictionary;
    std::shared_ptr<LanguageModelRuntime> runtime;
    // Asked to stop by cancelGeneration(), which puts a fresh source in its place.
    std::stop_source stop;
};

const QString LLMPostProcessor::modelId = QStringLiteral("mlx-community/Qwen3-1.7B-4bit");

const QString LLMPostProcessor::transformationPrompt = QStringLiteral(
    "You are a text transformer for macOS.\n"
    "Your task: transform the given text exactly according to the user's spoken instruction (for example make it "
    "more formal, translate, summarize, correct).\n"
    "The instruction may be spoken in any language.\n"
    "Rules:\n"
    "1. Keep the language of the original text, unless the instruction explicitly asks for a translation.\n"
    "2. Output ONLY the final transformed text.\n"
    "3. No explanations, no introductions (such as \"Here is...\"), no quotes around the whole result.");

// A null runtime selects the local one; passing another replaces how the model is loaded and run.
LLMPostProcessor::LLMPostProcessor(PersonalDictionaryInjector& dictionary,
                                   std::shared_ptr<LanguageModelRuntime> runtime)
    : logger_(QStringLiteral("LLMPostProcessor")),
      dictionary_(dictionary),
      state_(std::make_shared<ModelState>(dictionary,
                                          runtime ? std::move(runtime) : std::make_shared<LocalLanguageModelRuntime>()))
{
}

LLMPostProcessor::~LLMPostProcessor()
{
    // A generation still running is asked to stop; its coroutine holds its own reference to the
    // state and ends by itself.
    cancelGeneration();
}

bool LLMPostProcessor::isReady() const
{
    return state_->isLoaded;
}

// Only marks the processor as ready. The weights are loaded by loadLLM or by the first rewrite or
// command that needs them.
Async<> LLMPostProcessor::prepareModel()
{
    const std::shared_ptr<ModelState> state = state_;
    state->logger.info(QStringLiteral("LLMPostProcessor initialisiert für Apple Silicon Metal GPU (Modell: %1)."),
                       {modelId});
    state->isLoaded = true;
    co_return;
}

Async<> LLMPostProcessor::loadLLM()
{
    return load(state_);
}

// The check of a running load and the setting of the flag happen without a suspension in
// between, so two loads never overlap.
Async<> LLMPostProcessor::load(std::shared_ptr<ModelState> state)
{
    // During another caller's load this returns at once without waiting, so the container may
    // still be null afterwards.
    if (state->modelContainer || state->isDownloadingOrLoading)
        co_return;
    // Checked before the flag is set, so this exception does not leave the state marked as
    // loading.
    if (!MLXRuntimeCheck::isGPULibraryAvailable()) {
        state->logger.error(QStringLiteral(
            "MLX Metal library missing or invalid. AI polish and Command Mode are unavailable in this build."));
        throw LLMUnavailableError(LLMUnavailableError::metalLibraryMissing);
    }
    state->isDownloadingOrLoading = true;
    state->logger.info(QStringLiteral("Lade Qwen-Modell (%1) auf Metal GPU..."), {modelId});
    try {
        std::shared_ptr<const LanguageModelContainer> container =
            co_await state->runtime->load(LanguageModelConfiguration::qwen3());
        state->modelContainer = std::move(container);
    } catch (...) {
        // Without this reset a failed load would block all later attempts; with it the next
        // request tries again.
        state->isDownloadingOrLoading = false;
        throw;
    }
    state->isLoaded = true;
    state->logger.info(QStringLiteral("Qwen-Modell bereit auf Metal GPU!"));
    state->isDownloadingOrLoading = false;
}

// Turns a failed load into a log entry and false, so that callers can fall back to their own text.
Async<bool> LLMPostProcessor::loadedModel(std::shared_ptr<ModelState> state, QString failureLog)
{
    if (state->modelContainer)
        co_return true;
    std::exception_ptr failure;
    try {
        co_await load(state);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        state->logger.error(failureLog, {ErrorText::describe(failure)});
    // Also false when another load is still running, because load then returned without a
    // container.
    co_return state->modelContainer != nullptr;
}

Async<QString> LLMPostProcessor::rewriteWithLLM(const QString& text, const QString& context,
                                                const std::optional<QString>& languageCode)
{
    // The rule-based clean-up runs before the coroutine is called, and rewrite takes its arguments
    // by value, so the caller's references need not last until the model answers.
    return rewrite(state_, process(text, context, languageCode), context, languageCode);
}

Async<QString> LLMPostProcessor::rewrite(std::shared_ptr<ModelState> state, QString cleaned, QString context,
                                         std::optional<QString> languageCode)
{
    // Nothing is left of the dictation: asked about an empty text the model invents one.
    if (cleaned.isEmpty())
        co_return cleaned;
    // From here on, each failure returns the cleaned text, so the user loses only the polish.
    if (!co_await loadedModel(state, QStringLiteral("LLM konnte nicht geladen werden: %1. Verwende bereinigten Text.")))
        co_return cleaned;
    const QString system = rewriteSystemPrompt(context, languageCode, state->dictionary.llmPromptBias());
    const std::optional<QString> answer = co_await generate(state, system, cleaned, polishTokenLimit);
    if (!answer)
        co_return cleaned;
    state->logger.info(QStringLiteral("KI-Politur erfolgreich abgeschlossen."));
    co_return *answer;
}

Async<QString> LLMPostProcessor::transformCommand(const QString& selectedText, const QString& instruction)
{
    return transform(state_, selectedText, instruction);
}

// The parameters are copies because the coroutine suspends while the model loads and generates.
Async<QString> LLMPostProcessor::transform(std::shared_ptr<ModelState> state, QString selectedText, QString instruction)
{
    const QString selection = Text::trimmed(selectedText);
    const QString spoken = Text::trimmed(instruction);
    // With only white space on either side there is nothing to transform, and the selection goes
    // back exactly as it came, untrimmed.
    if (selection.isEmpty() || spoken.isEmpty())
        co_return selectedText;
    if (!co_await loadedModel(state, QStringLiteral("LLM konnte nicht für Command Mode geladen werden: %1")))
        co_return selectedText;
    const QString user = QStringLiteral("Instruction: ") + spoken + QStringLiteral("\n\nOriginal text:\n") + selection;
    const std::optional<QString> answer =
        co_await generate(state, transformationPrompt, user, transformationTokenLimit);
    if (!answer)
        co_return selectedText;
    state->logger.info(QStringLiteral("Command Mode erfolgreich ausgeführt."));
    co_return *answer;
}

// Gives nothing when the model fails, when only reasoning or white space is left of its answer, or
// when the generation was cancelled. Failures are logged here, so callers just choose their
// fallback.
Async<std::optional<QString>> LLMPostProcessor::generate(std::shared_ptr<ModelState> state, QString system,
                                                         QString user, std::size_t maxTokens)
{
    // Own copies for the time of the suspension: the container keeps the model alive, and the
    // token stays tied to the source current at this moment, even after cancelGeneration replaces
    // it.
    const std::shared_ptr<const LanguageModelContainer> container = state->modelContainer;
    const std::stop_token stop = state->stop.get_token();
    QString output;
    std::exception_ptr failure;
    try {
        std::vector<int> input = container->prepare(system, user);
        output = co_await container->generate(std::move(input), generationParameters(maxTokens), stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        state->logger.error(QStringLiteral("Fehler bei generativer Inferenz: %1"), {ErrorText::describe(failure)});
        co_return std::nullopt;
    }
    output = stripReasoning(output);
    // The stop is checked after the answer has arrived as well, so text cut short by a
    // cancellation is never returned as a result.
    if (output.isEmpty() || stop.stop_requested())
        co_return std::nullopt;
    co_return output;
}

void LLMPostProcessor::cancelGeneration()
{
    state_->stop.request_stop();
    // A stopped source stays stopped, so without a fresh one every later generation would be
    // cancelled from the start. The order matters too: replacing it first would leave the running
    // generation unasked.
    state_->stop = std::stop_source();
}

QString LLMPostProcessor::rewriteSystemPrompt(const QString& context, const std::optional<QString>& languageCode,
                                              const QString& dictionaryBias)
{
    QStringList lines = {
        styleLine(context),
        languageRule(languageCode),
        QStringLiteral("Never translate the text into another language."),
        QStringLiteral("Output ONLY the final text, without any introduction, explanation or surrounding quotes."),
    };
    // An empty bias is left out, as it would add a blank line at the end of the prompt.
    if (!dictionaryBias.isEmpty())
        lines.append(dictionaryBias);
    return lines.join(u'\n');
}

QString LLMPostProcessor::languageRule(const std::optional<QString>& languageCode)
{
    const QString code = languageCode ? Text::lowercased(*languageCode) : QString();
    // No code, "auto" and unsupported codes lead to the general rule, which asks for the language
    // of the text without naming one. The code is lower-cased first, so "DE" counts as "de".
    const std::optional<TranscriptionLanguage> language =
        code.isEmpty() || code == u"auto" || !TranscriptionLanguage::supportedCodes().contains(code)
            ? std::nullopt
            : TranscriptionLanguage::fromRawValue(code);
    if (!language)
        return QStringLiteral("Answer in exactly the same language as the user's text.");
    const QString name = language->englishName();
    return QStringLiteral("The text is written in %1. Answer in %1.").arg(name);
}

QString LLMPostProcessor::stripReasoning(const QString& text)
{
    // The dot also matches line breaks, and the shortest match keeps text between two blocks. The
    // alternative at the end removes a block that was never closed, for example when the token
    // limit cut it off; nothing may be left then, and generate gives no answer.
    static const Regex thinking(QStringLiteral("(?s)<think>.*?(</think>|$)"));
    QString stripped = thinking.replaceAll(text, QString());
    // Removes a closing tag whose opening one is not in the answer.
    stripped.remove(QStringLiteral("</think>"));
    return Text::trimmed(stripped);
}

// The order of the steps is fixed by what each leaves behind: spoken commands and symbols first,
// then punctuation, capitals, the spelling of names, and last the style preset. Empty or blank
// input gives an empty text.
QString LLMPostProcessor::process(const QString& rawText, const std::optional<QString>& contextPrompt,
                                  const std::optional<QString>& languageCode) const
{
    QString text = Text::trimmed(rawText);
    if (text.isEmpty())
        return {};
    const std::optional<QString> language =
        languageCode ? std::optional<QString>(Text::lowercased(*languageCode)) : std::nullopt;

    // A language without rules skips commands, symbols and fillers, but still gets the general
    // clean-up below.
    if (const SpokenCommandRules* rules = SpokenCommandRules::forLanguage(language)) {
        text = SpokenCommandEngine::apply(text, *rules);
        if (language == u"de")
            text = replaceSpokenSymbolsAndFormatting(text);
        else if (language == u"en")
            text = applyRules(text, englishSymbolReplacements());
        text = SpokenCommandEngine::removeFillers(text, *rules);
        // Has to come before capitalisation, which looks past an inverted mark to the letter
        // behind it.
        if (language == u"es")
            text = addSpanishInvertedMarks(text);
    }
    // Clean-up comes before capitalisation so that a line's first letter is no longer hidden
    // behind a stray mark: ", hallo" becomes "hallo" and then "Hallo".
    text = cleanupPunctuationConflicts(text, language);
    text = capitalizeSentencesAndLines(text, language);
    // Runs after capitalisation, so a dictionary word written with a small first letter keeps it
    // at the start of a sentence.
    text = replaceBrandAndDictionaryWords(text);

    const QString preset = contextPrompt.value_or(QStringLiteral("standard"));
    text = applyStylePreset(text, preset, language);
    logger_.debug(QStringLiteral("Post-Processing (%1, %2) abgeschlossen: '%3'"),
                  {preset, language.value_or(QStringLiteral("unknown")), text});
    return Text::trimmed(text);
}

const std::vector<LLMPostProcessor::TextRule>& LLMPostProcessor::englishSymbolReplacements()
{
    // Works like the German list but is shorter: "50 percent" becomes "50%", and a bullet point
    // starts a new line.
    static const std::vector<TextRule> rules = {
        {R"((?i)\b(open (parenthesis|bracket|paren))\b[ \t]*)", "("},
        {R"((?i)[ \t]*\b(close (parenthesis|bracket|paren))\b)", ")"},
        {R"((?i)\b(open quote|begin quote)\b[ \t]*)", QString::fromUtf8("“")},
        {R"((?i)[ \t]*\b(close quote|end quote|unquote)\b)", QString::fromUtf8("”")},
        {R"((?i)[ \t]*\bbullet point\b[ \t]*)", QString::fromUtf8("\n• ")},
        {R"((?i)(?<=\d)[ \t]*\bpercent\b)", "%"},
    };
    return rules;
}

QString LLMPostProcessor::addSpanishInvertedMarks(const QString& text)
{
    // Collects characters up to a question or exclamation mark, which gets its partner at the
    // start of the segment. Full stops and line breaks also end a segment but commas do not:
    // "Hola. como estas?" becomes "Hola. ¿como estas?".
    QString result;
    QStringList segment;
    for (const QString& character : graphemes(text)) {
        segment << character;
        if (character == u"?" || character == u"!") {
            result += withInvertedMark(segment, character == u"?" ? QString::fromUtf8("¿") : QString::fromUtf8("¡"));
            segment.clear();
        } else if (character == u"." || isLineBreak(character.toUcs4().front())) {
            result += segment.join(QString());
            segment.clear();
        }
    }
    // Text after the last mark has no closing sign and is appended unchanged.
    return result + segment.join(QString());
}

bool LLMPostProcessor::usesIdeographicFullStop(const std::optional<QString>& languageCode)
{
    // Compares exactly, so the code has to arrive in lower case, as process passes it; without a
    // language the answer is false.
    return languageCode == u"zh" || languageCode == u"ja" || languageCode == u"yue";
}

QString LLMPostProcessor::replaceSpokenSymbolsAndFormatting(const QString& text)
{
    return applyRules(replacePairedQuotes(text), germanSymbolReplacements());
}

QString LLMPostProcessor::replacePairedQuotes(const QString& text)
{
    const QString opening = QString::fromUtf8("„");
    const QString closing = QString::fromUtf8("“");
    // Phrases with a direction go first, so that the search below finds only the bare word.
    QString result = applyRules(
        text,
        {
            {QString::fromUtf8(R"((?i)\b(anführungszeichen (auf|unten|anfang)|anführungszeichen öffnen)\b[ \t]*)"),
             opening},
            {QString::fromUtf8(R"((?i)[ \t]*\b(anführungszeichen (zu|oben|ende)|anführungszeichen schließen)\b)"),
             closing},
        });
    // Marks said without a direction alternate, starting with an opening one.
    const Regex bare = RegexCache::compiled(QString::fromUtf8(R"((?i)\banführungszeichen\b)"));
    bool open = true;
    // Each round starts again from the beginning and removes one occurrence, and neither mark
    // contains the word, so the loop ends.
    while (const std::optional<RegexMatch> match = bare.firstMatch(result)) {
        result.replace(match->start(), match->length(), open ? opening : closing);
        open = !open;
    }
    // Replacing the bare word leaves its spaces inside the quotation: "anführungszeichen hallo
    // anführungszeichen" is "„ hallo “" at this point and "„hallo“" after both lines.
    result.replace(opening + u' ', opening);
    result.replace(u' ' + closing, closing);
    return result;
}

QString LLMPostProcessor::cleanupPunctuationConflicts(const QString& text, const std::optional<QString>& languageCode)
{
    // French keeps its space before ":", ";", "?" and "!".
    const TextRule spaceBeforeMark =
        languageCode == u"fr" ? TextRule{R"([ \t]+([,.]))", "$1"} : TextRule{R"([ \t]+([,.:;?!]))", "$1"};
    // Conflicts are resolved first, then spaces before marks go, then missing ones after marks are
    // added: "Ja ,gut" becomes "Ja,gut" and then "Ja, gut".
    return applyRules(applyRules(applyRules(text, punctuationRules()), {spaceBeforeMark}), spacingRules());
}

QString LLMPostProcessor::capitalizeSentencesAndLines(const QString& text, const std::optional<QString>& languageCode)
{
    QString result = text;
    const std::vector<RegexMatch> matches = RegexCache::compiled(capitalisationPattern).allMatches(text);
    // From the last match to the first: an upper-case form may be longer ("ß" gives "SS").
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        // Only the letter is replaced; the sentence start and opening marks of the other two
        // groups stay in place.
        const RegexMatch::Group letter = match->groups[3];
        result.replace(letter.start, letter.length, uppercasedIn(match->captured(3), languageCode));
    }
    return result;
}

QString LLMPostProcessor::replaceBrandAndDictionaryWords(const QString& text) const
{
    QString result = text;
    for (const QString& pattern : productNamePatterns())
        result = RegexCache::compiled(pattern).replaceAll(result, productName);
    result = RegexCache::compiled(greetingPattern).replaceAll(result, QStringLiteral("$1 Ellowmarch, "));
    result.replace(QStringLiteral(",,"), QStringLiteral(","));
    // Undoes the greeting's comma when the name's second half was heard twice: "hallo ellowmarch
    // martsch" has become "hallo Ellowmarch, martsch" and ends as "hallo Ellowmarch".
    result.replace(QStringLiteral("Ellowmarch, martsch"), productName);
    for (const QString& word : dictionary_.allWords()) {
        if (word == productName)
            continue;
        // Finds the word in any case but only as a whole, and puts in the dictionary's spelling.
        // The word is escaped once for the pattern and once for the template, so that special
        // characters in it are taken literally.
        const Regex spelling(QStringLiteral("(?i)\\b") + Regex::escape(word) + QStringLiteral("\\b"));
        result = spelling.replaceAll(result, Regex::escapeTemplate(word));
    }
    return result;
}

QString LLMPostProcessor::applyStylePreset(const QString& text, const QString& preset,
                                           const std::optional<QString>& languageCode)
{
    // The other presets affect only the model's prompt and leave the text alone here.
    if (preset != u"formal_email")
        return text;
    const QString result = withoutTrailingWhitespace(text);
    // Must run before the line below adds a full stop: "Danke" becomes "Danke.", while "Danke!"
    // stays as it is.
    if (result.isEmpty() || endsWithPunctuation(result))
        return result;
    return result + (usesIdeographicFullStop(languageCode) ? QString::fromUtf8("。") : QStringLiteral("."));
}
