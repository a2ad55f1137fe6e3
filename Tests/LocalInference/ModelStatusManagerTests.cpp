/*
 * Drives ModelStatusManager through its statuses with update() and compares the ready flag, the
 * progress and three texts, in English and in German. The manager carries progress from one update
 * to the next: an error keeps the last value, loading and ready set it to 1, and uninitialized
 * sets it back to 0. The order of updates within a test therefore matters, and moving one changes
 * what later checks expect. The last test counts change signals and feeds in fractions that are
 * not finite.
 */
#include "Base/PreferredLanguages.h"
#include "LocalInference/ModelStatusManager.h"
#include "Support/QStringPrinting.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Gives each test an instance of its own, so neither progress nor texts carry over from another
// test.
class FreshModelStatus : public ModelStatusManager {};

struct Shown {
    bool isReady;
    float progress;
    QString title;
    QString description;
    QString label;
};

// Non-fatal checks, so one wrong status reports all the fields that differ. The float comparison
// tolerates rounding in the last places.
void expectShown(const ModelStatusManager& manager, const Shown& shown)
{
    EXPECT_EQ(manager.isReady(), shown.isReady);
    EXPECT_FLOAT_EQ(manager.downloadProgress(), shown.progress);
    EXPECT_EQ(manager.statusTitle(), shown.title);
    EXPECT_EQ(manager.statusDescription(), shown.description);
    EXPECT_EQ(manager.shortStatusLabel(), shown.label);
}

class ModelStatusManagerTest : public testing::Test {
protected:
    // The language override is static; left in place it would decide the texts of tests that run
    // later.
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }
};

TEST_F(ModelStatusManagerTest, EnglishTextsOfEveryStatus)
{
    PreferredLanguages::setOverride(QStringList{"en-US"});
    FreshModelStatus manager;
    // The status equals uninitialized(), yet the texts speak of loading. Setting the same status
    // through update() gives "AI Model Not Initialized" instead, as the end of this test shows.
    EXPECT_EQ(manager.status(), InferenceStatus::uninitialized());
    expectShown(manager, {false, 0, "AI Model Loading", "Preparing model for the CPU...", "Initializing..."});

    manager.update(InferenceStatus::downloading(0.29f, "12 of 40 MB"));
    expectShown(manager,
                {false, 0.29f, "Downloading Model (29%)",
                 "The speech recognizer is downloading the neural speech model from the model hub: 12 of 40 MB",
                 "Download 29%"});
    // Percentages are cut, not rounded: 0.999 shows 99. The floats 0.29 and 0.57 lie slightly
    // below their decimal values, so a product held in double would be 28.99... and show 28;
    // rounding the product to float first gives the expected 29 and 57.
    manager.update(InferenceStatus::downloading(0.999f, ""));
    EXPECT_EQ(manager.shortStatusLabel(), "Download 99%");
    manager.update(InferenceStatus::downloading(0.57f, ""));
    EXPECT_EQ(manager.statusTitle(), "Downloading Model (57%)");

    // Progress stays at the 0.57 of the download before it, and the error text is shown unchanged
    // as the description.
    manager.update(InferenceStatus::error("Loading failed: disk full"));
    expectShown(manager, {false, 0.57f, "Loading Error", "Loading failed: disk full", "Error"});

    // An empty text selects the built-in sentence; the next update shows that a given text
    // replaces it.
    manager.update(InferenceStatus::loading(""));
    expectShown(manager,
                {false, 1, "Model Initialization (CPU)", "Loading model into memory...", "Initializing model..."});
    manager.update(InferenceStatus::loading("Loading model..."));
    EXPECT_EQ(manager.statusDescription(), "Loading model...");

    manager.update(InferenceStatus::ready("openai_whisper-large-v3_turbo"));
    expectShown(manager, {true, 1, "Large-v3-Turbo Ready (CPU)",
                          "AI model is fully loaded into memory, transcribing on the CPU with imperceptible latency.",
                          "Large-v3-Turbo Ready"});
    manager.update(InferenceStatus::ready("openai_whisper-small"));
    EXPECT_EQ(manager.shortStatusLabel(), "Small Ready");
    // A name without a size the manager recognises falls back to "Base", even though it contains
    // "Turbo".
    manager.update(InferenceStatus::ready("Whisper-Turbo"));
    EXPECT_EQ(manager.shortStatusLabel(), "Base Ready");

    manager.update(InferenceStatus::uninitialized());
    expectShown(manager, {false, 0, "AI Model Not Initialized", "The speech model has not been loaded into memory yet.",
                          "Not Loaded"});
}

