/*
 * Runs the updater end to end against a local HTTPS server, with time moved by hand, storage in
 * memory and a user driver that records what it is told as a list of strings. The fixture puts an
 * old image into a temporary folder, publish() serves a signed feed with its archives,
 * makeUpdater() starts an updater on them, and check() waits until the session has ended. The
 * tests then compare the driver's record, the requests the server saw and the content of the
 * folder. Driver and server records grow over a test, so a test with several cases resets the
 * driver and counts requests from a starting point.
 */
#include "SoftwareUpdate/Updater.h"

#include "LoopbackServer.h"
#include "ManualScheduler.h"
#include "MemoryUpdaterStorage.h"
#include "RecordingUserDriver.h"
#include "TestFiles.h"
#include "TestSigningKey.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace SoftwareUpdate;
using namespace std::chrono_literals;

namespace {

// One release in the feed; by default its archive is served over HTTPS with the right size
// and a valid signature.
struct Release {
    // The tests fill these fields by position, so their order is part of the interface. It must
    // also come before archive, whose default is built from it.
    QString version;
    QByteArray archive = "new program " + version.toUtf8();
    // Left unset, the link, length and signature are the right ones that publish() works out from
    // the archive; a set value replaces just that one.
    std::optional<QUrl> url = {};
    std::optional<qint64> length = {};
    // Unset and empty differ: unset gives a valid signature, while an empty string makes publish()
    // leave the attribute out of the feed.
    std::optional<QString> signature = {};
};

// Updaters work on the members of this fixture, so they must not outlive it; the tests keep them
// as local variables.
class UpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no image is
        // written in that case.
        if (!LoopbackServer::certificateAvailable())
            GTEST_SKIP() << "the openssl tool is needed for the test server's certificate";
        image_ = folder_.filePath("Ellowmarch.AppImage");
        // The executable mode matters: the installation test expects to find 0755 on the new image
        // too.
        ASSERT_TRUE(TestFiles::write(image_, "old program", 0755));
    }

    // Returns an updater that has already been started. The configuration is fixed here, but the
    // feed is fetched anew by each check, so a test may call publish() again afterwards.
    std::unique_ptr<Updater> makeUpdater(const QString& runningVersion = "1.0", bool automaticChecks = false,
                                         NetworkLimits::TimeLimits limits = {})
    {
        UpdaterConfiguration configuration{server_.url("/appcast.xml"),
                                           key_.publicKey(),
                                           runningVersion,
                                           automaticChecks,
                                           std::chrono::hours(24),
                                           limits};
        auto updater =
            std::make_unique<Updater>(configuration, AppImageInstallation(image_), driver_, storage_, scheduler_);
        updater->start();
        return updater;
    }

    // Replaces the feed with one that lists exactly these releases in the given order; an empty
    // list gives a valid feed without items. Each archive is served under its version's path even
    // if the release names another link.
    void publish(const std::vector<Release>& releases)
    {
        QByteArray items;
        for (const Release& release : releases) {
            const QString path = "/Ellowmarch-" + release.version + ".AppImage";
            server_.serve(path, release.archive);
            // The argument of value_or is evaluated in any case, so the archive is signed here
            // even when the release brings its own signature.
            const QString signature = release.signature.value_or(key_.sign(release.archive));
            items += "<item><title>Ellowmarch " + release.version.toUtf8() + "</title>" + "<sparkle:version>"
                     + release.version.toUtf8() + "</sparkle:version>"
                     + "<description><![CDATA[<p>What is <b>new</b> in " + release.version.toUtf8()
                     + "</p>]]></description>" + "<enclosure url=\""
                     + release.url.value_or(server_.url(path)).toEncoded() + "\"" + " length=\""
                     + QByteArray::number(release.length.value_or(release.archive.size())) + "\""
                     + (signature.isEmpty() ? QByteArray() : " sparkle:edSignature=\"" + signature.toLatin1() + "\"")
                     + "/></item>";
        }
        server_.serve("/appcast.xml", "<?xml version=\"1.0\"?><rss version=\"2.0\" "
                                      "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                                      "<channel><title>Ellowmarch</title>"
                                          + items + "</channel></rss>");
    }

    // Runs a check and waits until it and whatever update it led to have ended.
    void check(Updater& updater, bool userInitiated = true)
    {
        // The spy must be connected before the check starts, or a session that ends at once would
        // be missed and the wait would run to its limit.
        QSignalSpy ended(&updater, &Updater::sessionEnded);
        if (userInitiated)
            updater.checkForUpdates();
        else
            updater.checkForUpdatesInBackground();
        // qWaitFor keeps the event loop running, which the updater's asynchronous work needs. A
        // failed ASSERT leaves only this helper, so the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 30'000)) << "the check did not end";
    }

    QByteArray imageContent() const { return TestFiles::content(image_); }

    // Hidden files are listed too, so that a temporary download with a leading dot in its name
    // would be noticed.
    QStringList folderEntries() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden); }

    LoopbackServer server_;
    TestSigningKey key_;
    QTemporaryDir folder_;
    QString image_;
    RecordingUserDriver driver_;
    MemoryUpdaterStorage storage_;
    ManualScheduler scheduler_;
};

} // namespace

