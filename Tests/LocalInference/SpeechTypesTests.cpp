/*
 * Checks the small value types of speech input: language codes read from raw values or locale
 * identifiers, their names under a changing interface language, the language lists, and the raw
 * values and texts of model variants, modes, errors and status. The tests that compare names set
 * the interface language through the fixture, which clears it again afterwards. Names are read
 * from one object under several settings, so they have to follow the setting at the time of the
 * call. One test also swaps ICU's default locale and restores it at its end.
 */
#include "Base/PreferredLanguages.h"
#include "LocalInference/InferenceStatus.h"
#include "LocalInference/TranscriptionLanguage.h"
#include "LocalInference/TranscriptionMode.h"
#include "LocalInference/WhisperEngineError.h"
#include "LocalInference/WhisperModelVariant.h"
#include "Support/QStringPrinting.h"

#include <QCollator>
#include <QLocale>
#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

class SpeechTypesTest : public testing::Test {
protected:
    // The override is set through a static function and so outlives the fixture object. Clearing
    // it here keeps one test's language from reaching the next.
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }
    static void useInterface(const char* language) { PreferredLanguages::setOverride(QStringList{language}); }
};

std::optional<QString> rawValueOf(const std::optional<TranscriptionLanguage>& language)
{
    // The first branch spells out the optional because QString and std::nullopt have no common
    // type for the conditional operator.
    return language ? std::optional<QString>(language->rawValue()) : std::nullopt;
}

TEST_F(SpeechTypesTest, ReadingCodesAndLocaleIdentifiers)
{
    // Raw values match in any case but must be a bare listed code: “DE” gives “de”, while “de-DE”
    // is refused. Javanese is listed as “jw”, so the usual “jv” finds nothing here.
    const std::vector<std::pair<QString, std::optional<QString>>> rawValues = {
        {"DE", "de"},         {"Auto", "auto"},     {"yue", "yue"},     {"jw", "jw"},
        {"jv", std::nullopt}, {"xx", std::nullopt}, {"", std::nullopt}, {"de-DE", std::nullopt},
    };
    for (const auto& [raw, expected] : rawValues)
        EXPECT_EQ(rawValueOf(TranscriptionLanguage::fromRawValue(raw)), expected) << raw.toStdString();

    // Locale identifiers are looser: the region is dropped after a hyphen or an underscore, and
    // codes listed under another name are mapped, such as “iw” to “he” and “fil” to “tl”. “nn”
    // becomes “no” here, although as a raw value it names a language of its own.
    const std::vector<std::pair<QString, std::optional<QString>>> identifiers = {
        {"de-CH", "de"},  {"de_DE", "de"},         {"EN-us", "en"},    {"nb-NO", "no"},
        {"nn", "no"},     {"iw-IL", "he"},         {"jv-ID", "jw"},    {"fil-PH", "tl"},
        {"auto", "auto"}, {"xx-YY", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [identifier, expected] : identifiers)
        EXPECT_EQ(rawValueOf(TranscriptionLanguage::fromLocaleIdentifier(identifier)), expected)
            << identifier.toStdString();

    // Both German locales collapse into one entry, the unknown “xx-YY” is dropped, and the order
    // of first appearance stays.
    EXPECT_EQ(TranscriptionLanguage::suggested({"de-DE", "de-AT", "en-GB", "xx-YY"}),
              (QList<TranscriptionLanguage>{TranscriptionLanguage::german(), TranscriptionLanguage::english()}));
    EXPECT_TRUE(TranscriptionLanguage::suggested({}).isEmpty());
}

TEST_F(SpeechTypesTest, NamesFollowTheInterfaceLanguage)
{
    const TranscriptionLanguage german = TranscriptionLanguage::german();
    useInterface("en-US");
    EXPECT_EQ(german.displayName(), "German");
    EXPECT_EQ(german.nativeName(), "Deutsch");
    // The menu title puts the language's own name in brackets behind the translated one.
    EXPECT_EQ(german.menuTitle(), "German (Deutsch)");
    EXPECT_EQ(german.englishName(), "German");
    EXPECT_EQ(TranscriptionLanguage::fromRawValue("fr")->menuTitle(), QString::fromUtf8("French (français)"));

    useInterface("de-DE");
    EXPECT_EQ(german.displayName(), "Deutsch");
    // Translated and own name are both “Deutsch” now, so the title shows it once.
    EXPECT_EQ(german.menuTitle(), "Deutsch");
    EXPECT_EQ(german.englishName(), "German");
    EXPECT_EQ(TranscriptionLanguage::fromRawValue("fr")->menuTitle(), QString::fromUtf8("Französisch (français)"));
    // «lingála» differs from «Lingala» only in case and accent, so it is not repeated.
    EXPECT_EQ(TranscriptionLanguage::fromRawValue("ln")->nativeName(), QString::fromUtf8("lingála"));
    EXPECT_EQ(TranscriptionLanguage::fromRawValue("ln")->menuTitle(), "Lingala");
    EXPECT_EQ(TranscriptionLanguage::fromRawValue("nn")->menuTitle(), "Norwegisch (Nynorsk) (norsk nynorsk)");
}

// ICU answers a locale without data of its own from the default locale; that answer is
// not the language's own name.
TEST_F(SpeechTypesTest, JavaneseIsNamedThroughJvAndHasNoSelfName)
{
    // ICU's default locale belongs to the whole process, so the old one is kept for the end of the
    // test.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // With German as the default, a borrowed answer for Javanese would be a German word and would
    // show up as a native name below.
    icu::Locale::setDefault(icu::Locale("de"), status);

    useInterface("en-US");
    const TranscriptionLanguage javanese = *TranscriptionLanguage::fromRawValue("jw");
    EXPECT_EQ(javanese.displayName(), "Javanese");
    EXPECT_EQ(javanese.nativeName(), std::nullopt);
    EXPECT_EQ(javanese.menuTitle(), "Javanese");
    EXPECT_EQ(TranscriptionLanguage::fromRawValue("ba")->nativeName(), std::nullopt);
    // Cantonese has data of its own and keeps its name, which shows that borrowed answers are told
    // apart from real ones.
    EXPECT_EQ(TranscriptionLanguage::fromRawValue("yue")->nativeName(), QString::fromUtf8("粵語"));

    // The checks above are EXPECT, which carries on after a mismatch, so a wrong name does not
    // skip this restore.
    icu::Locale::setDefault(previous, status);
}

TEST_F(SpeechTypesTest, AutoAndTheLanguageLists)
{
    const TranscriptionLanguage automatic = TranscriptionLanguage::automatic();
    useInterface("de-DE");
    EXPECT_EQ(automatic.displayName(), "Automatisch erkennen");
    useInterface("en-US");
    EXPECT_EQ(automatic.displayName(), "Auto-Detect");
    EXPECT_EQ(automatic.menuTitle(), "Auto-Detect");
    // Automatic detection is no language: it has neither an own name nor a code, and its English
    // name is the raw value.
    EXPECT_EQ(automatic.nativeName(), std::nullopt);
    EXPECT_EQ(automatic.languageCode(), std::nullopt);
    EXPECT_EQ(automatic.englishName(), "auto");
    EXPECT_EQ(TranscriptionLanguage::english().languageCode(), "en");

    EXPECT_EQ(TranscriptionLanguage::supportedCodes().size(), 100);
    const QList<TranscriptionLanguage> languages = TranscriptionLanguage::allLanguages();
    ASSERT_EQ(languages.size(), 100);
    EXPECT_FALSE(languages.contains(automatic));
    // The order is checked with a collator for the system locale, not for the interface language
    // set above. Numeric mode and case folding can change the order too, so the list has to be
    // sorted by the same rules.
    QCollator collator(QLocale::system());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 1; i < languages.size(); ++i)
        EXPECT_LE(collator.compare(languages[i - 1].displayName(), languages[i].displayName()), 0);
    // A name lookup that finds nothing may hand back the code itself, so a name equal to the code
    // counts as missing.
    for (const TranscriptionLanguage& language : languages)
        EXPECT_NE(language.displayName(), language.rawValue());

    const QList<TranscriptionLanguage> cases = TranscriptionLanguage::allCases();
    // The 100 languages plus automatic detection, which comes first.
    ASSERT_EQ(cases.size(), 101);
    EXPECT_EQ(cases.front(), automatic);
}