TEST_F(ModelStatusManagerTest, GermanTextsOfEveryStatus)
{
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    FreshModelStatus manager;
    expectShown(manager, {false, 0, QString::fromUtf8("KI-Modell lädt"),
                          QString::fromUtf8("Das Modell wird für die CPU vorbereitet..."), "Initialisiere..."});

    // Only the sentence around it is translated; the text that came with the status is appended as
    // it is.
    manager.update(InferenceStatus::downloading(0.0f, "Lade Modell..."));
    expectShown(manager, {false, 0, "Modell-Download (0%)",
                          QString::fromUtf8("Die Spracherkennung lädt das neuronale Sprachmodell vom Modell-Hub "
                                            "herunter: Lade Modell..."),
                          "Download 0%"});
    manager.update(InferenceStatus::loading(""));
    expectShown(manager, {false, 1, "Modell-Initialisierung (CPU)", "Das Modell wird in den Arbeitsspeicher geladen...",
                          "Initialisiere Modell..."});
    // Progress is 1 here, left over from the loading status just before.
    manager.update(InferenceStatus::error("Ladefehler: kaputt"));
    expectShown(manager, {false, 1, "Ladefehler", "Ladefehler: kaputt", "Fehler"});
    manager.update(InferenceStatus::ready("openai_whisper-base"));
    expectShown(manager, {true, 1, "Base bereit (CPU)",
                          QString::fromUtf8("Das KI-Modell ist vollständig in den Arbeitsspeicher geladen und "
                                            "transkribiert auf der CPU mit unmerklicher Latenz."),
                          "Base bereit"});
    manager.update(InferenceStatus::uninitialized());
    expectShown(manager, {false, 0, "KI-Modell nicht initialisiert",
                          "Das Sprachmodell wurde noch nicht in den Arbeitsspeicher geladen.", "Nicht geladen"});
}

TEST_F(ModelStatusManagerTest, EveryWrittenPropertyNotifiesOnceAndAnUnusableFractionShowsAsNone)
{
    // No language is set because "Download 0%" reads the same in English and German.
    FreshModelStatus manager;
    QSignalSpy willChange(&manager, &ModelStatusManager::objectWillChange);
    QSignalSpy progress(&manager, &ModelStatusManager::downloadProgressChanged);
    manager.update(InferenceStatus::error("x"));
    // Five writes: an error touches everything but the progress, whose own signal stays silent. A
    // write counts even if the value is the same, as with the ready flag, which was false already.
    EXPECT_EQ(willChange.count(), 5);
    EXPECT_EQ(progress.count(), 0);

    manager.update(InferenceStatus::downloading(std::nanf(""), ""));
    // Downloading writes the progress too, so six more signals make 11. NaN has to become 0 before
    // the percentage is formed, since converting it to an integer is undefined in C++.
    EXPECT_EQ(willChange.count(), 11);
    EXPECT_EQ(manager.downloadProgress(), 0.0f);
    EXPECT_EQ(manager.shortStatusLabel(), "Download 0%");
    for (const float unusable : {INFINITY, -INFINITY}) {
        // Moves the progress to 0.5 first, so the 0 checked below must come from the unusable
        // value and isn't just left over. Positive infinity also gives 0, not a full bar.
        manager.update(InferenceStatus::downloading(0.5f, ""));
        manager.update(InferenceStatus::downloading(unusable, ""));
        EXPECT_EQ(manager.downloadProgress(), 0.0f);
        EXPECT_EQ(manager.shortStatusLabel(), "Download 0%");
    }
}

} // namespace
