/*
 * Drives the hub client against servers on loopback and checks both what ends up on disk and what
 * was asked over the network. The client has two ways to fetch: snapshot() fills a cache laid out
 * for sharing with other clients, and download() puts named files into a plain folder. The fixture
 * hosts one repository and gives each test its own cache and destination. A typical test sets a
 * fault on the hub, runs the client, then compares the error, the files left behind and the
 * recorded requests. Requests add up until clearRequests(), so tests that judge a second run clear
 * them first.
 */
#include "ModelHub/HubClient.h"
#include "ModelHub/HubError.h"
#include "ModelHub/Testing/HttpServer.h"
#include "ModelHub/Testing/LoopbackHub.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

using namespace ModelHub;
using namespace std::chrono_literals;

namespace {

// A xorshift generator: the same seed gives the same bytes, so checksums repeat from run to run,
// and the varied content makes a shifted or missing part show up. The state must not start at
// zero, because it would then stay there.
QByteArray bytes(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 state = 2463534242u + seed;
    for (char& c : data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = char(state);
    }
    return data;
}

// A file that is missing or cannot be read gives empty bytes. Comparing with non-empty content
// therefore fails as it should, but an empty expectation would not notice a missing file.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder, relative, sorted.
QStringList filesBelow(const QString& folder)
{
    // Hidden and system entries are included, so staging files that begin with a dot and links
    // without a target are listed too. A folder that does not exist gives an empty list, so an
    // isEmpty() check holds whether the folder is empty or was never made.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Runs the operation and returns the HubError it throws, after checking that it carries a message.
// If nothing is thrown, the test is marked as failed and the returned error is only a placeholder
// that lets the caller go on. Exceptions of other types pass through.
HubError failure(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const HubError& error) {
        EXPECT_FALSE(error.message().isEmpty());
        return error;
    }
    ADD_FAILURE() << "no HubError";
    return HubError(HubError::Kind::cancelled, {});
}

HubError::Kind failureKind(const std::function<void()>& operation)
{
    return failure(operation).kind();
}

// Files may grow to this many bytes while it lives: a disk that fills up during a download.
class FileSizeLimit {
public:
    // The limit and the signal handler belong to the whole process, so while this object lives
    // they affect everything that writes files, not the client alone.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // A write beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error the client can handle, so it has to be in place before
        // the limit drops.
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, because a process without
        // privileges could not raise it again in the destructor.
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit is lifted before the signal gets its old
    // handler back.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

class HubClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        // model.bin and copy.bin have the same bytes, so they share a checksum and should share
        // one blob. The flag after the content marks large files, which the storage server
        // delivers; the small ones come from the hub itself.
        model_ = bytes(300000, 1);
        commit_ = hub_.addRepository(HostedRepository{"org/model",
                                                      {{"model.bin", model_, true},
                                                       {"config.json", "{\"layers\": 2}", false},
                                                       {"tokenizer/vocab.json", "{}", false},
                                                       {"copy.bin", model_, true},
                                                       {"README.md", "# model", false}}});
    }

    // Makes a new client for each call, so nothing held inside a client object carries over; a
    // later call has to find earlier work on disk.
    HubClient client() const { return HubClient(hub_.endpoint(), cache_.path()); }
    QString destination() const { return folder_.filePath(QStringLiteral("models")); }
    // Leaves out the requests made to the hub itself, such as the listing, so the result shows the
    // transfers of large files.
    QList<LoopbackHub::Request> storageRequests() const
    {
        QList<LoopbackHub::Request> requests;
        for (const LoopbackHub::Request& request : hub_.requests()) {
            if (request.server == "storage")
                requests.append(request);
        }
        return requests;
    }

    LoopbackHub hub_;
    QTemporaryDir cache_;
    QTemporaryDir folder_;
    QByteArray model_;
    QString commit_;
};

} // namespace

