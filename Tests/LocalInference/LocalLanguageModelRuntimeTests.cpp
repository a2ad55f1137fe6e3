/*
 * Runs LLMPostProcessor on a LocalLanguageModelRuntime that downloads from a hub inside the test
 * process. SetUp writes a small random model to disk, hosts its files together with the tokenizer
 * from the test data, and keeps the commit that names the snapshot folder. The tests start
 * coroutines and drain the virtual scheduler before looking at results, so nothing waits on real
 * time. The first test fills the cache and then loads from it again through a second processor;
 * the other checks that a malformed repository id is refused.
 */
#include "Support/TestData.h"

#include "Base/PreferredLanguages.h"
#include "Base/Task.h"
#include "Base/UserDefaults.h"
#include "LanguageModel/Testing/SyntheticModel.h"
#include "LocalInference/LLMPostProcessor.h"
#include "LocalInference/LocalLanguageModelRuntime.h"
#include "LocalInference/ModelDownloadAdapter.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "ModelHub/HubClient.h"
#include "ModelHub/HubError.h"
#include "ModelHub/Testing/LoopbackHub.h"
#include "Platform/Testing/FakeComputeRuntime.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString qwenFolder = QStringLiteral("qwen3");

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The model repository on a loopback hub: a small random model with the real vocabulary,
// the real tokenizer, and a file the runtime does not ask for.
class LocalRuntime : public testing::Test {
protected:
    void SetUp() override
    {
        ELLOWMARCH_REQUIRE_TESTDATA(qwenFolder);
        scheduler_.makeMain();
        PreferredLanguages::setOverride(QStringList{"en-US"});
        defaults_.setStringList(SettingsKeys::personalDictionary, {});

        // Deleted when SetUp returns; that is fine because contentOf has read the files into the
        // repository's byte arrays by then.
        QTemporaryDir modelFolder;
        const LanguageModel::SyntheticModel model = LanguageModel::SyntheticModel::withQwen3Vocabulary();
        model.write(modelFolder.path().toStdString());
        ModelHub::HostedRepository repository{LLMPostProcessor::modelId, {}};
        for (const char* name : {"config.json", "model.safetensors"})
            repository.files.append({name, contentOf(modelFolder.filePath(name)), true});
        for (const char* name : {"tokenizer.json", "tokenizer_config.json"})
            repository.files.append({name, contentOf(TestData::path(qwenFolder + "/" + name)), false});
        // Hosted so that the file list checked after the download can show that it was left out.
        repository.files.append({"README.md", "A model card.", false});
        commit_ = hub_.addRepository(repository);
    }
    // The override is static and outlives the fixture, so without this reset later tests would
    // inherit en-US.
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }

    // Starts the coroutine and runs the scheduler until nothing is left to do. The shared pointer
    // keeps the result alive for both sides; the processor is captured by reference and must
    // outlive the run. A coroutine that hadn't finished by then would show up as an empty string.
    QString transform(LLMPostProcessor& processor, const QString& selection, const QString& instruction)
    {
        auto result = std::make_shared<QString>();
        Task<>::run([&processor, selection, instruction, result]() -> Async<> {
            *result = co_await processor.transformCommand(selection, instruction);
        });
        scheduler_.runUntilIdle();
        return *result;
    }

    // Follows the cache layout of the Hugging Face hub, where the slash of the id becomes two
    // dashes. The id is spelled out here, so a change to LLMPostProcessor::modelId has to be
    // repeated. Valid once SetUp has set commit_.
    QString snapshot() const { return cache_.path() + "/models--mlx-community--Qwen3-1.7B-4bit/snapshots/" + commit_; }

    VirtualScheduler scheduler_;
    InMemoryLogStore log_;
    UserDefaults defaults_;
    PersonalDictionaryInjector dictionary_{defaults_};
    FakeComputeRuntime kernels_;
    ModelHub::LoopbackHub hub_;
    QTemporaryDir cache_;
    QString commit_;
};

} // namespace

TEST_F(LocalRuntime, DownloadsTheModelOnceAndAnswersWithIt)
{
    LLMPostProcessor processor(dictionary_,
                               std::make_shared<LocalLanguageModelRuntime>(hub_.endpoint(), cache_.path(), 2));
    // Nothing called loadLLM before this, so the command itself has to bring about the download
    // and the load.
    const QString answer = transform(processor, "some text", "make it formal");
    EXPECT_TRUE(log_.messages("LLMPostProcessor").contains("Qwen-Modell bereit auf Metal GPU!"));
    EXPECT_TRUE(processor.isReady());
    EXPECT_TRUE(log_.messages("LLMPostProcessor").contains("Command Mode erfolgreich ausgeführt."))
        << "a random model answers with random text";
    EXPECT_NE(answer, "some text");

    QStringList files = QDir(snapshot()).entryList(QDir::Files);
    // Sorted to make the comparison independent of directory order; the exact list also proves
    // that no extra file was fetched.
    files.sort();
    EXPECT_EQ(files, (QStringList{"config.json", "model.safetensors", "tokenizer.json", "tokenizer_config.json"}));

    // Another process finds the complete snapshot in the cache and needs no hub.
    hub_.clearRequests();
    // This endpoint is not the test hub's, so becoming ready depends on what the first processor
    // left in cache_.
    LLMPostProcessor offline(dictionary_,
                             std::make_shared<LocalLanguageModelRuntime>("http://127.0.0.1:9", cache_.path(), 2));
    Task<>::run([&offline]() -> Async<> { co_await offline.loadLLM(); });
    scheduler_.runUntilIdle();
    EXPECT_TRUE(offline.isReady());
    EXPECT_TRUE(hub_.requests().isEmpty());
}

TEST_F(LocalRuntime, TheDownloaderRefusesWhatIsNoRepositoryId)
{
    // The id would become part of a cache path, so the refusal has to come before any request or
    // file. The empty request list at the end confirms that the hub was never asked.
    const ModelDownloadAdapter downloader(std::make_shared<const ModelHub::HubClient>(hub_.endpoint(), cache_.path()));
    try {
        downloader.download("../../etc", std::nullopt, {"*.json"}, {});
        ADD_FAILURE() << "accepted";
    } catch (const ModelHub::HubError& error) {
        EXPECT_EQ(error.kind(), ModelHub::HubError::Kind::invalidRepositoryId);
        EXPECT_TRUE(error.message().contains("../../etc"));
    }
    EXPECT_TRUE(hub_.requests().isEmpty());
}
