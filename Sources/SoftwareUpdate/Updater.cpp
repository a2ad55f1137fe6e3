/*
 * Carries one session at a time from feed to installed archive: the feed is fetched into memory
 * and read on a worker, a newer item is offered, and the choice to install starts a download into
 * a staging file that is verified before installation. Each stage begins in the callback of the
 * one before, and phase_ tells which is running. endSession() closes a session on success, failure
 * or cancellation; it raises the session number, which turns callbacks that inSession() made for
 * the old session into no-ops, and schedules the next automatic check if those are on.
 */
#include "SoftwareUpdate/Updater.h"

#include "SoftwareUpdate/Appcast.h"
#include "SoftwareUpdate/HttpsTransfer.h"
#include "SoftwareUpdate/UpdaterScheduler.h"
#include "SoftwareUpdate/UpdaterStorage.h"
#include "SoftwareUpdate/UserDriver.h"
#include "SoftwareUpdate/VersionOrder.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QTemporaryFile>
#include <QThreadPool>

namespace SoftwareUpdate {

namespace {

using Kind = UpdateError::Kind;

// Limits for bodies whose size nobody announced; no archive may be larger.
constexpr qint64 maximumFeedBytes = 8LL << 20;
constexpr qint64 maximumArchiveBytes = 2LL << 30;

UpdateError transferError(const HttpsTransfer& transfer, Kind failure)
{
    switch (transfer.outcome()) {
    case HttpsTransfer::Outcome::insecure: return {Kind::insecureLink, transfer.errorString()};
    // Only an archive that is too large is a size mismatch; an oversized feed keeps the kind the
    // caller gave.
    case HttpsTransfer::Outcome::tooLarge:
        return {failure == Kind::downloadFailed ? Kind::sizeMismatch : failure, transfer.errorString()};
    default: return {failure, transfer.errorString()};
    }
}

// An equal version is refused too: "1.0" is not newer than a running "1.0.0".
void refuseUnlessNewer(const AppcastItem& update, const QString& runningVersion)
{
    if (compareVersions(update.version, runningVersion) <= 0) {
        throw UpdateError(
            Kind::downgrade,
            QStringLiteral("version %1 is not newer than the running version %2").arg(update.version, runningVersion));
    }
}

} // namespace

Updater::Updater(UpdaterConfiguration configuration, AppImageInstallation installation, UserDriver& driver,
                 UpdaterStorage& storage, UpdaterScheduler& scheduler, QObject* parent)
    : QObject(parent),
      configuration_(std::move(configuration)),
      installation_(std::move(installation)),
      driver_(driver),
      storage_(storage),
      scheduler_(scheduler)
{
}

// Defined here because the unique_ptr members need the complete HttpsTransfer and QTemporaryFile,
// which the header only declares.
Updater::~Updater() = default;

std::optional<UpdateError> Updater::configurationError() const
{
    if (!configuration_.feedUrl.isValid() || configuration_.feedUrl.scheme() != u"https")
        return UpdateError(Kind::configuration, QStringLiteral("the update feed address is not an HTTPS address"));
    if (!SignatureVerifier::fromBase64Key(configuration_.publicKey))
        return UpdateError(Kind::configuration, QStringLiteral("the update key is not a Base64 Ed25519 public key"));
    return std::nullopt;
}

void Updater::start()
{
    if (started_)
        return;
    // Set even if the configuration proves unusable; verifier_ then stays empty, which keeps
    // checks from beginning.
    started_ = true;
    if (configurationError())
        return;
    verifier_ = SignatureVerifier::fromBase64Key(configuration_.publicKey);
    if (configuration_.automaticChecks)
        scheduleNextCheck();
}

bool Updater::canCheckForUpdates() const
{
    return verifier_ && phase_ == Phase::idle;
}

void Updater::checkForUpdates()
{
    beginCheck(true);
}

void Updater::checkForUpdatesInBackground()
{
    beginCheck(false);
}

void Updater::beginCheck(bool userInitiated)
{
    if (phase_ != Phase::idle)
        return;
    // Either start() was not called or it found the configuration unusable; value_or() gives the
    // message for the first case.
    if (!verifier_) {
        if (userInitiated)
            driver_.showError(configurationError().value_or(
                UpdateError(Kind::configuration, QStringLiteral("the updater has not started"))));
        return;
    }
    // Phase and session number change before the driver is called, since inSession() binds the
    // number current at that moment.
    phase_ = Phase::checking;
    userInitiated_ = userInitiated;
    ++session_;
    // QBuffer ignores setData() while it is open, so it must be closed before the last feed can be
    // emptied.
    feed_.close();
    feed_.setData(QByteArray());
    feed_.open(QIODevice::WriteOnly);
    transfer_ = std::make_unique<HttpsTransfer>(network_, configuration_.feedUrl, feed_, maximumFeedBytes,
                                                configuration_.limits);
    connect(transfer_.get(), &HttpsTransfer::finished, this, &Updater::onFeedFetched);
    if (userInitiated)
        driver_.showCheckingForUpdates(inSession([this] { cancelCheck(); }));
    transfer_->start();
}

void Updater::cancelCheck()
{
    // While the feed is still arriving, the cancelled outcome reaches onFeedFetched(), which ends
    // the session.
    if (transfer_) {
        transfer_->cancel();
        return;
    }
    // The feed is being read: what it offers no longer matters.
    driver_.dismissProgress();
    endSession();
}

void Updater::onFeedFetched()
{
    // An empty transfer_ tells cancelCheck() that the fetch is over. The transfer is still
    // emitting the signal that led here, so its deletion is left to the event loop.
    const auto transfer =
        std::shared_ptr<HttpsTransfer>(transfer_.release(), [](HttpsTransfer* done) { done->deleteLater(); });
    if (transfer->outcome() == HttpsTransfer::Outcome::cancelled) {
        driver_.dismissProgress();
        endSession();
        return;
    }
    // A failed fetch counts as a check, so an unreachable server is tried again after the interval
    // and not at once. A cancelled one leaves the stored time alone.
    recordCheck();
    if (transfer->outcome() != HttpsTransfer::Outcome::completed) {
        fail(transferError(*transfer, Kind::feedUnavailable));
        return;
    }
    readFeed();
}

// The feed is whatever the server sent: read on a worker, so that no feed can hold this
// thread, which is the user interface's.
void Updater::readFeed()
{
    auto reading = std::make_shared<QPromise<FeedReading>>();
    auto* watcher = new QFutureWatcher<FeedReading>(this);
    // Not bound to the session: the watcher must be freed even when its result is dropped.
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    connect(watcher, &QFutureWatcherBase::finished, this,
            inSession([this, watcher] { onFeedRead(watcher->result()); }));
    watcher->setFuture(reading->future());
    reading->start();
    // The worker holds its own copies of the feed and the running version and does not touch the
    // updater, which may begin another session or be destroyed meanwhile.
    QThreadPool::globalInstance()->start(
        [reading, document = feed_.data(), runningVersion = configuration_.runningVersion] {
            FeedReading result;
            try {
                result.update = Appcast::newestUpdate(Appcast::read(document), runningVersion);
            } catch (const UpdateError& error) {
                result.error = error;
            }
            reading->addResult(std::move(result));
            reading->finish();
        });
}

void Updater::onFeedRead(const FeedReading& reading)
{
    if (reading.error) {
        fail(*reading.error);
        return;
    }
    if (userInitiated_)
        driver_.dismissProgress();
    if (!reading.update) {
        if (userInitiated_)
            driver_.showUpToDate(configuration_.runningVersion);
        endSession();
    } else if (!userInitiated_ && reading.update->version == storage_.skippedVersion()) {
        // A skipped version is silent only in automatic checks, and only if the text is identical:
        // skipping "1.0" does not silence "1.0.0".
        endSession();
    } else {
        offer(*reading.update);
    }
}

void Updater::offer(const AppcastItem& update)
{
    phase_ = Phase::choosing;
    // The reply keeps its own copy of the item, as it may come after the feed reading is gone.
    // Choosing later ends the session without storing anything.
    driver_.showUpdateFound(update, configuration_.runningVersion,
                            inSession<UserDriver::Choice>([this, update](UserDriver::Choice choice) {
                                if (choice == UserDriver::Choice::install) {
                                    download(update);
                                    return;
                                }
                                if (choice == UserDriver::Choice::skip)
                                    storage_.setSkippedVersion(update.version);
                                endSession();
                            }));
}

void Updater::download(const AppcastItem& update)
{
    phase_ = Phase::downloading;
    // The user has now asked for this update, so failures are shown even if an automatic check
    // found it.
    userInitiated_ = true;
    try {
        refuseUnlessNewer(update, configuration_.runningVersion);
        if (update.edSignature.isEmpty())
            throw UpdateError(Kind::signatureMissing,
                              QStringLiteral("the feed gives no signature for version %1").arg(update.version));
        if (update.downloadUrl.scheme() != u"https")
            throw UpdateError(Kind::insecureLink,
                              QStringLiteral("%1 is not an HTTPS address").arg(update.downloadUrl.toDisplayString()));
        // The announced length bounds what is written to the disk, so it must itself be bounded.
        if (update.length > maximumArchiveBytes)
            throw UpdateError(
                Kind::downloadFailed,
                QStringLiteral("the feed announces %1 bytes, more than an update may have").arg(update.length));
        staged_ = installation_.createStagingFile();
    } catch (const UpdateError& error) {
        fail(error);
        return;
    }
    // An announced 5,000,000 bytes becomes the limit itself; a length of zero or less counts as
    // unannounced and leaves the general maximum.
    const qint64 limit = update.length > 0 ? update.length : maximumArchiveBytes;
    transfer_ = std::make_unique<HttpsTransfer>(network_, update.downloadUrl, *staged_, limit, configuration_.limits);
    connect(transfer_.get(), &HttpsTransfer::progress, this,
            [this](qint64 received, qint64 total) { driver_.showDownloadProgress(received, total); });
    connect(transfer_.get(), &HttpsTransfer::finished, this, [this, update] { onArchiveFetched(update); });
    driver_.showDownloadStarted(update, inSession([this] { transfer_->cancel(); }));
    transfer_->start();
}

void Updater::onArchiveFetched(const AppcastItem& update)
{
    const auto transfer =
        std::shared_ptr<HttpsTransfer>(transfer_.release(), [](HttpsTransfer* done) { done->deleteLater(); });
    if (transfer->outcome() == HttpsTransfer::Outcome::cancelled) {
        staged_.reset();
        driver_.dismissProgress();
        endSession();
        return;
    }
    try {
        if (transfer->outcome() != HttpsTransfer::Outcome::completed)
            throw transferError(*transfer, Kind::downloadFailed);
        verifyAndInstall(update);
    } catch (const UpdateError& error) {
        fail(error);
        return;
    }
    driver_.dismissProgress();
    phase_ = Phase::installed;
    // The session stays open until the reply, so no other check begins before it. Ending the
    // session first makes a repeated reply do nothing.
    driver_.showInstalled(update, inSession<bool>([this](bool restartNow) {
                              endSession();
                              if (restartNow)
                                  emit restartRequested();
                          }));
}

void Updater::verifyAndInstall(const AppcastItem& update)
{
    // Bytes still in the write buffer must reach the file before it is measured and verified.
    if (!staged_->flush())
        throw UpdateError(Kind::downloadFailed, staged_->errorString());
    // The transfer's limit stops an archive that is too long; this also catches one that ended
    // short.
    if (update.length > 0 && staged_->size() != update.length) {
        throw UpdateError(
            Kind::sizeMismatch,
            QStringLiteral("received %1 bytes, the feed announced %2").arg(staged_->size()).arg(update.length));
    }
    if (!verifier_->verifiesFile(*staged_, update.edSignature))
        throw UpdateError(Kind::signatureInvalid,
                          QStringLiteral("the signature of version %1 does not match").arg(update.version));
    refuseUnlessNewer(update, configuration_.runningVersion);
    installation_.install(*staged_);
    staged_.reset();
}

void Updater::fail(const UpdateError& error)
{
    // Gives up the staged archive, if there is one, before the driver is told.
    staged_.reset();
    if (userInitiated_) {
        driver_.dismissProgress();
        driver_.showError(error);
    }
    endSession();
}

void Updater::endSession()
{
    // Idle comes first, so that a slot connected to sessionEnded() can begin a new check at once.
    phase_ = Phase::idle;
    ++session_;
    if (configuration_.automaticChecks)
        scheduleNextCheck();
    emit sessionEnded();
}

void Updater::recordCheck()
{
    storage_.setLastCheckTime(scheduler_.now());
}

void Updater::scheduleNextCheck()
{
    using namespace std::chrono;
    const milliseconds interval = configuration_.checkInterval;
    milliseconds delay{0};
    // msecsTo() is negative for a check in the past. With a 24-hour interval and a check 20 hours
    // ago, -20 h + 24 h leaves 4 h; 30 hours ago gives -6 h, clamped to zero. A stored time in the
    // future, as after the clock was set back, waits one interval at most. The interval must not
    // be negative, because std::clamp needs ordered bounds.
    if (const std::optional<QDateTime> last = storage_.lastCheckTime())
        delay = std::clamp(milliseconds(scheduler_.now().msecsTo(*last)) + interval, milliseconds(0), interval);
    // The scheduler offers no way to withdraw an action, so each gets a number and an outdated one
    // does nothing when it runs.
    const quint64 check = ++scheduledCheck_;
    scheduler_.callAfter(delay, [self = QPointer(this), check] {
        // A running session schedules the next check when it ends.
        if (self && check == self->scheduledCheck_ && self->phase_ == Phase::idle)
            self->checkForUpdatesInBackground();
    });
}

std::function<void()> Updater::inSession(std::function<void()> action)
{
    // The session number is taken when the wrapper is made, not when it is called. QPointer
    // becomes null once the updater is destroyed, so a late call touches nothing.
    return [self = QPointer(this), session = session_, action = std::move(action)] {
        if (self && self->session_ == session)
            action();
    };
}

template <typename Argument> std::function<void(Argument)> Updater::inSession(std::function<void(Argument)> action)
{
    // Callers name the argument type, as in inSession<bool>, because it cannot be deduced from a
    // lambda.
    return [self = QPointer(this), session = session_, action = std::move(action)](Argument argument) {
        if (self && self->session_ == session)
            action(argument);
    };
}

} // namespace SoftwareUpdate