TEST_F(HubClientTest, SnapshotFillsTheStandardCacheForOtherClientsToShare)
{
    QList<Progress> reports;
    DownloadOptions options;
    options.progress = [&](const Progress& progress) { reports.append(progress); };
    const QString snapshot = client().snapshot("org/model", "main", {"*.bin", "*.json"}, options);

    const QString repository = cache_.filePath("models--org--model");
    EXPECT_EQ(snapshot, repository + "/snapshots/" + commit_);
    // The ref file holds the bare commit id, without a newline.
    EXPECT_EQ(contentOf(repository + "/refs/main"), commit_.toLatin1());
    EXPECT_EQ(filesBelow(snapshot), QStringList({"config.json", "copy.bin", "model.bin", "tokenizer/vocab.json"}));
    EXPECT_EQ(contentOf(snapshot + "/model.bin"), model_);
    EXPECT_EQ(contentOf(snapshot + "/copy.bin"), model_);
    EXPECT_EQ(contentOf(snapshot + "/tokenizer/vocab.json"), "{}");
    // Blobs are named by SHA-256 (large files) or git blob id, and the snapshot links to
    // them relatively, so the cache can move.
    EXPECT_EQ(std::filesystem::read_symlink((snapshot + "/model.bin").toStdString()).string(),
              "../../blobs/" + HostedRepository::sha256(model_).toStdString());
    // The number of ".." steps follows the depth: model.bin lies in snapshots/<commit>, two levels
    // below the repository folder, while vocab.json is one folder deeper and needs three.
    EXPECT_EQ(std::filesystem::read_symlink((snapshot + "/tokenizer/vocab.json").toStdString()).string(),
              "../../../blobs/" + HostedRepository::gitBlobId("{}").toStdString());
    EXPECT_EQ(filesBelow(repository + "/blobs").size(), 3); // the two copies share one blob
    // The large file came once, from the storage host the hub redirected to.
    EXPECT_EQ(storageRequests().size(), 1);

    ASSERT_FALSE(reports.isEmpty());
    // The total counts shared content once: 300000 for both .bin files, 13 for config.json and 2
    // for vocab.json, 300015 in all. README.md matches no pattern.
    const qint64 total = model_.size() + 13 + 2;
    // The total is fixed from the first report on, and the completed bytes may stand still but not
    // fall.
    for (qsizetype i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].totalBytes, total);
        if (i > 0) {
            EXPECT_GE(reports[i].completedBytes, reports[i - 1].completedBytes);
        }
    }
    EXPECT_EQ(reports.last().completedBytes, total);
    EXPECT_DOUBLE_EQ(reports.last().fraction(), 1.0);
}

TEST_F(HubClientTest, CachedFilesAreNotFetchedAgainAndServeWithoutTheHub)
{
    const QString snapshot = client().snapshot("org/model", "main", {"*.bin"});
    hub_.clearRequests();
    QList<Progress> reports;
    DownloadOptions options;
    options.progress = [&](const Progress& progress) { reports.append(progress); };

    EXPECT_EQ(client().snapshot("org/model", "main", {"*.bin"}, options), snapshot);
    ASSERT_EQ(hub_.requests().size(), 1); // the listing alone
    EXPECT_TRUE(hub_.requests()[0].target.startsWith("/api/models/org/model/revision/main"));
    // Progress is reported even when nothing is transferred, so a caller's display still reaches
    // the end.
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_DOUBLE_EQ(reports.last().fraction(), 1.0);

    // A later pattern brings in the missing files only.
    client().snapshot("org/model", "main", {"*.bin", "*.md"});
    EXPECT_EQ(contentOf(snapshot + "/README.md"), "# model");
    // README.md is a small file from the hub itself, so an empty list here means that neither .bin
    // file was transferred again.
    EXPECT_TRUE(storageRequests().isEmpty());

    // Nothing listens at port 9 of loopback: the cached snapshot of the revision is used.
    const HubClient offline(QStringLiteral("http://127.0.0.1:9"), cache_.path());
    EXPECT_EQ(offline.snapshot("org/model", "main", {"*.bin"}), snapshot);
    // "main" is looked up through its ref file, while a commit id names the snapshot folder
    // directly. "v2" has neither, so the network error comes through.
    EXPECT_EQ(offline.snapshot("org/model", commit_, {"*.bin"}), snapshot);
    EXPECT_EQ(failureKind([&] { offline.snapshot("org/model", "v2", {}); }), HubError::Kind::network);

    // A hub failing with a server error is no better than none.
    hub_.setUnavailable(true);
    EXPECT_EQ(client().snapshot("org/model", "main", {"*.bin"}), snapshot);
    // Nothing of org/other is cached, so there is nothing to fall back on and the server's own
    // error is reported.
    EXPECT_EQ(failureKind([&] { client().snapshot("org/other", "main", {}); }), HubError::Kind::httpStatus);
}