TEST_F(SpeechTypesTest, VariantsModesAndErrors)
{
    EXPECT_EQ(WhisperModelVariant::fromRawValue("openai_whisper-large-v3_turbo"), WhisperModelVariant::largeV3Turbo);
    EXPECT_EQ(WhisperModelVariant::fromRawValue("openai_whisper-small"), WhisperModelVariant::small);
    EXPECT_EQ(WhisperModelVariant::fromRawValue("openai_whisper-base"), WhisperModelVariant::base);
    // Unlike language codes, variant and mode identifiers are matched with their exact case.
    EXPECT_EQ(WhisperModelVariant::fromRawValue("openai_whisper-Small"), std::nullopt);
    EXPECT_EQ(WhisperModelVariant::allCases(),
              (QList<WhisperModelVariant>{WhisperModelVariant::largeV3Turbo, WhisperModelVariant::small,
                                          WhisperModelVariant::base}));
    EXPECT_EQ(TranscriptionMode::fromRawValue("translate"), TranscriptionMode::translate);
    EXPECT_EQ(TranscriptionMode::fromRawValue("Translate"), std::nullopt);
    EXPECT_EQ(TranscriptionMode(TranscriptionMode::transcribe).rawValue(), "transcribe");

    const WhisperEngineError error = WhisperEngineError::modelNotReady;
    useInterface("en-US");
    EXPECT_EQ(WhisperModelVariant(WhisperModelVariant::small).displayName(), "Small (Well balanced, ~264MB)");
    EXPECT_EQ(error.errorDescription(), "The speech model is still loading. Please wait a moment.");
    useInterface("de-DE");
    EXPECT_EQ(WhisperModelVariant(WhisperModelVariant::largeV3Turbo).displayName(),
              QString::fromUtf8("Large-v3-Turbo (Höchste Genauigkeit, ~874MB)"));
    EXPECT_EQ(WhisperModelVariant(WhisperModelVariant::base).displayName(), "Base (Ultraschnell, ~148MB)");
    EXPECT_EQ(error.errorDescription(), "Das Sprachmodell wird noch geladen. Bitte einen kurzen Moment warten.");
}

TEST_F(SpeechTypesTest, StatusEqualityComparesCaseAndPayload)
{
    // 0.5 and 0.25 are exact in binary, so comparing the fractions needs no tolerance.
    EXPECT_EQ(InferenceStatus::downloading(0.5f, "a"), InferenceStatus::downloading(0.5f, "a"));
    EXPECT_NE(InferenceStatus::downloading(0.5f, "a"), InferenceStatus::downloading(0.25f, "a"));
    EXPECT_NE(InferenceStatus::downloading(0.5f, "a"), InferenceStatus::downloading(0.5f, "b"));
    // The same text in two different states must still compare unequal.
    EXPECT_NE(InferenceStatus::loading("x"), InferenceStatus::error("x"));
    EXPECT_EQ(InferenceStatus::uninitialized(), InferenceStatus());
}

} // namespace
