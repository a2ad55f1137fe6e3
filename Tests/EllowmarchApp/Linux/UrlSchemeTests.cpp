#include "Base/UserDefaults.h"
#include "PrivateSessionBus.h"
#include "Support/Linux/ProgramWindowsOnScreen.h"
#include "Support/Linux/TargetWindow.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

namespace Screen = ProgramWindowsOnScreen;

// The program's surroundings for one test: its own session bus and its own runtime, state,
// settings and data folders, so its single-instance socket, log and desktop entries meet
// no other test.
class ProgramHome {
public:
    ProgramHome()
    {
        for (const char* folder : {"runtime", "state", "config", "data"})
            QDir(folder_.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
        environment.insert(QStringLiteral("HF_ENDPOINT"), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), path("state"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        return environment;
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments = {},
               const QProcessEnvironment& extra = {}) const
    {
        QProcessEnvironment environment = this->environment();
        environment.insert(extra);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
    }

    bool isListening() const
    {
        return QFileInfo::exists(path("runtime") + QStringLiteral("/app.ellowmarch.Ellowmarch.socket"));
    }

    int logged(const QString& message) const
    {
        QFile log(path("state") + QStringLiteral("/Ellowmarch/Ellowmarch.log"));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(log.readAll()).count(message));
    }

    QString path(const char* folder) const { return folder_.filePath(QString::fromLatin1(folder)); }

private:
    QTemporaryDir folder_;
    PrivateSessionBus bus_;
};

const QString program = QStringLiteral(ELLOWMARCH_PROGRAM);
const QString urlReceived = QStringLiteral("URL-Event empfangen");

void endCleanly(QProcess& running)
{
    ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(10000));
    EXPECT_EQ(running.exitCode(), 0);
}

TEST(UrlScheme, ALaterLaunchHandsItsUrlToTheRunningProgramAndEnds)
{
    ProgramHome home;
    QProcess first;
    home.start(first, program);
    QTRY_VERIFY_WITH_TIMEOUT(home.isListening(), 20000);

    for (const QString& url :
         {QStringLiteral("ellowmarch://hub?tab=settings"), QStringLiteral("ellowmarch://scratchpad")}) {
        QProcess later;
        home.start(later, program, {url});
        ASSERT_TRUE(later.waitForFinished(10000)) << "the later launch is still running";
        EXPECT_EQ(later.exitCode(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(home.logged(urlReceived), 2, 10000);
    EXPECT_EQ(first.state(), QProcess::Running);
    endCleanly(first);
}

TEST(UrlScheme, XdgOpenReachesTheRunningProgramThroughTheInstalledDesktopEntry)
{
    ProgramHome home;
    QProcess install;
    home.start(install, QStringLiteral(ELLOWMARCH_SOURCE_DIR "/scripts/install-desktop-entry"),
               {QStringLiteral(ELLOWMARCH_BUILD_DIR)});
    ASSERT_TRUE(install.waitForFinished(30000));
    ASSERT_EQ(install.exitCode(), 0);

    QProcess first;
    home.start(first, program);
    QTRY_VERIFY_WITH_TIMEOUT(home.isListening(), 20000);
    QProcess open;
    home.start(open, QStringLiteral("xdg-open"), {QStringLiteral("ellowmarch://toggle")});
    ASSERT_TRUE(open.waitForFinished(20000));
    EXPECT_EQ(open.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(home.logged(urlReceived), 1, 10000);
    endCleanly(first);
}

// xdg-open ellowmarch://toggle while the program is not running starts it for that dictation:
// it raises no window of its own, so the field in front keeps the keyboard and is where the
// text goes, not the program's own window.
TEST(UrlScheme, AStartForTheToggleUrlRaisesNoWindowAndLeavesTheFieldInFront)
{
    ProgramHome home;
    UserDefaults settings(home.path("config") + QStringLiteral("/Ellowmarch/settings.json"));
    settings.setBool(SettingsKeys::onboardingCompleted, true);
    settings.setBool(SettingsKeys::soundFeedback, false);
    TargetWindow target;
    target.command(QStringLiteral("plain"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Screen::focusedProcess() == target.processId(); }, 5000));

    QProcess started;
    home.start(started, program, {QStringLiteral("ellowmarch://toggle")});
    QTRY_COMPARE_WITH_TIMEOUT(home.logged(QStringLiteral("Aufnahme gestartet")), 1, 20000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen::panelShows(started.processId()); }, 5000))
        << "no status panel for the dictation";
    EXPECT_TRUE(Screen::shown(started.processId()).empty()) << "a window of the program opened";
    EXPECT_EQ(Screen::focusedProcess(), target.processId());
    endCleanly(started);
}

// A dictation started by URL plays the start sound and opens the microphone; the program ends
// right after, while the sound server still talks to it. Every PulseAudio connection in the
// process, the sound library's included, must be torn down under its main loop's lock, or the
// client library's main loop may abort the process at exit.
TEST(UrlScheme, EndingRightAfterADictationStartedTearsDownEverySoundServerConnectionSafely)
{
    ProgramHome home;
    const QString report = home.path("state") + QStringLiteral("/pulse-lock-check");
    QProcessEnvironment check;
    check.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PULSE_LOCK_CHECK));
    check.insert(QStringLiteral("PULSE_LOCK_CHECK_REPORT"), report);
    QProcess first;
    home.start(first, program, {}, check);
    QTRY_VERIFY_WITH_TIMEOUT(home.isListening(), 20000);

    QProcess later;
    home.start(later, program, {QStringLiteral("ellowmarch://toggle")});
    ASSERT_TRUE(later.waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(home.logged(urlReceived), 1, 10000);
    endCleanly(first);
    QFile findings(report);
    EXPECT_FALSE(findings.exists()) << (findings.open(QIODevice::ReadOnly) ? findings.readAll().toStdString() : "");
}

} // namespace