// The refs files are shared with the hub's other clients: without the hub, a ref is followed
// only when it names a commit, never to another folder of the cache.
TEST_F(HubClientTest, OfflineARefThatNamesNoCommitIsNotFollowed)
{
    const QString snapshot = client().snapshot("org/model", "main", {"*.bin"});
    const HubClient offline(QStringLiteral("http://127.0.0.1:9"), cache_.path());
    // The ASSERT leaves only this lambda, not the test, but it still marks the test as failed.
    const auto writeRef = [&](const QByteArray& contents) {
        QFile ref(cache_.filePath("models--org--model/refs/main"));
        ASSERT_TRUE(ref.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ref.write(contents);
    };
    const QByteArray commit = commit_.toLatin1();
    // In turn: an empty ref, two paths that lead upwards, a commit with a path behind it, an id
    // one character short, and a valid id behind 30 spaces. The last shows that whitespace is not
    // skipped without limit.
    for (const QByteArray& contents : {QByteArray(), QByteArray(".."), QByteArray("../../models--org--model"),
                                       commit + "/..", commit.left(39), QByteArray(30, ' ') + commit}) {
        writeRef(contents);
        EXPECT_EQ(failureKind([&] { offline.snapshot("org/model", "main", {}); }), HubError::Kind::network)
            << contents.toStdString();
    }
    // A little whitespace around the id is accepted, a trailing newline included.
    writeRef(" " + commit + "\n");
    EXPECT_EQ(offline.snapshot("org/model", "main", {"*.bin"}), snapshot);
}

TEST_F(HubClientTest, DownloadsNamedFilesIntoAFolder)
{
    // The second part of each request is a checksum known ahead; {} gives none.
    const QStringList paths = client().download(
        "org/model", "main", {{"model.bin", HostedRepository::sha256(model_)}, {"tokenizer/vocab.json", {}}},
        destination());
    // The paths come back in the order of the requests.
    EXPECT_EQ(paths, QStringList({destination() + "/model.bin", destination() + "/tokenizer/vocab.json"}));
    EXPECT_EQ(filesBelow(destination()), QStringList({"model.bin", "tokenizer/vocab.json"}));
    EXPECT_EQ(contentOf(paths[0]), model_);
    // Unlike a snapshot, the folder holds the file itself and not a link into the cache.
    EXPECT_FALSE(QFileInfo(paths[0]).isSymLink());

    hub_.clearRequests();
    // The file is in place from the first call, so no second transfer is made, even though no
    // checksum is given this time.
    client().download("org/model", "main", {{"model.bin", {}}}, destination());
    EXPECT_TRUE(storageRequests().isEmpty());
}

TEST_F(HubClientTest, HubErrorsBecomeClearErrorsAndWriteNothing)
{
    // The last argument makes the repository gated; "main" is its revision.
    hub_.addRepository(HostedRepository{"org/gated", {{"model.bin", model_, true}}, {"main"}, true});
    const HubClient hub = client();
    // The first four rows name things the hub does not have or does not give out. The last three
    // have malformed names: a path leading upwards, an empty part in the repository id and a
    // revision with "..".
    const struct {
        const char* repository;
        const char* revision;
        const char* file;
        HubError::Kind kind;
    } cases[] = {
        {"org/missing", "main", "model.bin", HubError::Kind::repositoryNotFound},
        {"org/model", "v9", "model.bin", HubError::Kind::revisionNotFound},
        {"org/model", "main", "missing.bin", HubError::Kind::entryNotFound},
        {"org/gated", "main", "model.bin", HubError::Kind::gatedRepository},
        {"org/model", "main", "../model.bin", HubError::Kind::unsafeFileName},
        {"org//model", "main", "model.bin", HubError::Kind::invalidRepositoryId},
        {"org/model", "../main", "model.bin", HubError::Kind::invalidRevision},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureKind([&] {
                      hub.download(c.repository, c.revision, {{c.file, {}}}, destination());
                  }),
                  c.kind)
            << c.repository << " " << c.revision << " " << c.file;
        // All rows use the same destination, so this also ensures that the next one starts with an
        // empty folder.
        EXPECT_TRUE(filesBelow(destination()).isEmpty()) << c.repository;
    }
    EXPECT_EQ(failureKind([&] { hub.snapshot("org/gated", "main", {}); }), HubError::Kind::gatedRepository);
    EXPECT_TRUE(filesBelow(cache_.filePath("models--org--gated/blobs")).isEmpty());

    // Names are checked before anything is asked of the hub.
    hub_.clearRequests();
    // The kind is not compared here, but failureKind() still demands a HubError. What counts is
    // that the request list below stays empty.
    failureKind([&] { hub.snapshot("org/../model", "main", {}); });
    failureKind([&] { hub.snapshot("org/model", "a//b", {}); });
    EXPECT_TRUE(hub_.requests().isEmpty());

    EXPECT_EQ(failureKind([&] { HubClient("ftp://example.org", cache_.path()).listing("org/model", "main"); }),
              HubError::Kind::invalidEndpoint);
}

