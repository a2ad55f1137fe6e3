/*
 * Shows the user each stage of a software update and carries the answers back. Alerts run modally,
 * so a question calls its reply before the method returns. The progress window is not modal to the
 * caller: showProgress opens it for a check or a download, showDownloadProgress moves its bar, and
 * its cancel button calls the function given at opening. progress_ holds the one current window,
 * and each new one first dismisses the one before.
 */
#include "EllowmarchHub/Services/UpdateAlerts.h"

#include "Platform/Alerts.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QProgressDialog>

using EllowmarchL10n::tr;
using SoftwareUpdate::UpdateError;

namespace {

// The progress bar's steps for a download of known size.
constexpr int progressSteps = 1000;

} // namespace

UpdateAlerts::~UpdateAlerts()
{
    // Deletes at once, without waiting for an event loop that may no longer run. The QPointer is
    // null if the window is already gone, and deleting null does nothing.
    delete progress_;
}

void UpdateAlerts::showCheckingForUpdates(std::function<void()> cancel)
{
    showProgress(tr("Checking for updates…", "Suche nach Updates …"), std::move(cancel));
}

void UpdateAlerts::showUpToDate(const QString& runningVersion)
{
    Alert alert;
    alert.message = tr("You're up to date!", "Du bist auf dem neuesten Stand!");
    alert.informativeText =
        tr("Ellowmarch %1 is the newest version available.", "Ellowmarch %1 ist die neueste verfügbare Version.")
            .arg(runningVersion);
    Alerts::shared().runModal(alert);
}

void UpdateAlerts::showUpdateFound(const SoftwareUpdate::AppcastItem& update, const QString& runningVersion,
                                   std::function<void(Choice)> reply)
{
    Alert alert;
    alert.message = tr("A new version of Ellowmarch is available!", "Eine neue Version von Ellowmarch ist verfügbar!");
    alert.informativeText = tr("Ellowmarch %1 is now available – you have %2. Would you like to install it now?",
                               "Ellowmarch %1 ist jetzt verfügbar – du hast %2. Möchtest du es jetzt installieren?")
                                .arg(update.displayVersion, runningVersion);
    alert.detailedText = update.releaseNotes;
    alert.buttons = {tr("Install Update", "Update installieren"), tr("Skip This Version", "Diese Version überspringen"),
                     tr("Remind Me Later", "Später erinnern")};
    // In the order of the buttons above, because runModal's answer is used as the index; change
    // both together.
    static constexpr Choice choices[] = {Choice::install, Choice::skip, Choice::later};
    const int answer = Alerts::shared().runModal(alert);
    // Answer 1 gives skip, for example. A result outside 0 to 2 picks no button and counts as
    // later, so nothing is installed or skipped without a clear choice.
    reply(answer >= 0 && answer < 3 ? choices[answer] : Choice::later);
}

void UpdateAlerts::showDownloadStarted(const SoftwareUpdate::AppcastItem& update, std::function<void()> cancel)
{
    showProgress(tr("Downloading Ellowmarch %1…", "Lade Ellowmarch %1 …").arg(update.displayVersion),
                 std::move(cancel));
}

void UpdateAlerts::showDownloadProgress(qint64 received, qint64 expected)
{
    // Without a known size the window keeps its empty range and goes on showing a busy indicator;
    // this also keeps zero out of the division below.
    if (!progress_ || expected <= 0)
        return;
    // Turns the busy indicator into a real bar at the first report of a known size.
    progress_->setMaximum(progressSteps);
    // With 30 of 120 million bytes received this gives 30 * 1000 / 120 = 250 steps. The product is
    // formed in 64 bits and only the small quotient becomes an int, so large downloads do not
    // overflow. The minimum holds the bar at 1000 when more arrives than was expected.
    progress_->setValue(int(std::min(received, expected) * progressSteps / expected));
}

void UpdateAlerts::dismissProgress()
{
    // Later: the window may be the one whose cancel button led here.
    if (progress_)
        progress_->deleteLater();
    // Cleared by hand, since the QPointer would still point to the window until the event loop
    // deletes it, and a late progress report would reach it.
    progress_ = nullptr;
}

