/*
 * Tests how a Whisper engine gets its model ready: download from a hub on loopback, verification,
 * loading, reuse, and recovery after failures. A test places model files on the hub, builds an
 * engine pointed at it and runs the preparation. It then compares the reported statuses, log and
 * trace lines, files on disk and the number of downloads. Overlapping calls are started as tasks
 * and judged once the scheduler is idle. The last test goes on to transcribe silent clips with a
 * model that has a real vocabulary.
 */
#include "Base/PreferredLanguages.h"
#include "EngineHarness.h"
#include "LocalInference/ModelStatusManager.h"
#include "LocalInference/SpeechModelFile.h"
#include "ModelHub/Testing/LoopbackHub.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "Support/QStringPrinting.h"
#include "Support/TestData.h"
#include "SystemIntegration/SettingsKeys.h"
#include "Tokenizers/TiktokenVocabulary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

using ModelHub::HostedRepository;
using ModelHub::LoopbackHub;

// Typed as the variant class and not as its bare enumerators, so that methods such as rawValue()
// can be called on them.
const WhisperModelVariant small = WhisperModelVariant::small;
const WhisperModelVariant base = WhisperModelVariant::base;

// A small random-weight model in the real file format, written once per test program.
const QByteArray& syntheticModel()
{
    // The static is filled by the first call and shared by later ones. The bytes must be in memory
    // before the lambda returns, because the temporary folder is deleted then; the file, declared
    // after the folder, is closed before that.
    static const QByteArray bytes = [] {
        QTemporaryDir folder;
        const QString path = folder.filePath("model.bin");
        SpeechRecognizer::SyntheticModel model;
        model.weights = TensorKernels::WeightType::Q8_0;
        // One layer on each side keeps the file small and quick to load; these tests need a
        // loadable model, not a useful one.
        model.encoderLayers = 1;
        model.decoderLayers = 1;
        model.write(path.toStdString());
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    return bytes;
}

// Paths are relative and sorted because the iterator promises no order. Hidden files are included,
// so leftovers of a download would show up. A folder that does not exist gives an empty list.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Turns statuses into short texts such as “ready openai_whisper-small”, so that a whole sequence
// can be compared at once. The download fraction is left out; progress is read from the percentage
// in the label.
QStringList kinds(const std::vector<InferenceStatus>& statuses)
{
    QStringList names;
    for (const InferenceStatus& status : statuses) {
        if (const auto* downloading = status.as<InferenceStatus::Downloading>())
            names.append("downloading " + downloading->label);
        else if (const auto* loading = status.as<InferenceStatus::Loading>())
            names.append("loading " + loading->label);
        else if (const auto* ready = status.as<InferenceStatus::Ready>())
            names.append("ready " + ready->modelName);
        else if (const auto* error = status.as<InferenceStatus::Error>())
            names.append("error " + error->message);
        else
            names.append("uninitialized");
    }
    return names;
}

// Adds a hub to the shared engine harness. The usual order is host(), engine(), then prepare().
// Every test gets a fresh fixture and with it an empty request list.
class WhisperEnginePreparation : public EngineHarness {
protected:
    // The speech-model repository on the loopback hub, holding the given variants.
    void host(const QList<WhisperModelVariant>& variants, const QByteArray& content = syntheticModel())
    {
        // Hosting again under the same repository name changes what later requests find. The retry
        // test relies on this to swap a broken model for a good one.
        HostedRepository repository{WhisperEngine::speechModelRepository, {}};
        for (const WhisperModelVariant variant : variants)
            repository.files.append({SpeechModelFile::of(variant).name, content, true});
        hub_.addRepository(repository);
    }

    // Checksums are not compared unless asked for, because the random model cannot match the
    // published ones. The endpoint is copied into the environment before the engine is built, so
    // the engine talks to this hub.
    std::shared_ptr<WhisperEngine> engine(WhisperModelVariant variant = small, bool checksPublishedChecksums = false)
    {
        WhisperEngine::Environment environment;
        environment.hubEndpoint = hub_.endpoint();
        environment.checksPublishedChecksums = checksPublishedChecksums;
        return makeEngine(variant, environment);
    }

    int modelDownloads() const
    {
        int count = 0;
        // Requests to the storage server stand for model files; those to other servers are not
        // counted. The comparison adds 1 or 0.
        for (const LoopbackHub::Request& request : hub_.requests())
            count += request.server == "storage";
        return count;
    }

    LoopbackHub hub_;
};

TEST_F(WhisperEnginePreparation, FirstPreparationDownloadsVerifiesAndLoads)
{
    host({small});
    // Slowing the transfer leaves time for progress reports between its start and its end.
    hub_.setPace(64 * 1024, 20);
    const auto first = engine();
    const auto prepared = prepare(*first);
    ASSERT_FALSE(prepared.error) << prepared.errorText().toStdString();

    const QStringList shown = kinds(statuses_);
    // Four is the least a full run reports: the start, one percentage, loading into memory, and
    // ready.
    ASSERT_GE(shown.size(), 4) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown.first(), "downloading Loading model...");
    EXPECT_EQ(shown.mid(shown.size() - 2),
              QStringList({"loading Loading model into memory...", "ready openai_whisper-small"}));
    // Starting below zero lets a first report of 0 % pass the strict comparison in the loop.
    int lastPercent = -1;
    // Skips the opening status and the last two. With six statuses, mid(1, 3) yields entries 1 to
    // 3, all of which must carry a percentage.
    for (const QString& label : shown.mid(1, shown.size() - 3)) {
        const QRegularExpressionMatch match =
            QRegularExpression(R"(^downloading Loading model \((\d+)%\)\.\.\.$)").match(label);
        ASSERT_TRUE(match.hasMatch()) << label.toStdString();
        // Strictly greater: a percentage must not be reported twice or go back.
        EXPECT_GT(match.captured(1).toInt(), lastPercent);
        lastPercent = match.captured(1).toInt();
    }
    EXPECT_GE(lastPercent, 0);
    EXPECT_LE(lastPercent, 100);
    EXPECT_TRUE(first->isModelReady());
    EXPECT_EQ(ModelStatusManager::shared().status(), InferenceStatus::ready("openai_whisper-small"));
    // Besides the model, only a marker file stays in the folder, so no partial download is left
    // behind.
    EXPECT_EQ(filesBelow(variantFolder(small)), QStringList({"download-complete", "ggml-small-q8_0.bin"}));
    EXPECT_TRUE(traces_.contains("[Ellowmarch] Lade Whisper-Modell "
                                 "'openai_whisper-small' von Hugging Face..."));
    // The log hides the model name behind a placeholder, while the trace line above spells it out.
    EXPECT_TRUE(log_.messages("WhisperEngine").contains("Starte Vorbereitung von Whisper-Modell '<private>'..."));

    // The loaded variant again: nothing loads, ready is reported once more.
    statuses_.clear();
    ASSERT_FALSE(prepare(*first, small).error);
    EXPECT_EQ(kinds(statuses_), QStringList({"ready openai_whisper-small"}));
    EXPECT_EQ(modelDownloads(), 1);

    // A new engine finds the verified model without the network.
    statuses_.clear();
    traces_.clear();
    WhisperEngine::Environment offline;
    // With this endpoint a request to the hub would fail, so success proves that the files on disk
    // were enough.
    offline.hubEndpoint = "http://127.0.0.1:9";
    const auto second = makeEngine(small, offline);
    ASSERT_FALSE(prepare(*second).error);
    EXPECT_EQ(kinds(statuses_), QStringList({"loading Loading model into memory...", "ready openai_whisper-small"}));
    EXPECT_TRUE(traces_.contains("[Ellowmarch] Lokales Whisper-Modell gefunden in: " + variantFolder(small)));
    EXPECT_EQ(modelDownloads(), 1);
}