// Qt stops each of these answers safely; the error says what the server did, not the status
// of the answer that Qt stopped.
TEST_F(HubClientTest, RefusedRedirectsAndACompressedListingThatWouldNotFitSayWhatHappened)
{
    const struct {
        const char* name;
        std::function<void(LoopbackHub&)> fault;
        HubError::Kind kind;
        // A part of the message the user should see. It is read as UTF-8 because one of the texts
        // contains curly quotation marks.
        const char* said;
    } cases[] = {
        {"a file:// redirect", [](LoopbackHub& hub) { hub.redirectFile("model.bin", "file:///etc/passwd"); },
         HubError::Kind::redirectRefused, "“file:///etc/passwd”"},
        {"a redirect loop", [](LoopbackHub& hub) { hub.redirectFile("model.bin", {}); }, HubError::Kind::redirectLoop,
         "kept sending the request on"},
        {"a decompression bomb", [](LoopbackHub& hub) { hub.setListingUnpackedSize(16 << 20); },
         HubError::Kind::decompressionFailed, "could not be unpacked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own hub, so a fault set for one does not reach the next.
        LoopbackHub hub;
        hub.addRepository(HostedRepository{"org/model", {{"model.bin", model_, true}}});
        c.fault(hub);
        try {
            HubClient(hub.endpoint(), cache_.path()).download("org/model", "main", {{"model.bin", {}}}, destination());
            ADD_FAILURE() << "no HubError";
        } catch (const HubError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.said))) << error.what();
            EXPECT_FALSE(error.message().contains("HTTP status")) << error.what();
        }
        EXPECT_TRUE(filesBelow(destination()).isEmpty());
    }
}