// The updater's own detail is a technical one, in English: it stays behind the alert's
// details, and what the user reads is the program's sentence for the kind.
void UpdateAlerts::showError(const UpdateError& error)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = errorMessage(error.kind());
    alert.detailedText = error.detail();
    Alerts::shared().runModal(alert);
}

void UpdateAlerts::showInstalled(const SoftwareUpdate::AppcastItem& update, std::function<void(bool restartNow)> reply)
{
    Alert alert;
    alert.message = tr("Ellowmarch %1 is installed.", "Ellowmarch %1 ist installiert.").arg(update.displayVersion);
    alert.informativeText = tr("The new version runs from the next start. Restart Ellowmarch now?",
                               "Die neue Version läuft ab dem nächsten Start. Ellowmarch jetzt neu starten?");
    alert.buttons = {tr("Restart Now", "Jetzt neu starten"), tr("Later", "Später")};
    // Index 0 is Restart Now; every other result means the program keeps running.
    reply(Alerts::shared().runModal(alert) == 0);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind; at run time such a kind gets the general sentence at the end.
QString UpdateAlerts::errorMessage(UpdateError::Kind kind)
{
    switch (kind) {
    case UpdateError::Kind::configuration:
        return tr("This build of Ellowmarch cannot check for updates.",
                  "Dieser Build von Ellowmarch kann nicht nach Updates suchen.");
    case UpdateError::Kind::feedUnavailable:
        return tr("The update information could not be loaded.",
                  "Die Update-Informationen konnten nicht geladen werden.");
    case UpdateError::Kind::feedMalformed:
        return tr("The update information could not be read.",
                  "Die Update-Informationen konnten nicht gelesen werden.");
    case UpdateError::Kind::insecureLink:
        return tr("The update is not offered over a secure connection. It was not downloaded.",
                  "Das Update wird nicht über eine sichere Verbindung angeboten. Es wurde nicht geladen.");
    case UpdateError::Kind::downloadFailed:
        return tr("The update could not be downloaded.", "Das Update konnte nicht geladen werden.");
    case UpdateError::Kind::sizeMismatch:
        return tr("The downloaded update is incomplete or damaged. It was not installed.",
                  "Das geladene Update ist unvollständig oder beschädigt. Es wurde nicht installiert.");
    // A missing and a wrong signature mean the same to the user; the alert's details can still
    // tell them apart.
    case UpdateError::Kind::signatureMissing:
    case UpdateError::Kind::signatureInvalid:
        return tr("The update is not signed correctly and could not be verified. It was not installed.",
                  "Das Update ist nicht korrekt signiert und konnte nicht geprüft werden. Es wurde nicht installiert.");
    case UpdateError::Kind::downgrade:
        return tr("The offered version is not newer than this one. It was not installed.",
                  "Die angebotene Version ist nicht neuer als diese. Sie wurde nicht installiert.");
    case UpdateError::Kind::installFailed:
        return tr("The update could not be installed.", "Das Update konnte nicht installiert werden.");
    }
    return tr("The update failed.", "Das Update ist fehlgeschlagen.");
}

void UpdateAlerts::showProgress(const QString& text, std::function<void()> cancel)
{
    // The download window thus replaces the checking window, even if nobody dismissed that one.
    dismissProgress();
    // Minimum and maximum both 0 make Qt show a busy indicator, as the amount of work is not known
    // yet.
    progress_ = new QProgressDialog(text, tr("Cancel", "Abbrechen"), 0, 0);
    progress_->setWindowTitle(tr("Software Update", "Softwareaktualisierung"));
    // By default the dialog resets and hides itself on reaching its maximum. With both switched
    // off it stays until dismissProgress, also when the bar is full.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // Otherwise Qt holds the window back for some seconds and shows it only if the work seems
    // long.
    progress_->setMinimumDuration(0);
    // Qt emits canceled for the button and also when the user closes the window, so both end the
    // work. The window is the connection's context, so the handler goes with it. cancel must hold
    // a function, as calling an empty one throws.
    QObject::connect(progress_, &QProgressDialog::canceled, progress_, [cancel = std::move(cancel)] { cancel(); });
    progress_->show();
}
