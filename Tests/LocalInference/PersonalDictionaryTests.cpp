/*
 * Checks how PersonalDictionaryInjector loads its terms from UserDefaults, changes them and turns
 * them into prompt texts. The injector keeps the terms in memory and writes the list back on each
 * accepted change, so the tests compare both sides. A missing key and a stored empty list are
 * different cases: the first brings the default terms, the second means no terms.
 */
#include "Base/UserDefaults.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

namespace {

const QString key = SettingsKeys::personalDictionary;

TEST(PersonalDictionary, FirstStartHasTheDefaultTermsSortedByScalarsAndStoresNothing)
{
    UserDefaults defaults;
    PersonalDictionaryInjector dictionary(defaults);
    // Ordered by code point, which puts capitals before small letters: "macOS" comes after
    // "Xcode".
    const QStringList expected = {"Apple Silicon", "CoreAudio", "Ellowmarch", "Metal GPU", "Neural Engine",
                                  "Swift 6",       "SwiftUI",   "Xcode",      "macOS",     "whisper.cpp"};
    EXPECT_EQ(dictionary.allWords(), expected);
    EXPECT_FALSE(defaults.contains(key));

    // A value of the wrong type counts like a missing one.
    defaults.setString(key, "not a list");
    EXPECT_EQ(PersonalDictionaryInjector(defaults).allWords(), expected);
}

TEST(PersonalDictionary, AddTrimsAndRemoveTakesTheExactTextAndBothAlwaysStoreAndLog)
{
    InMemoryLogStore log;
    UserDefaults defaults;
    defaults.setStringList(key, {});
    PersonalDictionaryInjector dictionary(defaults);

    dictionary.add("   ");
    dictionary.add("");
    EXPECT_EQ(defaults.stringList(key), QStringList{});
    EXPECT_TRUE(log.messages("Dictionary").isEmpty());

    dictionary.add("  Kubernetes \n");
    // A duplicate once the first term is trimmed: the list keeps one entry, but the second call is
    // logged too.
    dictionary.add("Kubernetes");
    EXPECT_EQ(dictionary.allWords(), QStringList{"Kubernetes"});
    EXPECT_EQ(defaults.stringList(key), QStringList{"Kubernetes"});
    EXPECT_EQ(log.messages("Dictionary"), QStringList({QString::fromUtf8("Fachbegriff hinzugefügt: '<private>'"),
                                                       QString::fromUtf8("Fachbegriff hinzugefügt: '<private>'")}));

    // With the key gone, the stored list can only return through a new write. "Kubernetes " with
    // its space matches nothing, yet remove still saves the terms held in memory.
    defaults.remove(key);
    dictionary.remove("Kubernetes ");
    EXPECT_EQ(dictionary.allWords(), QStringList{"Kubernetes"});
    EXPECT_EQ(defaults.stringList(key), QStringList{"Kubernetes"});
    EXPECT_EQ(log.messages("Dictionary").last(), "Fachbegriff entfernt: '<private>'");
    for (const LogEntry& entry : log.entries())
        EXPECT_EQ(entry.level, LogLevel::info);

    dictionary.remove("Kubernetes");
    EXPECT_EQ(defaults.stringList(key), QStringList{});
}

TEST(PersonalDictionary, PromptTextsJoinTheSortedTerms)
{
    const InMemoryLogStore log;
    UserDefaults defaults;
    defaults.setStringList(key, {"macOS", "Xcode"});
    PersonalDictionaryInjector dictionary(defaults);
    EXPECT_EQ(dictionary.whisperPromptContext(), "Xcode, macOS");
    EXPECT_EQ(dictionary.llmPromptBias(), "Use these preferred terms and spellings exactly as written: Xcode, macOS.");

    dictionary.remove("Xcode");
    dictionary.remove("macOS");
    // A second injector on the same defaults acts as a restart: the emptied list must not bring
    // the default terms back, and the prompt drops its lead-in sentence too.
    PersonalDictionaryInjector restarted(defaults);
    EXPECT_TRUE(restarted.allWords().isEmpty());
    EXPECT_EQ(restarted.whisperPromptContext(), "");
    EXPECT_EQ(restarted.llmPromptBias(), "");
}

} // namespace
