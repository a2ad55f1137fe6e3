#include "Platform/Testing/InMemoryLogStore.h"
#include "SystemIntegration/CommandIntentDetector.h"

#include <gtest/gtest.h>

namespace {

const QString selection = "Some selected text";

const QString leadingEntry = "Command Mode erkannt (Imperativ am Satzanfang).";
const QString circumfixEntry = "Command Mode erkannt (Befehlsklammer).";
const QString noCommandEntry =
    "Kein Transformationsbefehl erkannt, behandle Diktat als Ersatztext fuer die Markierung.";

struct IntentCase {
    QString instruction;
    QString entry; // the one log entry written; its kind tells the pattern group
};

TEST(CommandIntentDetector, InstructionPatternsOfEveryLanguage)
{
    const std::vector<IntentCase> cases = {
        // German leading imperatives, with and without "bitte", and capitals folded.
        {"Bitte fasse das zusammen", leadingEntry},
        {"mach's kürzer", leadingEntry},
        {"Übersetze das ins Englische", leadingEntry},
        {"KÜRZE den Absatz", leadingEntry},
        // English, including the word boundary after the verb.
        {"Please translate this", leadingEntry},
        {"translate this into German", leadingEntry},
        {"make it shorter", leadingEntry},
        {"Makeup is fun", noCommandEntry},
        // French, Spanish, Italian, Portuguese, Dutch, Polish.
        {"s'il vous plaît, traduis ce texte", leadingEntry},
        {"Résume ce paragraphe", leadingEntry},
        {"por favor, traduce esto", leadingEntry},
        {"Per favore riassumi il testo", leadingEntry},
        {"faça isso mais curto", leadingEntry},
        {"graag vertaal dit", leadingEntry},
        {"Proszę przetłumacz to", leadingEntry},
        {"Skróć ten tekst", leadingEntry},
        // Circumfix patterns anywhere in the instruction.
        {"Kannst du das bitte kurz zusammenfassen", noCommandEntry},
        {"Das bitte fasse kurz zusammen", circumfixEntry},
        {"Jetzt schreib den Absatz um", circumfixEntry},
        {"Und jetzt mach das etwas höflicher", circumfixEntry},
        {"Den Text bitte ins Englische übersetzen", circumfixEntry},
        {"Kannst du das auf Deutsch übersetzen", circumfixEntry},
        {"Could you translate that into French", circumfixEntry},
        // "mach" needs a word boundary after it; no circumfix pattern knows "machen".
        {"Machen Sie das kürzer", noCommandEntry},
        // Anchored patterns see the trimmed text.
        {"\n   summarize this", leadingEntry},
        // "." stops at a line break, so a circumfix must stand within one line.
        {"Also fasse das\nzusammen", noCommandEntry},
        {"Ich gehe heute einkaufen", noCommandEntry},
    };
    for (const IntentCase& c : cases) {
        SCOPED_TRACE(c.instruction.toStdString());
        InMemoryLogStore log;
        EXPECT_EQ(CommandIntentDetector::isTransformationCommand(c.instruction, selection), c.entry != noCommandEntry);
        EXPECT_EQ(log.messages("CommandIntent"), QStringList{c.entry});
    }
}

TEST(CommandIntentDetector, EmptySelectionOrInstructionIsNoCommandAndLogsNothing)
{
    InMemoryLogStore log;
    EXPECT_FALSE(CommandIntentDetector::isTransformationCommand("fasse das zusammen", ""));
    EXPECT_FALSE(CommandIntentDetector::isTransformationCommand("fasse das zusammen", " \n\t "));
    EXPECT_FALSE(CommandIntentDetector::isTransformationCommand(" \n", selection));
    EXPECT_TRUE(log.messages("CommandIntent").isEmpty());
}

TEST(CommandIntentDetector, ThirtyWordsAreStillMatchedThirtyOneAreNot)
{
    const QString thirty = "translate" + QString(" word").repeated(29);
    const QString thirtyOne = thirty + "  \n word";
    InMemoryLogStore log;
    EXPECT_TRUE(CommandIntentDetector::isTransformationCommand(thirty, selection));
    EXPECT_FALSE(CommandIntentDetector::isTransformationCommand(thirtyOne, selection));
    EXPECT_EQ(
        log.messages("CommandIntent"),
        QStringList({leadingEntry, "Command Mode abgelehnt: Diktat mit 31 Woertern ist zu lang fuer eine Anweisung."}));
}

} // namespace