TEST_F(WhisperEnginePreparation, OverlappingPreparationsWaitForTheOneLoad)
{
    host({small, base});
    const auto shared = engine();
    // The flags are shared and captured by value, so they live as long as the tasks that set them.
    auto firstDone = std::make_shared<bool>(false);
    auto secondDone = std::make_shared<bool>(false);
    Task<>::run([shared, firstDone]() -> Async<> {
        co_await shared->prepareModel(small);
        *firstDone = true;
    });
    // This call asks for another variant while the first is loading. It waits and then returns
    // without an error, although “base” was never fetched: the status below names “small” and no
    // folder for “base” exists.
    Task<>::run([shared, secondDone]() -> Async<> {
        co_await shared->prepareModel(base);
        *secondDone = true;
    });
    scheduler_.runUntilIdle();
    EXPECT_TRUE(*firstDone);
    EXPECT_TRUE(*secondDone);
    EXPECT_EQ(shared->status(), InferenceStatus::ready("openai_whisper-small"));
    EXPECT_EQ(modelDownloads(), 1);
    EXPECT_FALSE(QFileInfo::exists(variantFolder(base)));
    EXPECT_TRUE(log_.messages("WhisperEngine").contains("Warte auf laufenden Ladevorgang..."));

    // A failing load fails its waiters with the same error.
    const auto failing = engine(base);
    // An empty repository does not list “ggml-base.bin”, so the load fails and the error names
    // that file.
    hub_.addRepository(HostedRepository{WhisperEngine::speechModelRepository, {}});
    auto errors = std::make_shared<QStringList>();
    for (int i = 0; i < 2; ++i) {
        Task<>::run([failing, errors]() -> Async<> {
            // The error is caught inside the task and its text kept, since an exception in the
            // task would not reach the test body by itself.
            try {
                co_await failing->prepareModel();
            } catch (const std::exception& error) {
                errors->append(QString::fromUtf8(error.what()));
            }
        });
    }
    scheduler_.runUntilIdle();
    ASSERT_EQ(errors->size(), 2);
    EXPECT_EQ(errors->at(0), errors->at(1));
    EXPECT_TRUE(errors->at(0).contains("ggml-base.bin")) << errors->at(0).toStdString();
}

