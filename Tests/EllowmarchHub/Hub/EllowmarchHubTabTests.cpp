/*
 * Holds the hub's tabs to a fixed table: their order, raw values, symbols and titles in two
 * languages. One loop walks the table and the list of tabs side by side and sets the process-wide
 * language before it reads a title, so the override has to be cleared after the loop. Strings that
 * only resemble a raw value must give no tab.
 */
#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Hub/EllowmarchHubTab.h"
#include "EllowmarchHub/Kit/SymbolIcon.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

namespace {

struct TabCase {
    EllowmarchHubTab tab;
    const char* rawValue;
    const char* english;
    const char* german;
    const char* icon;
};

TEST(EllowmarchHubTab, SixTabsInSidebarOrderWithTheirNamesTitlesAndSymbols)
{
    // clang-format off
    const TabCase cases[] = {
        {EllowmarchHubTab::history,         "history",         "History",               "Verlauf",               "clock.arrow.circlepath"},
        {EllowmarchHubTab::dictionary,      "dictionary",      "Dictionary & Snippets", "Wörterbuch & Snippets", "character.book.closed"},
        {EllowmarchHubTab::customModes,     "customModes",     "Style Studio",          "Stil-Studio",           "wand.and.stars"},
        {EllowmarchHubTab::scratchpad,      "scratchpad",      "Scratchpad",            "Scratchpad",            "note.text"},
        {EllowmarchHubTab::fileTranscriber, "fileTranscriber", "File Transcription",    "Datei-Transkription",   "waveform.badge.plus"},
        {EllowmarchHubTab::settings,        "settings",        "Settings",              "Einstellungen",         "gearshape"},
    };
    // clang-format on
    ASSERT_EQ(EllowmarchHubTab::allCases().size(), 6);
    // The size check before this loop is an ASSERT because the index runs over the table and is
    // used on allCases() too; a shorter list would be read past its end.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TabCase& entry = cases[i];
        EXPECT_EQ(EllowmarchHubTab::allCases()[i], entry.tab) << entry.rawValue;
        EXPECT_EQ(entry.tab.id(), entry.rawValue);
        EXPECT_EQ(EllowmarchHubTab::fromRawValue(entry.rawValue), entry.tab);
        EXPECT_EQ(entry.tab.iconName(), entry.icon);
        EXPECT_TRUE(SymbolIcon::contains(entry.tab.iconName())) << entry.icon;
        PreferredLanguages::setOverride(QStringList{"en"});
        EXPECT_EQ(entry.tab.title(), QString::fromUtf8(entry.english));
        // A regional preference, Swiss German, must still reach the German titles.
        PreferredLanguages::setOverride(QStringList{"de-CH"});
        EXPECT_EQ(entry.tab.title(), QString::fromUtf8(entry.german));
    }
    PreferredLanguages::setOverride(std::nullopt);
    // The match is exact: a capital letter, an empty string, a trailing space or an underscore
    // each miss.
    for (const char* other : {"FileTranscriber", "", "history ", "custom_modes"})
        EXPECT_FALSE(EllowmarchHubTab::fromRawValue(other)) << other;
}

} // namespace