TEST_F(HubClientTest, AnInterruptedTransferResumesWhereItBrokeOff)
{
    // The connection breaks once, after 100000 of 300000 bytes, and the single download() call
    // below has to recover by itself.
    hub_.breakOffOnce("model.bin", 100000);
    client().download("org/model", "main", {{"model.bin", {}}}, destination());

    EXPECT_EQ(contentOf(destination() + "/model.bin"), model_);
    // Qt may send a request again by itself when a connection closes before any of its
    // body arrived; the resumption is ours.
    const QList<LoopbackHub::Request> requests = storageRequests();
    ASSERT_GE(requests.size(), 2);
    EXPECT_TRUE(requests.first().range.isEmpty());
    // Bytes 0 to 99999 have arrived, so the first one missing is number 100000. Asking from any
    // other offset would repeat or skip data.
    EXPECT_EQ(requests.last().range, "bytes=100000-");
    EXPECT_EQ(filesBelow(destination()), QStringList({"model.bin"}));
}

TEST_F(HubClientTest, CancellationKeepsTheStagingFileForTheNextRun)
{
    // Slows the transfer, so that it is still running when the progress callback cancels it. At
    // full speed all 300000 bytes might arrive before the cancellation takes effect.
    hub_.setPace(4096, 10);
    auto cancellation = std::make_shared<Cancellation>();
    DownloadOptions options;
    options.cancellation = cancellation;
    // Cancels from inside the progress callback, so the client has to cope with a cancellation
    // that arrives while it is reporting.
    options.progress = [&](const Progress& progress) {
        if (progress.completedBytes > 20000)
            cancellation->cancel();
    };
    EXPECT_EQ(failureKind([&] { client().snapshot("org/model", "main", {"model.bin"}, options); }),
              HubError::Kind::cancelled);
    const QString blobs = cache_.filePath("models--org--model/blobs");
    const QStringList left = filesBelow(blobs);
    // The staging file carries the checksum of the content it is to become, which lets a later run
    // find the part that belongs to it.
    ASSERT_EQ(left, QStringList({HostedRepository::sha256(model_) + ".incomplete"}));
    // The size is measured because it depends on timing; the next run must ask for exactly the
    // bytes after it.
    const qint64 kept = QFileInfo(blobs + "/" + left[0]).size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, model_.size());
    // The snapshot gets its entry only when the blob is complete, so other clients of the cache do
    // not see half a file.
    EXPECT_FALSE(QFileInfo::exists(cache_.filePath("models--org--model/snapshots/" + commit_ + "/model.bin")));

    hub_.setPace(0, 0);
    hub_.clearRequests();
    const QString snapshot = client().snapshot("org/model", "main", {"model.bin"});
    EXPECT_EQ(contentOf(snapshot + "/model.bin"), model_);
    ASSERT_EQ(storageRequests().size(), 1);
    EXPECT_EQ(storageRequests()[0].range, "bytes=" + QByteArray::number(kept) + "-");
    // The finished blob has taken the place of the staging file.
    EXPECT_EQ(filesBelow(blobs), QStringList({HostedRepository::sha256(model_)}));
}

TEST_F(HubClientTest, AServerIgnoringTheRangeRestartsTheFile)
{
    QDir().mkpath(destination());
    // Must match the client's own naming for a plain folder: a dot, the file name, the checksum
    // and ".incomplete". Under another name the part would not be found, and the range checked
    // below would not be requested.
    const QString staging = destination() + "/.model.bin." + HostedRepository::sha256(model_) + ".incomplete";
    QFile partial(staging);
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write(QByteArray(1000, 'x')); // would corrupt the file if it were continued
    partial.close();
    hub_.setIgnoresRange(true);

    client().download("org/model", "main", {{"model.bin", {}}}, destination());
    EXPECT_EQ(contentOf(destination() + "/model.bin"), model_);
    // The client did ask to continue at byte 1000 but was sent the whole file. Appending that
    // would give 301000 bytes beginning with the x's, so the old part has to be dropped.
    EXPECT_EQ(storageRequests().value(0).range, "bytes=1000-");
    EXPECT_EQ(filesBelow(destination()), QStringList({"model.bin"}));
}