// The user picks another model while the first one downloads: the pick joins that load, and
// once it ends, well or not, the model the settings hold as chosen is the one prepared.
TEST_F(WhisperEnginePreparation, AChoiceThatJoinedAnotherLoadIsPreparedWhenThatLoadEnds)
{
    // The second round lists only “base”, so the launch load of “small” fails, but the later
    // choice must succeed all the same.
    for (const bool firstLoadFails : {false, true}) {
        SCOPED_TRACE(firstLoadFails ? "the joined load fails" : "the joined load succeeds");
        hub_.addRepository(HostedRepository{WhisperEngine::speechModelRepository, {}});
        host(firstLoadFails ? QList<WhisperModelVariant>{base} : QList<WhisperModelVariant>{small, base});
        // Downloads are counted per round, so requests of the round before must go.
        hub_.clearRequests();
        const auto shared = engine();
        defaults_.setString(SettingsKeys::whisperModel, small.rawValue());
        // Three outcomes are told apart: empty means the task never finished, false that it threw,
        // true that it succeeded.
        auto launch = std::make_shared<std::optional<bool>>();
        auto choice = std::make_shared<std::optional<bool>>();
        const auto run = [](std::function<Async<>()> operation, std::shared_ptr<std::optional<bool>> succeeded) {
            Task<>::run([operation, succeeded]() -> Async<> {
                try {
                    co_await operation();
                    *succeeded = true;
                } catch (...) {
                    *succeeded = false;
                }
            });
        };
        run([shared] { return shared->prepareModel(small); }, launch);
        // The setting changes before the choice is made, because the waiting call goes by the
        // stored choice when the joined load ends.
        defaults_.setString(SettingsKeys::whisperModel, base.rawValue());
        run([shared] { return shared->prepareChosenModel(base); }, choice);
        scheduler_.runUntilIdle();

        EXPECT_EQ(*launch, !firstLoadFails);
        EXPECT_EQ(*choice, true);
        EXPECT_EQ(shared->status(), InferenceStatus::ready("openai_whisper-base"));
        EXPECT_TRUE(log_.messages("WhisperEngine").contains("Warte auf laufenden Ladevorgang..."));
        // Two downloads when “small” loads first and “base” follows; one when “small” is not
        // listed and “base” alone is fetched.
        EXPECT_EQ(modelDownloads(), firstLoadFails ? 1 : 2);
        // A verified “base” left on disk would be found in the next round and spoil its download
        // count.
        QDir(models_.path()).removeRecursively();
    }
}

TEST_F(WhisperEnginePreparation, AFailedLoadIsReportedAndTheNextPreparationRetries)
{
    // Listed correctly, so it downloads and verifies, but it is no model.
    host({small}, QByteArray(4096, 'x'));
    // The same engine is kept to the end, so the steps below test recovery within one object and
    // not a fresh start.
    const auto shared = engine();
    const auto failed = prepare(*shared);
    ASSERT_TRUE(failed.error);
    EXPECT_FALSE(shared->isModelReady());
    const QString reason = "The speech model file “ggml-small-q8_0.bin” is damaged.";
    // The status puts a translated prefix before the reason and the log a German one; the reason
    // itself is the same in both.
    EXPECT_EQ(shared->status(), InferenceStatus::error("Loading failed: " + reason));
    EXPECT_EQ(kinds(statuses_).last(), "error Loading failed: " + reason);
    EXPECT_TRUE(log_.messages("WhisperEngine").contains("Whisper-Modell konnte nicht geladen werden: " + reason));
    EXPECT_EQ(modelDownloads(), 1);

    // The retry finds the damaged model, sets it aside and fetches the good one once.
    host({small});
    const auto retried = prepare(*shared);
    ASSERT_FALSE(retried.error) << retried.errorText().toStdString();
    EXPECT_TRUE(shared->isModelReady());
    // The count runs over the whole test: one download of the damaged file and one of the good
    // one.
    EXPECT_EQ(modelDownloads(), 2);
    // The damaged file is moved to a folder beside the variant's own, which leaves the proper
    // place free for the new download.
    EXPECT_TRUE(QFileInfo::exists(variantFolder(small) + ".unusable/ggml-small-q8_0.bin"));

    // A failed switch drops the loaded model, and the next preparation retries the target.
    statuses_.clear();
    // Only “small” is hosted, so switching to “base” fails.
    ASSERT_TRUE(prepare(*shared, base).error);
    EXPECT_FALSE(shared->isModelReady());
    // Transcribing without a ready model starts a preparation first. Its error names the “base”
    // file, so it retries the variant last asked for and does not go back to “small”.
    const auto transcription = transcribe(*shared, std::vector<float>(16000, 0.0f));
    ASSERT_TRUE(transcription.error);
    EXPECT_TRUE(transcription.errorText().contains("ggml-base.bin"));
    EXPECT_TRUE(traces_.contains("[Ellowmarch] Modell noch nicht bereit oder "
                                 "lädt. Rufe prepareModel() auf..."));
    // One start from the failed switch and one from the transcription, counted since the list was
    // cleared.
    EXPECT_EQ(kinds(statuses_).count("downloading Loading model..."), 2);
}

