/*
 * Checks the engine's plain rules: which status updates are stored, when download progress is
 * reported and how it is shown, how short clips are padded, and where models are kept. The rule
 * tests walk tables of inputs and expected results, so a new case is usually one more row. The
 * directory test changes environment variables of the whole process instead, so its fixture saves
 * them before the test and puts them back afterwards.
 */
#include "LocalInference/DownloadProgressThrottle.h"
#include "LocalInference/WhisperEngine.h"
#include "Support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(WhisperEngineRules, StatusRules)
{
    const InferenceStatus downloading = InferenceStatus::downloading(0.5f, "Loading model (50%)...");
    const InferenceStatus loading = InferenceStatus::loading("Initializing...");
    const InferenceStatus ready = InferenceStatus::ready("openai_whisper-base");
    const InferenceStatus error = InferenceStatus::error("Loading failed: x");
    const InferenceStatus uninitialized = InferenceStatus::uninitialized();
    // While a load runs, a downloading report must not push loading back. Once no load runs, late
    // downloading or loading reports must not replace ready, whereas ready, error and
    // uninitialized still do.
    const struct {
        InferenceStatus current;
        InferenceStatus next;
        bool loadRunning;
        bool stored;
    } cases[] = {
        {loading, downloading, true, false}, {loading, loading, true, true},
        {loading, ready, true, true},        {ready, downloading, false, false},
        {ready, loading, false, false},      {ready, downloading, true, true}, // a load of another variant
        {ready, loading, true, true},        {ready, ready, false, true},
        {ready, error, false, true},         {ready, uninitialized, false, true},
        {error, downloading, true, true},    {uninitialized, downloading, true, true},
        {downloading, loading, true, true},  {downloading, error, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhisperEngine::storesStatus(c.current, c.next, c.loadRunning), c.stored)
            << c.current.value.index() << " -> " << c.next.value.index() << " running " << c.loadRunning;
    }
}

TEST(WhisperEngineRules, ProgressThrottleAfterAReset)
{
    // One throttle serves all rows, so their order matters. 0.005 is refused at 100.1 and passes
    // at 100.6, because the report at 100.0 is by then 0.6 s old.
    DownloadProgressThrottle throttle;
    const struct {
        float fraction;
        double time;
        bool passes;
    } steps[] = {
        {0.0f, 100.0, true},                         // the first after a reset
        {0.005f, 100.1, false},                      // less than a point, too soon
        {0.005f, 100.6, true},                       // half a second later
        {0.02f, 100.6, true},                        // a whole point more
        {0.01f, 102.0, false},                       // backwards, however late
        {0.995f, 102.0, true},  {1.0f, 102.0, true}, // the end always passes
    };
    for (const auto& step : steps)
        EXPECT_EQ(throttle.shouldReport(step.fraction, step.time), step.passes) << step.fraction << " at " << step.time;
    // A start time of 0 must not be taken for a recent report.
    EXPECT_TRUE(DownloadProgressThrottle{}.shouldReport(0.5f, 0.0));
}

TEST(WhisperEngineRules, ProgressPercentAndNonFiniteFractions)
{
    // Percentages are cut, not rounded: 0.375 gives 37. 0.29 and 0.57 have no exact binary form,
    // and 0.29 * 100 comes out just below 29, so plain truncation would show 28. Infinity counts
    // as 0, while a finite 7.0 is limited to 1.
    const struct {
        double fraction;
        float shown;
        int percent;
    } cases[] = {
        {0.375, 0.375f, 37},
        {0.999, 0.999f, 99},
        {0.29, 0.29f, 29},
        {0.57, 0.57f, 57},
        {1.0, 1.0f, 100},
        {std::numeric_limits<double>::quiet_NaN(), 0.0f, 0},
        {std::numeric_limits<double>::infinity(), 0.0f, 0},
        {-0.5, 0.0f, 0},
        {7.0, 1.0f, 100},
    };
    for (const auto& c : cases) {
        const float shown = DownloadProgressThrottle::shownFraction(c.fraction);
        EXPECT_FLOAT_EQ(shown, c.shown) << c.fraction;
        EXPECT_EQ(DownloadProgressThrottle::percent(shown), c.percent) << c.fraction;
    }
}

TEST(WhisperEngineRules, ShortClipsArePaddedOnBothSides)
{
    // Clips below 48000 samples get 4800 zeros on each side: 1600 + 2 * 4800 = 11200. From 48000
    // on, the length stays as it is.
    const struct {
        std::size_t count;
        std::size_t padded;
    } cases[] = {{1600, 11200}, {47999, 57599}, {48000, 48000}, {0, 9600}};
    for (const auto& c : cases) {
        const std::vector<float> samples(c.count, 0.5f);
        const std::vector<float> padded = WhisperEngine::paddedForShortClips(samples);
        // An ASSERT, because the checks below index into the vector and a wrong size could send
        // them past its end.
        ASSERT_EQ(padded.size(), c.padded) << c.count;
        if (c.padded != c.count) {
            // The indexes touch both sides of each seam: 4799 is the last leading zero and 4800
            // the first sample.
            EXPECT_EQ(padded[4799], 0.0f);
            EXPECT_EQ(padded[padded.size() - 4800], 0.0f);
            if (c.count > 0) {
                EXPECT_EQ(padded[4800], 0.5f);
                EXPECT_EQ(padded[padded.size() - 4801], 0.5f);
            }
        }
    }
}

class ModelsDirectoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_DATA_HOME", "HOME", "XDG_RUNTIME_DIR"})
            saved_.append({name, qgetenv(name)});
    }
    void TearDown() override
    {
        // A null value stands for a variable that was not set. It has to be unset again, since
        // putting back an empty value would leave it defined.
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    QList<QPair<const char*, QByteArray>> saved_;
    QTemporaryDir folder_;
};

TEST_F(ModelsDirectoryTest, IsPrivateAndReturnedEvenWhenItCannotBeMade)
{
    qputenv("XDG_DATA_HOME", folder_.filePath("data").toUtf8());
    const QString models = WhisperEngine::modelsDirectory();
    EXPECT_EQ(models, folder_.filePath("data/Ellowmarch/Models"));
    EXPECT_TRUE(QFileInfo(models).isDir());
    EXPECT_EQ(QFileInfo(models).permissions() & (QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    QFile blocker(folder_.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_DATA_HOME", folder_.filePath("file").toUtf8());
    EXPECT_EQ(WhisperEngine::modelsDirectory(), folder_.filePath("file/Ellowmarch/Models"));

    // Without a home folder: the user's runtime folder, never the shared temporary folder.
    qunsetenv("XDG_DATA_HOME");
    // A home folder of "/" counts as having none.
    qputenv("HOME", "/");
    qputenv("XDG_RUNTIME_DIR", folder_.filePath("runtime").toUtf8());
    QDir().mkpath(folder_.filePath("runtime"));
    EXPECT_EQ(WhisperEngine::modelsDirectory(), folder_.filePath("runtime/Ellowmarch/Models"));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = WhisperEngine::modelsDirectory();
    EXPECT_NE(fallback, QDir::tempPath() + "/Ellowmarch/Models");
    EXPECT_TRUE(fallback.startsWith(QDir::tempPath() + "/Ellowmarch-")) << fallback.toStdString();
    EXPECT_EQ(WhisperEngine::modelsDirectory(), fallback);
    // The fallback lies outside folder_, so it is removed by hand. Climbing two levels relies on
    // the models folder being two levels below the "Ellowmarch-" one; if that layout changes, this
    // line must change with it.
    QDir(fallback + "/../..").removeRecursively();
}

} // namespace