TEST_F(UpdaterTest, InstallsTheNewestVerifiedVersionInTheImagesPlace)
{
    // The newest version is neither first nor last, so choosing by position instead of by version
    // would fail.
    publish({{"1.1"}, {"1.2"}, {"0.9"}});
    auto updater = makeUpdater();
    EXPECT_TRUE(updater->canCheckForUpdates());

    check(*updater);

    EXPECT_EQ(driver_.shown,
              QStringList({"checking", "dismissed", "found 1.2", "downloading 1.2", "dismissed", "installed 1.2"}));
    // The feed carries the notes as HTML with paragraph and bold tags; the offer must hold them as
    // plain text.
    EXPECT_EQ(driver_.offered->releaseNotes, "What is new in 1.2");
    EXPECT_EQ(imageContent(), "new program 1.2");
    EXPECT_EQ(TestFiles::mode(image_), 0755u);
    EXPECT_EQ(folderEntries(), QStringList{"Ellowmarch.AppImage"});
    // Just the chosen archive is fetched; 1.1 and 0.9 are never asked for.
    EXPECT_EQ(server_.requests(), QStringList({"/appcast.xml", "/Ellowmarch-1.2.AppImage"}));
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(UpdaterTest, RestartsOnlyWhenTheUserAsks)
{
    publish({{"1.2"}});
    auto updater = makeUpdater();
    QSignalSpy restart(updater.get(), &Updater::restartRequested);
    check(*updater);
    EXPECT_TRUE(restart.isEmpty());

    // 1.3 is newer than both the running 1.0 and the 1.2 installed above, so this check leads to
    // an installation whichever of the two is compared.
    publish({{"1.3"}});
    driver_.restartNow = true;
    check(*updater);
    EXPECT_EQ(restart.size(), 1);
}

TEST_F(UpdaterTest, RefusesEveryDownloadThatIsNotVerifiedAndLeavesNothingBehind)
{
    const TestSigningKey otherKey;
    LoopbackServer plainServer(LoopbackServer::Security::http);
    // The plain server holds the genuine bytes, for which the published signature is valid, so
    // only the HTTP link can be the reason for refusing them.
    plainServer.serve("/Ellowmarch-1.2.AppImage", "new program 1.2");
    struct Case {
        const char* name;
        Release release;
        QString error;
        bool downloads;
    };
    // The last field tells whether the archive is requested at all: a missing signature, an HTTP
    // link and an absurd length show in the feed alone and must stop the update earlier. The
    // archive has 15 bytes, so the announced 100 and 5 lie on either side, and 3 << 30 announces 3
    // GiB. The damaged signature keeps its length, since four Base64 characters, three bytes, are
    // replaced by four others.
    const Case cases[] = {
        {"a signature over other bytes",
         {"1.2", "new program 1.2", {}, {}, key_.sign("other bytes")},
         "signatureInvalid",
         true},
        {"a signature by another key",
         {"1.2", "new program 1.2", {}, {}, otherKey.sign("new program 1.2")},
         "signatureInvalid",
         true},
        {"a damaged signature",
         {"1.2", "new program 1.2", {}, {}, "AAAA" + key_.sign("new program 1.2").mid(4)},
         "signatureInvalid",
         true},
        {"no signature", {"1.2", "new program 1.2", {}, {}, QString()}, "signatureMissing", false},
        {"fewer bytes than announced", {"1.2", "new program 1.2", {}, 100}, "sizeMismatch", true},
        {"more bytes than announced", {"1.2", "new program 1.2", {}, 5}, "sizeMismatch", true},
        {"an HTTP link",
         {"1.2", "new program 1.2", plainServer.url("/Ellowmarch-1.2.AppImage")},
         "insecureLink",
         false},
        {"a redirect to HTTP", {"1.2", "new program 1.2", server_.url("/moved.AppImage")}, "insecureLink", true},
        {"a missing archive", {"1.2", "new program 1.2", server_.url("/gone.AppImage")}, "downloadFailed", true},
        {"a length beyond any update", {"1.2", "new program 1.2", {}, 3LL << 30}, "downloadFailed", false},
    };
    // The link in the feed is HTTPS and only its target is not, so this case is refused after the
    // download has begun.
    server_.redirect("/moved.AppImage", plainServer.url("/Ellowmarch-1.2.AppImage"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case recorded; the comparison below expects the record of one
        // check.
        driver_ = {};
        publish({c.release});
        auto updater = makeUpdater();
        // The server's list grows over all cases, so each is measured from here: one request for
        // the feed, and a second if the archive is asked for.
        const qsizetype requestsBefore = server_.requests().size();

        check(*updater);

        QStringList expected{"checking", "dismissed", "found 1.2"};
        if (c.downloads)
            expected.append("downloading 1.2");
        expected += QStringList{"dismissed", "error " + c.error};
        EXPECT_EQ(driver_.shown, expected);
        EXPECT_FALSE(driver_.error->detail().isEmpty());
        EXPECT_EQ(server_.requests().size() - requestsBefore, c.downloads ? 2 : 1);
        EXPECT_EQ(imageContent(), "old program");
        EXPECT_EQ(folderEntries(), QStringList{"Ellowmarch.AppImage"});
        EXPECT_TRUE(updater->canCheckForUpdates());
    }
    // The plain server keeps its own list; an empty one shows that neither the direct HTTP link
    // nor the redirect was followed.
    EXPECT_TRUE(plainServer.requests().isEmpty());
}

TEST_F(UpdaterTest, NeverOffersAVersionThatIsNotNewer)
{
    // Trailing zeros do not count in the version order, so 1.0.0 equals the running 1.0 and none
    // of the three is newer.
    publish({{"0.9"}, {"1.0"}, {"1.0.0"}});
    auto updater = makeUpdater("1.0");
    check(*updater);
    EXPECT_EQ(driver_.shown, QStringList({"checking", "dismissed", "up to date 1.0"}));
    EXPECT_EQ(server_.requests(), QStringList{"/appcast.xml"});
    EXPECT_EQ(imageContent(), "old program");
}

TEST_F(UpdaterTest, ReportsAFeedThatCannotBeReadOnlyWhenTheUserAsked)
{
    struct Case {
        const char* name;
        QByteArray feed;
        QString error;
    };
    // The entity case is a small document with a huge expansion: 80,000 references to 4,000
    // characters would unfold to 320 million characters from about 244 kB. The empty feed in the
    // last case stands for a 404 answer.
    const Case cases[] = {
        {"malformed XML", "<rss><channel><item><title>1.2</channel>", "feedMalformed"},
        {"an HTML page", "<html><body>Maintenance</body></html>", "feedMalformed"},
        {"entities",
         "<!DOCTYPE rss [<!ENTITY a \"" + QByteArray(4000, 'a') + "\">]><rss>" + QByteArray("&a;").repeated(80'000)
             + "</rss>",
         "feedMalformed"},
        {"no feed", {}, "feedUnavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.feed.isEmpty())
            server_.serve("/appcast.xml", "not found", 404);
        else
            server_.serve("/appcast.xml", c.feed);
        auto updater = makeUpdater();
        driver_ = {};
        check(*updater);
        EXPECT_EQ(driver_.shown, QStringList({"checking", "dismissed", "error " + c.error}));

        driver_ = {};
        // The same updater is used again, so this also shows that a failed check does not block
        // the next one.
        check(*updater, false);
        EXPECT_TRUE(driver_.shown.isEmpty());
    }
}

// The daily check needs no one at the screen: a hung server must end it.
TEST_F(UpdaterTest, AFeedThatIsNeverAnsweredEndsTheCheck)
{
    NetworkLimits::TimeLimits limits;
    // Only the limit for the answer is shortened, which brings the end of the check far below the
    // 30 seconds that check() waits.
    limits.answer = 200ms;
    server_.hang("/appcast.xml");
    auto updater = makeUpdater("1.0", false, limits);

    check(*updater);
    EXPECT_EQ(driver_.shown, QStringList({"checking", "dismissed", "error feedUnavailable"}));
    EXPECT_EQ(driver_.error->detail(), "127.0.0.1 did not answer within 0.2 seconds");

    driver_ = {};
    check(*updater, false);
    EXPECT_TRUE(driver_.shown.isEmpty());
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(UpdaterTest, WithoutAUsableKeyOrFeedAddressNothingIsFetched)
{
    // In turn: an empty key, a text that is no usable public key, and a good key with a feed
    // address that is not HTTPS.
    for (const UpdaterConfiguration& configuration :
         {UpdaterConfiguration{server_.url("/appcast.xml"), QString(), "1.0"},
          UpdaterConfiguration{server_.url("/appcast.xml"), "c2hvcnQ=", "1.0"},
          UpdaterConfiguration{QUrl("http://updates.ellowmarch.app/appcast.xml"), key_.publicKey(), "1.0"}}) {
        driver_ = {};
        Updater updater(configuration, AppImageInstallation(image_), driver_, storage_, scheduler_);
        updater.start();
        EXPECT_FALSE(updater.canCheckForUpdates());
        updater.checkForUpdates();
        EXPECT_EQ(driver_.shown, QStringList{"error configuration"});
        // Two days pass so that anything start() might have scheduled gets its turn; the request
        // list after the loop would show it.
        scheduler_.advance(48h);
    }
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(UpdaterTest, ChecksDailyOnItsOwnAndOffersOnlyWhatWasNotSkipped)
{
    publish({});
    auto updater = makeUpdater("1.0", true);
    QSignalSpy ended(updater.get(), &Updater::sessionEnded);
    // The spy counts sessions from its connection on, so count is the running total and not the
    // number since the last wait.
    const auto waitForCheck = [&](qsizetype count) {
        return QTest::qWaitFor([&] { return ended.size() >= count; }, 30'000);
    };

    // No check time is stored yet, so the first check is due at once; advancing by zero lets the
    // scheduler run what is already due.
    scheduler_.advance(0ms);
    ASSERT_TRUE(waitForCheck(1));
    EXPECT_EQ(storage_.lastCheckTime(), scheduler_.now());
    EXPECT_TRUE(driver_.shown.isEmpty());

    publish({{"1.2"}});
    driver_.choice = UserDriver::Choice::skip;
    // The boundary is tested from both sides: one second short of a day nothing may run, and the
    // next second brings the check.
    scheduler_.advance(24h - 1s);
    EXPECT_TRUE(updater->canCheckForUpdates()) << "a check runs before the day is over";
    scheduler_.advance(1s);
    ASSERT_TRUE(waitForCheck(2));
    // A check in the background shows neither "checking" nor "dismissed", just the offer.
    EXPECT_EQ(driver_.shown, QStringList{"found 1.2"});
    EXPECT_EQ(storage_.skippedVersion(), "1.2");

    // The third check finds 1.2 again, but its version is stored as skipped, so the driver's
    // record stays as it was.
    scheduler_.advance(24h);
    ASSERT_TRUE(waitForCheck(3));
    EXPECT_EQ(driver_.shown, QStringList{"found 1.2"});

    driver_.choice = UserDriver::Choice::later;
    // A check the user asks for offers the skipped version all the same.
    check(*updater);
    EXPECT_EQ(driver_.shown.mid(1), QStringList({"checking", "dismissed", "found 1.2"}));
    EXPECT_EQ(imageContent(), "old program");
    // Four checks fetched the feed once each, and no archive was fetched, as neither skipping nor
    // postponing downloads anything.
    EXPECT_EQ(server_.requests().size(), 4);
}

TEST_F(UpdaterTest, ResumesTheDailyRhythmFromTheLastCheck)
{
    publish({});
    // The last check lies 10 hours back, so 14 of the 24 hours remain: nothing runs at 14 hours
    // less a second, and the check comes at 14 hours.
    storage_.setLastCheckTime(scheduler_.now().addSecs(-10 * 3600));
    auto updater = makeUpdater("1.0", true);
    scheduler_.advance(14h - 1s);
    EXPECT_TRUE(updater->canCheckForUpdates()) << "a check runs before the day is over";
    QSignalSpy ended(updater.get(), &Updater::sessionEnded);
    scheduler_.advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 30'000));
    EXPECT_EQ(server_.requests(), QStringList{"/appcast.xml"});
}

TEST_F(UpdaterTest, ACancelledDownloadLeavesTheImageAndNoFile)
{
    // 4 << 20 is 4 MiB, enough to arrive in many pieces and so to give the driver the chance to
    // cancel midway.
    publish({{"1.2", QByteArray(4 << 20, 'x')}});
    auto updater = makeUpdater();
    driver_.cancelDownload = true;
    check(*updater);
    // No error follows the last "dismissed": a cancelled download is not reported as a failure.
    EXPECT_EQ(driver_.shown, QStringList({"checking", "dismissed", "found 1.2", "downloading 1.2", "dismissed"}));
    EXPECT_EQ(imageContent(), "old program");
    EXPECT_EQ(folderEntries(), QStringList{"Ellowmarch.AppImage"});
}
