/*
 * Drives the update alerts the way an updater would and compares the texts, buttons and replies
 * that come out. The fake alert service records what was shown and answers with queued button
 * positions, so no test waits for a person, and the reply callback has run by the time the show
 * call returns. Only the download progress uses a real window, which is reached through the driver
 * and clicked. Texts are checked in English and German through a process-wide language override
 * that has to be cleared after each test.
 */
#include "EllowmarchHub/Services/UpdateAlerts.h"

#include "Base/PreferredLanguages.h"
#include "Platform/Testing/FakeAlerts.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using SoftwareUpdate::AppcastItem;
using SoftwareUpdate::UpdateError;
using Choice = SoftwareUpdate::UserDriver::Choice;

namespace {

// The two version strings differ so that an alert showing 120 where 1.2 belongs fails. The notes
// carry a markup tag to prove that they arrive in the alert unchanged.
AppcastItem release()
{
    AppcastItem item;
    item.version = QStringLiteral("120");
    item.displayVersion = QStringLiteral("1.2");
    item.releaseNotes = QStringLiteral("• Faster start\n• <b>Fewer</b> typos");
    return item;
}

class UpdateAlertsTest : public testing::Test {
protected:
    // The override outlives the fixture object, so German left over from one test would break the
    // English texts expected by the next.
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }

    // Declared before the driver, so it exists first and is destroyed last.
    FakeAlerts alerts_;
    UpdateAlerts driver_;
};

} // namespace

TEST_F(UpdateAlertsTest, OffersANewVersionWithItsNotesAndTakesTheChoice)
{
    // The numbers are positions in the button list checked below: 0 is "Install Update", 1 is
    // "Skip This Version", 2 is "Remind Me Later".
    const std::pair<int, Choice> answers[] = {{0, Choice::install}, {1, Choice::skip}, {2, Choice::later}};
    for (const auto& [button, expected] : answers) {
        alerts_.setAnswers({button});
        // Empty again in every round, so a callback that is not run fails the comparison instead
        // of passing on the previous answer.
        std::optional<Choice> chosen;
        driver_.showUpdateFound(release(), QStringLiteral("1.0"), [&](Choice choice) { chosen = choice; });
        EXPECT_EQ(chosen, expected);
    }
    // The three rounds show the same release and differ just in the answer, so looking at the last
    // alert is enough.
    const Alert& alert = alerts_.shown().constLast();
    EXPECT_EQ(alert.message, "A new version of Ellowmarch is available!");
    EXPECT_EQ(alert.informativeText,
              "Ellowmarch 1.2 is now available – you have 1.0. Would you like to install it now?");
    EXPECT_EQ(alert.detailedText, "• Faster start\n• <b>Fewer</b> typos");
    EXPECT_EQ(alert.buttons, QStringList({"Install Update", "Skip This Version", "Remind Me Later"}));
}

TEST_F(UpdateAlertsTest, SpeaksGermanWhenTheInterfaceDoes)
{
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    // The choice is ignored because this test looks at the texts alone.
    driver_.showUpdateFound(release(), QStringLiteral("1.0"), [](Choice) {});
    driver_.showError(UpdateError(UpdateError::Kind::signatureInvalid,
                                  QStringLiteral("the signature of version 120 does not match")));
    driver_.showUpToDate(QStringLiteral("1.0"));

    // Stops the test here if an alert is absent, since the indexes below would then be out of
    // range.
    ASSERT_EQ(alerts_.shown().size(), 3);
    EXPECT_EQ(alerts_.shown()[0].message, "Eine neue Version von Ellowmarch ist verfügbar!");
    EXPECT_EQ(alerts_.shown()[0].buttons,
              QStringList({"Update installieren", "Diese Version überspringen", "Später erinnern"}));
    EXPECT_EQ(alerts_.shown()[1].style, Alert::Style::warning);
    EXPECT_EQ(alerts_.shown()[1].message,
              "Das Update ist nicht korrekt signiert und konnte nicht geprüft werden. Es wurde nicht installiert.");
    EXPECT_TRUE(alerts_.shown()[1].informativeText.isEmpty()) << "the updater's English detail is in view";
    // The updater's own wording is not translated, so it belongs in the details and not in the
    // text that a German reader sees first.
    EXPECT_EQ(alerts_.shown()[1].detailedText, "the signature of version 120 does not match");
    EXPECT_EQ(alerts_.shown()[2].message, "Du bist auf dem neuesten Stand!");
    EXPECT_EQ(alerts_.shown()[2].informativeText, "Ellowmarch 1.0 ist die neueste verfügbare Version.");
}

TEST_F(UpdateAlertsTest, EveryErrorHasAMessageOfItsOwnKind)
{
    using Kind = UpdateError::Kind;
    // The two signature kinds are left out because they share one message, which the last line of
    // the test checks.
    const Kind kinds[] = {Kind::configuration,  Kind::feedUnavailable, Kind::feedMalformed, Kind::insecureLink,
                          Kind::downloadFailed, Kind::sizeMismatch,    Kind::downgrade,     Kind::installFailed};
    QStringList messages;
    for (const Kind kind : kinds)
        messages.append(UpdateAlerts::errorMessage(kind));
    // If two of the eight kinds had the same text, seven would remain and the size comparison
    // would fail.
    messages.removeDuplicates();
    EXPECT_EQ(messages.size(), std::size(kinds));
    EXPECT_EQ(UpdateAlerts::errorMessage(Kind::signatureMissing), UpdateAlerts::errorMessage(Kind::signatureInvalid));
}

TEST_F(UpdateAlertsTest, AsksWhetherToRestartIntoTheInstalledVersion)
{
    // One answer is used up per alert: the first call gets 0 and replies true, the second gets 1
    // and replies false.
    alerts_.setAnswers({0, 1});
    QList<bool> replies;
    driver_.showInstalled(release(), [&](bool restartNow) { replies.append(restartNow); });
    driver_.showInstalled(release(), [&](bool restartNow) { replies.append(restartNow); });
    EXPECT_EQ(replies, QList<bool>({true, false}));
    EXPECT_EQ(alerts_.shown()[0].message, "Ellowmarch 1.2 is installed.");
    EXPECT_EQ(alerts_.shown()[0].buttons, QStringList({"Restart Now", "Later"}));
}

TEST_F(UpdateAlertsTest, ShowsProgressThatTheUserCanCancel)
{
    int cancelled = 0;
    driver_.showDownloadStarted(release(), [&] { ++cancelled; });
    QProgressDialog* window = driver_.progressWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->labelText(), "Downloading Ellowmarch 1.2…");

    driver_.showDownloadProgress(50, 200);
    // 50 of 200 bytes is a quarter, so four times the value must equal the maximum, whatever scale
    // the window uses.
    EXPECT_EQ(window->value() * 4, window->maximum());

    window->findChild<QPushButton*>()->click();
    EXPECT_EQ(cancelled, 1);
    driver_.dismissProgress();
    // Deferred deletions wait for an event loop, and none runs in this test. They are delivered by
    // hand so that the window is really gone before the driver is asked for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(driver_.progressWindow());
}
