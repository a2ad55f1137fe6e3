/*
 * Checks when a detected speech language is accepted, replaced by one of the user's own, or
 * remembered. The user's languages are those given to the resolver plus the remembered ones in
 * UserDefaults, so a call to remember changes what a later resolve answers. Each test builds its
 * own settings and resolver.
 */
#include "Base/UserDefaults.h"
#include "LocalInference/AutoLanguageResolver.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const QString recentKey = SettingsKeys::recentDetectedLanguages;

// Turns a plain probability into the natural logarithm the resolver takes: 0.8 becomes about
// -0.223 and 0.79 about -0.236, the two sides of the limit tested below.
std::optional<float> logOf(double probability)
{
    return static_cast<float>(std::log(probability));
}

struct ResolveCase {
    std::optional<QString> detected;
    std::optional<float> logProbability;
    std::optional<QString> expected;
};

TEST(AutoLanguageResolver, ForeignLanguagesNeedConfidenceTheUsersOwnDoNot)
{
    UserDefaults defaults;
    const AutoLanguageResolver resolver(defaults, {"de-DE", "en-US"});
    ASSERT_EQ(resolver.userLanguages(), (QStringList{"de", "en"}));

    // A foreign language stands at 0.8, while 0.79 or no probability gives de, the first user
    // language. en needs no confidence because it is the user's own, and xx is refused even at
    // 0.99.
    const std::vector<ResolveCase> cases = {
        {"fr", logOf(0.95), "fr"},          {"fr", logOf(0.8), "fr"},   {"fr", logOf(0.79), "de"},
        {"fr", logOf(0.5), "de"},           {"fr", std::nullopt, "de"}, {"en", logOf(0.01), "en"},
        {"en", std::nullopt, "en"},         {"EN", std::nullopt, "en"}, {"xx", logOf(0.99), "de"},
        {std::nullopt, std::nullopt, "de"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.detected.value_or("none").toStdString());
        EXPECT_EQ(resolver.resolve(c.detected, c.logProbability), c.expected);
    }
}

TEST(AutoLanguageResolver, WithoutUserLanguagesAnySupportedDetectionStands)
{
    UserDefaults defaults;
    // xx-YY yields no usable user language, so there is nothing to fall back to and an unsupported
    // detection resolves to no language.
    const AutoLanguageResolver resolver(defaults, {"xx-YY"});
    EXPECT_EQ(resolver.resolve("fr", logOf(0.1)), "fr");
    EXPECT_EQ(resolver.resolve("fr", std::nullopt), "fr");
    EXPECT_EQ(resolver.resolve("xx", logOf(0.99)), std::nullopt);
    EXPECT_EQ(resolver.resolve(std::nullopt, std::nullopt), std::nullopt);
}

TEST(AutoLanguageResolver, RemembersOnlyConfidentLongEnoughDetections)
{
    UserDefaults defaults;
    const AutoLanguageResolver resolver(defaults, {"de-DE", "en-US"});
    // Each of these calls misses one condition: length, probability or a supported language. The
    // key must not even be created.
    resolver.remember("fr", logOf(0.95), 2.4);
    resolver.remember("fr", logOf(0.85), 3.0);
    resolver.remember("fr", logOf(0.89), 3.0);
    resolver.remember("fr", std::nullopt, 3.0);
    resolver.remember("xx", logOf(0.99), 3.0);
    resolver.remember(std::nullopt, logOf(0.99), 3.0);
    EXPECT_FALSE(defaults.contains(recentKey));

    // Both values sit exactly on their limits and count as enough. Once remembered, fr is treated
    // as the user's own, so 0.1 suffices below.
    resolver.remember("FR", logOf(0.9), 2.5);
    EXPECT_EQ(defaults.stringList(recentKey), QStringList{"fr"});
    EXPECT_EQ(resolver.userLanguages(), (QStringList{"de", "en", "fr"}));
    EXPECT_EQ(resolver.resolve("fr", logOf(0.1)), "fr");
}

TEST(AutoLanguageResolver, RecentListIsNewestFirstWithoutRepeatsAndAtMostFive)
{
    UserDefaults defaults;
    const AutoLanguageResolver resolver(defaults, {"de-DE"});
    defaults.setStringList(recentKey, {"fr", "es", "it", "nl", "pl"});
    resolver.remember("de", logOf(0.95), 3.0);
    // The sixth entry pushes out pl, the oldest; es, already listed, moves to the front instead of
    // appearing twice.
    EXPECT_EQ(defaults.stringList(recentKey), (QStringList{"de", "fr", "es", "it", "nl"}));
    resolver.remember("es", logOf(0.95), 3.0);
    EXPECT_EQ(defaults.stringList(recentKey), (QStringList{"es", "de", "fr", "it", "nl"}));
    EXPECT_EQ(resolver.userLanguages(), (QStringList{"de", "es", "fr", "it", "nl"}));

    defaults.setStringList(recentKey, {"auto", "sv", "xx", "FI"});
    // Reading skips entries that are not supported lower-case codes but leaves the stored list
    // alone; the next remember writes the filtered list back.
    EXPECT_EQ(resolver.recentLanguages(), QStringList{"sv"});
    EXPECT_EQ(defaults.stringList(recentKey), (QStringList{"auto", "sv", "xx", "FI"}));
    resolver.remember("pl", logOf(0.95), 3.0);
    EXPECT_EQ(defaults.stringList(recentKey), (QStringList{"pl", "sv"}));
}

} // namespace