TEST_F(HubClientTest, AWrongChecksumLeavesNothingBehind)
{
    hub_.serveWrongContent("model.bin");
    EXPECT_EQ(failureKind([&] {
                  client().download("org/model", "main", {{"model.bin", {}}}, destination());
              }),
              HubError::Kind::integrity);
    EXPECT_TRUE(filesBelow(destination()).isEmpty());
    EXPECT_EQ(failureKind([&] { client().snapshot("org/model", "main", {"model.bin"}); }), HubError::Kind::integrity);
    // A blob is named by its checksum, so wrong content must not remain under that name, nor as a
    // staging file that a later run would continue.
    EXPECT_TRUE(filesBelow(cache_.filePath("models--org--model/blobs")).isEmpty());
    EXPECT_TRUE(filesBelow(cache_.filePath("models--org--model/snapshots")).isEmpty());

    // A checksum known ahead must agree with the listing before anything is fetched.
    hub_.clearRequests();
    EXPECT_EQ(failureKind([&] {
                  client().download("org/model", "main", {{"model.bin", QString(64, u'0')}}, destination());
              }),
              HubError::Kind::integrity);
    EXPECT_TRUE(storageRequests().isEmpty());
}

TEST_F(HubClientTest, AHostileFileNameInTheListingIsRefused)
{
    // The bad entry stands beside a harmless one. The download below asks only for model.bin and
    // is still refused, so one bad name rejects the listing as a whole.
    hub_.addRepository(HostedRepository{"org/hostile", {{"model.bin", model_, true}, {"../evil.bin", "x", false}}});
    EXPECT_EQ(failureKind([&] { client().snapshot("org/hostile", "main", {}); }), HubError::Kind::unsafeFileName);
    EXPECT_EQ(failureKind([&] {
                  client().download("org/hostile", "main", {{"model.bin", {}}}, destination());
              }),
              HubError::Kind::unsafeFileName);
    // Looks at the parent of the destination, because "../evil.bin" would land there and not in
    // the destination itself.
    EXPECT_TRUE(filesBelow(folder_.path()).isEmpty());
    // Not even the blobs folder exists: the names are checked before the cache is prepared for
    // this repository.
    EXPECT_FALSE(QFileInfo::exists(cache_.filePath("models--org--hostile/blobs")));
}

// A model's preparation waits for the listing first: a hub that hangs or talks without end
// must not hold it.
TEST_F(HubClientTest, AListingThatNeverComesOrNeverEndsIsGivenUp)
{
    // Accepts the request and never answers, so only a time limit can end the wait.
    HttpServer silent([](const HttpRequest&) {
        HttpResponse response;
        response.silent = true;
        return response;
    });
    // Keeps sending blanks, so the client always has something to read, and the limit on the size
    // of a listing has to stop it.
    HttpServer endless([](const HttpRequest&) {
        HttpResponse response;
        response.body = QByteArray(1 << 16, ' ');
        response.endless = true;
        return response;
    });
    NetworkLimits::TimeLimits limits;
    // Kept short for the test's sake; the message has to name the limit in use, here 200 ms as
    // "0.2 seconds".
    limits.answer = 200ms;
    const HubClient hung(silent.origin(), cache_.path(), limits);

    const HubError unanswered = failure([&] { hung.listing("org/model", "main"); });
    EXPECT_EQ(unanswered.kind(), HubError::Kind::timedOut);
    EXPECT_TRUE(unanswered.message().contains("did not answer within 0.2 seconds"))
        << unanswered.message().toStdString();
    // This client keeps the default time limits, so the error must come from the size and not from
    // the shortened wait.
    const HubError tooLarge = failure([&] { HubClient(endless.origin(), cache_.path()).listing("org/model", "main"); });
    EXPECT_EQ(tooLarge.kind(), HubError::Kind::invalidResponse);
    EXPECT_TRUE(tooLarge.message().contains("larger than 16 MB")) << tooLarge.message().toStdString();

    // With the revision in the cache, a hung hub is no worse than none.
    const QString snapshot = client().snapshot("org/model", "main", {"*.json"});
    EXPECT_EQ(hung.snapshot("org/model", "main", {"*.json"}), snapshot);
}

