/*
 * Tells a spoken instruction about selected text from text meant to replace it, using word
 * patterns alone. isTransformationCommand first rejects blank input and long dictations, then
 * tries the patterns for an imperative at the start, then those for a verb and its complement
 * anywhere in a line. The patterns are compiled on first use and kept for the life of the process.
 * The result does not depend on which language matched, as the patterns of all languages are
 * tried.
 */
#include "SystemIntegration/CommandIntentDetector.h"

#include "Base/Logger.h"
#include "Base/Regex.h"
#include "Base/Text.h"

#include <vector>

namespace CommandIntentDetector {
namespace {

// One per language; "^" anchors at the start of the whole (trimmed) instruction.
const char* const leadingImperativePatterns[] = {
    // German
    "^(?:bitte[ \\t]+)?(mach|mache|macht|machs|mach's|formuliere|formulier|umformuliere|schreib|schreibe|"
    "uebersetze|übersetze|uebersetz|übersetz|fasse|fass|kuerze|kürze|korrigiere|korrigier|verbessere|"
    "verbesser|vereinfache|vereinfach|erklaere|erkläre|ersetze|ersetz|wandle|konvertiere|strukturiere|"
    "gliedere|beantworte|antworte|pruefe|prüfe|ergaenze|ergänze|entferne|loesche|lösche)\\b",
    // English
    "^(?:please[ \\t]+)?(make|translate|summarize|summarise|rewrite|rephrase|shorten|fix|correct|improve|"
    "simplify|explain|convert|turn|reformat|restructure|expand|shorten|polish)\\b",
    // French
    "^(?:(?:s'il te plaît|s'il vous plaît|stp|svp)[ \\t,]+)?(traduis|traduisez|résume|résumez|reformule|"
    "reformulez|corrige|corrigez|améliore|améliorez|simplifie|simplifiez|raccourcis|raccourcissez|réécris|"
    "réécrivez|rends|rendez|explique|expliquez|transforme|transformez|convertis|convertissez)\\b",
    // Spanish
    "^(?:por favor[ \\t,]+)?(traduce|traduzca|resume|resuma|reformula|reformule|corrige|corrija|mejora|"
    "mejore|simplifica|simplifique|acorta|acorte|reescribe|reescriba|haz|haga|explica|explique|convierte|"
    "convierta)\\b",
    // Italian
    "^(?:per favore[ \\t,]+)?(traduci|traduca|riassumi|riassuma|riformula|riformuli|correggi|corregga|"
    "migliora|migliori|semplifica|semplifichi|accorcia|accorci|riscrivi|riscriva|rendi|renda|spiega|"
    "spieghi|converti|converta)\\b",
    // Portuguese
    "^(?:por favor[ \\t,]+)?(traduza|traduz|resuma|reformule|corrija|melhore|simplifique|encurte|reescreva|"
    "faça|explique|converta)\\b",
    // Dutch
    "^(?:(?:alsjeblieft|graag)[ \\t,]+)?(vertaal|vat|herschrijf|herformuleer|corrigeer|verbeter|"
    "vereenvoudig|verkort|maak|leg|zet)\\b",
    // Polish
    "^(?:proszę[ \\t,]+)?(przetłumacz|streść|podsumuj|przeredaguj|przeformułuj|popraw|ulepsz|uprość|skróć|"
    "przepisz|zrób|wyjaśnij|zamień|przekształć)\\b",
};

// A verb and a particle or complement that frame the object; unanchored, within one line.
const char* const circumfixPatterns[] = {
    "\\b(fasse|fass)\\b.{0,80}\\bzusammen\\b",
    "\\b(schreib|schreibe|formuliere|formulier)\\b.{0,80}\\bum\\b",
    "\\b(mach|mache|macht)\\b.{0,60}\\b(formeller|foermlicher|förmlicher|freundlicher|kuerzer|kürzer|"
    "laenger|länger|praegnanter|prägnanter|hoeflicher|höflicher|lockerer|sachlicher)\\b",
    "\\b(ins|auf|nach)[ \\t]+(englisch|deutsch|franzoesisch|französisch|spanisch|italienisch|englische|"
    "deutsche)\\b.{0,30}\\b(uebersetzen|übersetzen|uebersetze|übersetze)\\b",
    "\\b(uebersetze|übersetze|translate)\\b.{0,40}\\b(ins|auf|into|to)\\b",
};

// A pattern that fails to compile is left out; the others keep their order.
template <size_t N> std::vector<Regex> compile(const char* const (&patterns)[N])
{
    std::vector<Regex> compiled;
    for (const char* pattern : patterns) {
        // The literals are UTF-8 and contain letters such as "ü" and "ł", so they are decoded
        // explicitly. Ignoring case lets the lower-case patterns match a capitalized sentence
        // start.
        Regex regex(QString::fromUtf8(pattern), Regex::caseInsensitive);
        if (regex.isValid())
            compiled.push_back(std::move(regex));
    }
    return compiled;
}

const std::vector<Regex>& compiledLeading()
{
    // Initialized by the first call, and the language makes concurrent first calls wait for it, so
    // later calls pay only for matching.
    static const std::vector<Regex> compiled = compile(leadingImperativePatterns);
    return compiled;
}

const std::vector<Regex>& compiledCircumfix()
{
    static const std::vector<Regex> compiled = compile(circumfixPatterns);
    return compiled;
}

// Stops at the first hit, so the order of patterns affects the time taken but not the answer.
bool anyMatches(const std::vector<Regex>& patterns, const QString& text)
{
    for (const Regex& regex : patterns) {
        if (regex.firstMatch(text))
            return true;
    }
    return false;
}

const Logger& logger()
{
    static const Logger log(QStringLiteral("CommandIntent"));
    return log;
}

} // namespace

bool isTransformationCommand(const QString& instruction, const QString& selectedText)
{
    // The leading patterns are anchored with "^", so a leading space left in place would keep them
    // from matching.
    const QString trimmedInstruction = Text::trimmed(instruction);
    // Without a selection there is nothing to transform, whatever the instruction says.
    if (trimmedInstruction.isEmpty() || Text::trimmed(selectedText).isEmpty())
        return false;

    // Words are counted before any pattern runs, so a long dictation that happens to begin with
    // "make" is still taken as text. Exactly 30 words pass and 31 are rejected.
    const qsizetype words = Text::splitOnWhitespace(trimmedInstruction).size();
    if (words > maximumInstructionWords) {
        logger().debug(
            QStringLiteral("Command Mode abgelehnt: Diktat mit %1 Woertern ist zu lang fuer eine Anweisung."),
            {static_cast<long long>(words)});
        return false;
    }
    // "Fasse das zusammen" has three words and matches here through "fasse", so the circumfix
    // patterns are not consulted. The word boundary after the verb keeps "Fassade" from counting
    // as "fass".
    if (anyMatches(compiledLeading(), trimmedInstruction)) {
        logger().info(QStringLiteral("Command Mode erkannt (Imperativ am Satzanfang)."));
        return true;
    }
    // Catches requests that do not open with the verb. "Kannst du das ins Englische uebersetzen"
    // has no leading imperative, but "ins Englische" followed within 30 characters by
    // "uebersetzen" matches.
    if (anyMatches(compiledCircumfix(), trimmedInstruction)) {
        logger().info(QStringLiteral("Command Mode erkannt (Befehlsklammer)."));
        return true;
    }
    // Ends in false, which stands for replacement text and is thus the outcome whenever no pattern
    // recognizes the instruction.
    logger().debug(
        QStringLiteral("Kein Transformationsbefehl erkannt, behandle Diktat als Ersatztext fuer die Markierung."));
    return false;
}

} // namespace CommandIntentDetector
