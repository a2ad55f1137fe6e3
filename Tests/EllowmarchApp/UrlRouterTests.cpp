/*
 * Runs a table of URLs through UrlRouter::route and compares the resulting command, or its
 * absence, with the expected one. The table keeps two outcomes apart: a URL of the app's own
 * scheme with an unknown or missing host or tab falls back to the hub's history tab, while one
 * that is foreign, malformed or too long gives no command at all. A second test pins the length
 * limit from below.
 */
#include "EllowmarchApp/Routing/UrlRouter.h"

#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

namespace {

using Action = UrlCommand::Action;

struct RouteCase {
    QString url;
    // No value means that the URL is ignored, which differs from the fallback to the history tab.
    std::optional<UrlCommand> expected;
};

UrlCommand hub(const char* tab)
{
    return {Action::showHub, QString::fromLatin1(tab)};
}

TEST(UrlRouter, ComparesTheHostInAnyCaseAndTheTabExactly)
{
    // The prefix has 20 characters, so the URL is that much over the limit; without the padding it
    // would be a valid toggle.
    const QString tooLong = QStringLiteral("ellowmarch://toggle?") + QString(UrlRouter::maximumLength, u'a');
    const RouteCase cases[] = {
        {"ellowmarch://toggle", UrlCommand{Action::toggleDictation, {}}},
        {"ellowmarch://TOGGLE?anything=1#fragment", UrlCommand{Action::toggleDictation, {}}},
        {"ellowmarch://toggle/extra/path", UrlCommand{Action::toggleDictation, {}}},
        {"ELLOWMARCH://Scratchpad", UrlCommand{Action::toggleScratchpad, {}}},
        {"ellowmarch://onboarding", UrlCommand{Action::showOnboarding, {}}},
        {"ellowmarch://HUB?tab=settings", hub("settings")},
        {"ellowmarch://hub/extra?tab=fileTranscriber", hub("fileTranscriber")},
        {"ellowmarch://hub?tab=customModes", hub("customModes")},
        {"ellowmarch://hub?tab=Settings", hub("history")},
        {"ellowmarch://hub?TAB=settings", hub("history")},
        {"ellowmarch://hub?tab=", hub("history")},
        {"ellowmarch://hub", hub("history")},
        {"ellowmarch://hub?tab=unknown", hub("history")},
        {"ellowmarch://hub?tab=dictionary&tab=settings", hub("dictionary")},
        {"ellowmarch://hub?tab&tab=settings", hub("history")},
        {"ellowmarch://hub?other=1&tab=scratchpad", hub("scratchpad")},
        // Query items are compared after percent-decoding, as the platform's URL parser does.
        {"ellowmarch://hub?tab=%73ettings", hub("settings")},
        {"ellowmarch://hub?t%61b=dictionary", hub("dictionary")},
        {"ellowmarch://hub?tab=settings%00", hub("history")},
        {"ellowmarch://", hub("history")},
        {"ellowmarch:toggle", hub("history")},
        {"ellowmarch://elsewhere", hub("history")},
        {"ellowmarch://toggle.example", hub("history")},
        // Ignored: other schemes, no URL, control characters, a very long URL.
        {"https://toggle", std::nullopt},
        {"/home/user/toggle", std::nullopt},
        {"", std::nullopt},
        {"ellowmarch://to ggle", std::nullopt},
        {"ellowmarch://toggle\n", std::nullopt},
        {"ellowmarch://hub?tab=settings\t", std::nullopt},
        {QStringLiteral("ellowmarch://toggle") + QChar(0x7f), std::nullopt},
        {QStringLiteral("ellowmarch://toggle") + QChar(0x85), std::nullopt},
        {tooLong, std::nullopt},
    };
    for (const RouteCase& routeCase : cases) {
        // Failures name the URL, cut to 80 characters so that the overlong one does not flood the
        // output.
        SCOPED_TRACE(routeCase.url.left(80).toStdString());
        const std::optional<UrlCommand> command = UrlRouter::route(routeCase.url);
        // Has to be an ASSERT: with a command where none is expected, the lines below would read
        // an empty optional.
        ASSERT_EQ(command.has_value(), routeCase.expected.has_value());
        if (command) {
            EXPECT_EQ(command->action, routeCase.expected->action);
            EXPECT_EQ(command->hubTab, routeCase.expected->hubTab);
        }
    }
}

TEST(UrlRouter, AUrlJustWithinTheLimitIsRead)
{
    QString url = QStringLiteral("ellowmarch://hub?tab=settings&padding=");
    // The prefix takes 38 of the allowed characters and the x's fill the rest, so the length
    // equals the limit, which is still accepted.
    url += QString(UrlRouter::maximumLength - url.size(), u'x');
    ASSERT_EQ(url.size(), UrlRouter::maximumLength);
    EXPECT_EQ(UrlRouter::route(url), hub("settings"));
}

} // namespace