TEST_F(HubClientTest, AStorageThatSendsAByteNowAndThenIsGivenUp)
{
    // Sends one byte at a time. Something keeps arriving, so a limit on silence alone would not
    // end this transfer; a minimum rate does.
    hub_.setPace(1, 20);
    NetworkLimits::TimeLimits limits;
    limits.minimumBytesPerSecond = 1000;
    // At 1000 bytes a second, a window of 200 ms needs about 200 bytes, far more than arrive at
    // this pace.
    limits.rateWindow = 200ms;
    const HubError error = failure([&] {
        HubClient(hub_.endpoint(), cache_.path(), limits)
            .download("org/model", "main", {{"model.bin", {}}}, destination());
    });
    EXPECT_EQ(error.kind(), HubError::Kind::timedOut);
    EXPECT_TRUE(error.message().contains("fewer than 1000 bytes a second over 0.2 seconds"))
        << error.message().toStdString();
    // Each attempt continued the one before, and what came stays for the next run.
    EXPECT_TRUE(storageRequests().last().range.startsWith("bytes="));
    // The part is kept, as after a cancellation, because what arrived is usable and the next run
    // can continue it.
    const QStringList left = filesBelow(destination());
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].endsWith(".incomplete"));
}

// A listing names sizes the client cannot take at its word: checked before any transfer.
TEST_F(HubClientTest, SizesThatNoDiskHoldsAreRefusedBeforeAnyTransfer)
{
    // 2^53 is the largest size a listing can name to the byte; 1024 of them overflow 64 bits.
    HostedRepository many{"org/many", {}};
    QList<FileRequest> parts;
    for (int i = 0; i < 1024; ++i) {
        // The last value is the size the listing claims, while the real content is only a few
        // digits. 1024 times 2^53 is 2^63, one more than a signed 64-bit number can hold, so
        // adding up the sizes must notice the overflow.
        many.files.append({QStringLiteral("part%1.bin").arg(i), QByteArray::number(i), true, qint64(1) << 53});
        parts.append({many.files.last().path, {}});
    }
    hub_.addRepository(many);
    // 10^15 bytes fit into 64 bits, so this listing passes the overflow check and fails only when
    // compared with the free space. The message shows the size as 1.0 PB.
    hub_.addRepository(HostedRepository{"org/huge", {{"model.bin", model_, true, 1'000'000'000'000'000}}});

    EXPECT_EQ(failureKind([&] { client().download("org/many", "main", parts, destination()); }),
              HubError::Kind::invalidResponse);
    const HubError full = failure([&] { client().download("org/huge", "main", {{"model.bin", {}}}, destination()); });
    EXPECT_EQ(full.kind(), HubError::Kind::notEnoughSpace);
    EXPECT_TRUE(full.message().contains("1.0 PB")) << full.message().toStdString();
    // The cache goes through the same space check as a plain folder.
    EXPECT_EQ(failureKind([&] { client().snapshot("org/huge", "main", {}); }), HubError::Kind::notEnoughSpace);
    EXPECT_TRUE(storageRequests().isEmpty());
    EXPECT_TRUE(filesBelow(destination()).isEmpty());
    EXPECT_TRUE(filesBelow(cache_.filePath("models--org--huge/blobs")).isEmpty());
}

// What was written before the disk filled up is removed, not left to keep the disk full.
TEST_F(HubClientTest, APartThatCouldNotBeWrittenToTheEndIsRemoved)
{
    // The limit lies below the 300000 bytes of model.bin, so writing fails partway through. In
    // contrast to a cancelled or stalled transfer, the part is then deleted. The limit holds until
    // the end of the test.
    const FileSizeLimit full(100000);
    EXPECT_EQ(failureKind([&] {
                  client().download("org/model", "main", {{"model.bin", {}}}, destination());
              }),
              HubError::Kind::fileSystem);
    EXPECT_TRUE(filesBelow(destination()).isEmpty());
}