// Nothing listens on the discard port of loopback: the hub cannot be reached.
TEST_F(WhisperEnginePreparation, AnUnreachableHubIsReportedInTheUsersLanguageAndLoggedReadably)
{
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    WhisperEngine::Environment environment;
    environment.hubEndpoint = "http://127.0.0.1:9";
    const auto shared = makeEngine(small, environment);
    ASSERT_TRUE(prepare(*shared).error);
    // The pointer taken next refers into this status, so the status is kept in a named variable.
    const InferenceStatus status = shared->status();
    const auto* error = status.as<InferenceStatus::Error>();
    ASSERT_TRUE(error);
    // Only the start is compared; the detail inside the brackets is left open.
    EXPECT_TRUE(error->message.startsWith("Ladefehler: Der Modell-Hub ist nicht erreichbar ("))
        << error->message.toStdString();
    // Cutting off the translated prefix leaves the reason, which must appear word for word in the
    // log.
    const QString reason = error->message.mid(QString("Ladefehler: ").size());
    EXPECT_TRUE(log_.messages("WhisperEngine").contains("Whisper-Modell konnte nicht geladen werden: " + reason));
}

TEST_F(WhisperEnginePreparation, PublishedChecksumsAreChecked)
{
    host({base});
    const auto shared = engine(base, true);
    // The hosted bytes are random weights under a published file name, so with checking turned on
    // they are refused.
    const auto outcome = prepare(*shared);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(shared->status(), InferenceStatus::error("Loading failed: The file “ggml-base.bin” from the model hub "
                                                       "is damaged or not the one expected."));
    // The refusal comes before any request for the file itself, so nothing is transferred and
    // nothing is written to the model folder.
    EXPECT_EQ(modelDownloads(), 0);
    EXPECT_TRUE(filesBelow(variantFolder(base)).isEmpty());
}

} // namespace

namespace {

TEST_F(WhisperEnginePreparation, TheLoadedModelTranscribesShortAndLongClips)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/multilingual.tiktoken");
    QTemporaryDir folder;
    // The shared synthetic model is not used here, since this one needs the real vocabulary to
    // turn tokens into text.
    SpeechRecognizer::SyntheticModel model;
    model.encoderLayers = 1;
    model.decoderLayers = 1;
    model.vocabulary = Tokenizers::TiktokenVocabulary::read(TestData::path("whisper/multilingual.tiktoken"));
    model.write(folder.filePath("model.bin").toStdString());
    QFile file(folder.filePath("model.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    host({small}, file.readAll());
    // More prompt tokens than the decoder's context holds; the recogniser keeps the newest.
    for (int i = 0; i < 300; ++i)
        dictionary_.add(QStringLiteral("Fachbegriff%1").arg(i));

    const auto shared = engine();
    ASSERT_FALSE(prepare(*shared).error);
    // Whisper works on 16,000 samples a second, so this is one second of silence.
    const auto shortClip = transcribe(*shared, std::vector<float>(16000, 0.0f));
    ASSERT_FALSE(shortClip.error) << shortClip.errorText().toStdString();
    EXPECT_EQ(traces_.filter("Auto language: detected").size(), 1);

    // The mode is changed on the loaded engine without preparing it again.
    shared->setMode(TranscriptionMode::translate);
    // Ten seconds of silence, 160,000 samples. The result is labelled “en” because translation
    // produces English.
    const auto longClip = transcribe(*shared, std::vector<float>(10 * 16000, 0.0f));
    ASSERT_FALSE(longClip.error) << longClip.errorText().toStdString();
    EXPECT_EQ(longClip.value->languageCode, QString("en"));
    // The count is still the one from the first clip: the translated clip adds no detection line.
    EXPECT_EQ(traces_.filter("Auto language: detected").size(), 1);
}

} // namespace
