/*
 * Pins down the rules of the regex wrapper and the text helpers with small inputs and exact
 * results. The regex tests cover replacement templates, offsets, escaping and the limit on
 * backtracking; the text tests cover whitespace, case mapping and character counts.
 */
#include "Base/Regex.h"
#include "Base/Text.h"
#include "Platform/Testing/InMemoryLogStore.h"

#include <gtest/gtest.h>

namespace {

struct ReplaceCase {
    const char* pattern;
    int options;
    const char* text;
    const char* replacement;
    const char* expected;
};

TEST(Regex, ReplaceAllFollowsTheTemplateRules)
{
    // A group number takes no more digits than there are groups: with one group "$12" is group 1
    // followed by "2". A missing or unmatched group gives nothing, a lone "$" stays, "\\$" is a
    // literal dollar, and an invalid pattern leaves the text as it was. Without an option the dot
    // does not match a line break.
    const ReplaceCase cases[] = {
        {"\\s*dollar\\b", Regex::caseInsensitive, "zehn Dollar", " $", "zehn $"},
        {"(\\w+) (\\w+)", 0, "hello world", "$2 $1", "world hello"},
        {"(a)", 0, "a", "$1$", "a$"},
        {"(a)", 0, "a", "$12", "a2"},
        {"(a)", 0, "a", "\\$1", "$1"},
        {"(a)", 0, "a", "$9", ""},
        {"(x)?y", 0, "y", "[$1]", "[]"},
        {"\\bü\\w*", Regex::caseInsensitive, "Über über", "X", "X X"},
        {"(unclosed", 0, "keep (unclosed", "gone", "keep (unclosed"},
        {"a.b", 0, "a\nb", "X", "a\nb"},
        {"😀", 0, "x😀y😀", "-", "x-y-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern, c.options).replaceAll(c.text, c.replacement), QString(c.expected))
            << c.pattern << " on " << c.text;
    }
}

TEST(Regex, MatchesGiveUtf16OffsetsAndEscapingIsLiteral)
{
    const auto match = Regex("b(c)").firstMatch("😀bc");
    ASSERT_TRUE(match);
    // The emoji takes two UTF-16 units, so "b" starts at 2 and not at 1.
    EXPECT_EQ(match->start(), 2);
    EXPECT_EQ(match->captured(1), "c");
    EXPECT_EQ(Regex("x").allMatches("xax").size(), 2u);

    const QString literal = "a.b*(c)? [d] $1 \\e";
    EXPECT_TRUE(Regex(Regex::escape(literal)).matches("--" + literal + "--"));
    EXPECT_FALSE(Regex(Regex::escape("a.b")).matches("axb"));
    // The template escape keeps "$1" and the backslash from being read as template syntax.
    EXPECT_EQ(Regex("x").replaceAll("x", Regex::escapeTemplate("$1 \\ok")), "$1 \\ok");
    EXPECT_FALSE(Regex("(").isValid());
}

// A pattern that backtracks exponentially ("(a+)+b" on a run of "a") would hang the caller;
// it gives up instead, leaves the text as it was and says so in the log. A linear pattern on
// a long text stays well within the budget.
TEST(Regex, APatternThatBacktracksWithoutBoundGivesUpInsteadOfHanging)
{
    InMemoryLogStore log;
    const Regex runaway("(a+)+b");
    // The final "c" means that no match exists, which forces the pattern to try the ways of
    // splitting the run of "a".
    const QString text = QString(40, u'a') + "c";
    EXPECT_FALSE(runaway.firstMatch(text));
    EXPECT_TRUE(runaway.allMatches(text).empty());
    EXPECT_EQ(runaway.replaceAll(text, "x"), text);
    // One message for each of the three calls that gave up.
    EXPECT_EQ(log.messages("Regex").size(), 3);
    EXPECT_TRUE(runaway.matches("aab")) << "where it matches at once, the pattern still works";

    QString words;
    for (int i = 0; i < 20000; ++i)
        words += QStringLiteral("Wort%1, und noch ein Satz. ").arg(i);
    const Regex linear("(?i)\\b(und|oder)\\s+(\\w+)\\b[ \\t]*");
    // Every sentence holds a single "und" followed by a word, so there is one match per loop pass.
    EXPECT_EQ(linear.matchCount(words), 20000);
    // Still three: the long text did not use up the budget.
    EXPECT_EQ(log.messages("Regex").size(), 3);
}

TEST(Text, TrimsAndSplitsOnUnicodeWhitespaceAndLineBreaks)
{
    // No-break space, line separator and next-line character are trimmed along with the ASCII
    // ones.
    EXPECT_EQ(Text::trimmed(QString::fromUtf16(u"\u00a0\t\n hello world\u2028\u0085\r ")), "hello world");
    EXPECT_EQ(Text::trimmed(" \n "), "");
    EXPECT_EQ(Text::trimmed("😀 "), "😀");
    EXPECT_EQ(Text::splitOnWhitespace(QString::fromUtf16(u"  a\u3000b\n\nc ")), QStringList({"a", "b", "c"}));
}

TEST(Text, CaseMappingUsesTheRootLocale)
{
    EXPECT_EQ(Text::uppercased("straße"), "STRASSE");
    EXPECT_EQ(Text::lowercased("İSTANBUL ÄÖÜ"), QString::fromUtf16(u"i̇stanbul äöü"));
    EXPECT_EQ(Text::uppercased("istanbul"), "ISTANBUL");
    EXPECT_EQ(Text::capitalized("hELLO wORLD\nnEW"), "Hello World\nNew");
}

TEST(Text, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(Text::characterCount(""), 0);
    EXPECT_EQ(Text::characterCount("abc"), 3);
    // A letter and its combining accent count as one, as do an emoji with its skin tone and the
    // two regional indicators of a flag.
    EXPECT_EQ(Text::characterCount(QString::fromUtf16(u"e\u0301")), 1);
    EXPECT_EQ(Text::characterCount("👍🏽🇩🇪"), 2);
}

} // namespace
