/*
 * Starts the built program as a child process on a private session bus and judges it from outside:
 * by its signal mask in /proc, its tray item and menu over D-Bus, its windows, its log and its
 * exit. For the tray tests the fixture puts a fake watcher on the bus first; start() then waits
 * for the program's item and keeps its owner and menu path, which menuItems() and click() use as
 * their address. Each test ends the program itself and checks how it exited.
 */
#include "FakeStatusNotifierWatcher.h"
#include "PrivateSessionBus.h"
#include "Support/Linux/ProgramWindowsOnScreen.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

namespace Screen = ProgramWindowsOnScreen;

// Until the program has its handlers, a signal would end it by the default action.
bool catchesSignals(qint64 pid, std::initializer_list<int> signalNumbers)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that is already gone has no status file and counts as not catching.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        // The mask is hexadecimal, and signal n has bit n - 1: SIGINT (2) is 0x2 and SIGTERM (15)
        // is 0x4000, so both are caught when the mask contains 0x4002.
        const quint64 caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
        return std::all_of(signalNumbers.begin(), signalNumbers.end(),
                           [caught](int signalNumber) { return caught & (quint64{1} << (signalNumber - 1)); });
    }
    return false;
}

// The program on a session bus of its own, so tray hosts of other tests never see it, and
// with a runtime folder of its own (the folder of a test), so no other running program takes
// the launch.
void startProgram(QProcess& program, const PrivateSessionBus& bus, const QTemporaryDir& runtime,
                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // The tests look up menu items by their English labels.
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
    // The speech model it fetches at start comes from nowhere: tests never reach the network.
    environment.insert(QStringLiteral("HF_ENDPOINT"), QStringLiteral("http://127.0.0.1:9"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ELLOWMARCH_PROGRAM), {});
}

// The environment of a new user: settings, data, state and cache folders inside `home`, all
// empty at the start.
QProcessEnvironment freshUserFolders(const QTemporaryDir& home)
{
    // XDG_RUNTIME_DIR is not set here, as startProgram() replaces it in whatever environment it is
    // given.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(folder, home.filePath(folder));
    return environment;
}

// A program killed by the signal's default action would report CrashExit, so a normal exit with
// code 0 shows that it shut down through its own code. A failed ASSERT leaves only this helper;
// the calling test goes on.
void expectCleanExit(QProcess& program)
{
    ASSERT_TRUE(program.waitForFinished(10000)) << "the program is still running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// The labels of a com.canonical.dbusmenu layout by item id, children included.
void collectLabels(const QDBusArgument& item, std::map<QString, int>& idsByLabel)
{
    int id = 0;
    QVariantMap properties;
    // The argument is a stream and has to be read in the order of its type: id, property map, then
    // an array of variants that each wrap a child of the same shape.
    item.beginStructure();
    item >> id >> properties;
    item.beginArray();
    while (!item.atEnd()) {
        QDBusVariant child;
        item >> child;
        collectLabels(qvariant_cast<QDBusArgument>(child.variant()), idsByLabel);
    }
    item.endArray();
    item.endStructure();
    // The item is entered after its children, so where labels repeat the last one read wins, and a
    // parent replaces a descendant of the same label. Items without a label share the empty key.
    idsByLabel[properties.value(QStringLiteral("label")).toString()] = id;
}

// Get answers with a variant around the value, so one layer is unwrapped here. An error reply
// gives an invalid QVariant, which callers see as an empty path or argument.
QVariant itemProperty(const QDBusConnection& connection, const QString& owner, const QString& name)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(owner, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = connection.call(get);
    return reply.type() == QDBusMessage::ReplyMessage ? qvariant_cast<QDBusVariant>(reply.arguments().first()).variant()
                                                      : QVariant();
}

// The widest picture of a StatusNotifierItem icon (an array of width, height and ARGB data).
int largestIconWidth(const QDBusArgument& pixmaps)
{
    int largest = 0;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> argb;
        pixmaps.endStructure();
        // A picture counts only when its data fits its size at four bytes per pixel: 22 by 22
        // needs 1936 bytes. An icon with no such picture leaves the result at 0.
        if (argb.size() == qsizetype{4} * width * height)
            largest = std::max(largest, width);
    }
    pixmaps.endArray();
    return largest;
}

TEST(EllowmarchProgramTest, StaysRunningWithoutATrayUntilATerminationSignalEndsItCleanly)
{
    // Each signal gets a new bus, runtime folder and program, since the first one has ended its
    // program.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signalNumber));
        PrivateSessionBus bus;
        ASSERT_TRUE(bus.isRunning());
        QTemporaryDir runtime;
        QProcess program;
        startProgram(program, bus, runtime);
        ASSERT_TRUE(program.waitForStarted(5000));
        bool ready = false;
        // Up to 200 looks, 50 ms apart, give the program about ten seconds; the loop stops early
        // when it dies, and the assertion below then fails.
        for (int i = 0; i < 200 && !ready && program.state() == QProcess::Running; ++i) {
            ready = catchesSignals(program.processId(), {SIGTERM, SIGINT});
            if (!ready)
                QThread::msleep(50);
        }
        ASSERT_TRUE(ready) << "the program did not start watching for termination signals";
        // False is the good result here: the wait timed out and the program is still running.
        EXPECT_FALSE(program.waitForFinished(300)) << "the program ended by itself";

        ::kill(static_cast<pid_t>(program.processId()), signalNumber);
        expectCleanExit(program);
    }
}

// The program beside a tray host on a session bus of its own: its tray menu is read and
// clicked over the bus, as a desktop panel does.
class EllowmarchProgramTrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        // The object is exported before the name is taken, so a client that sees the name finds
        // the object behind it. Both come before start(), and a failed assertion here keeps the
        // test body from running.
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    }

    // Starts the program and waits for its tray icon; false when none was registered.
    bool start(QProcess& program, const QTemporaryDir& runtime,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        startProgram(program, bus, runtime, environment);
        // The wait runs the event loop, which delivers the program's registration call to the
        // watcher in this process.
        if (!registered.wait(10000))
            return false;
        // The owner is the program's bus name taken from the call itself, not the service string
        // it passed.
        owner = registered.first().first().toString();
        menuPath = itemProperty(connection, owner, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        return true;
    }

    // The ids of the tray menu's items by label, submenus included.
    std::map<QString, int> menuItems() const
    {
        QDBusMessage getLayout = QDBusMessage::createMethodCall(
            owner, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        // Parent 0 is the menu's root, depth -1 asks for the whole tree, and the empty list asks
        // for all properties.
        getLayout << 0 << -1 << QStringList();
        const QDBusMessage layout = connection.call(getLayout);
        std::map<QString, int> idsByLabel;
        // An error is recorded as a failure but still yields an empty map, so callers that poll
        // can go on.
        EXPECT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
        if (layout.type() == QDBusMessage::ReplyMessage)
            collectLabels(qvariant_cast<QDBusArgument>(layout.arguments().at(1)), idsByLabel);
        return idsByLabel;
    }

    void click(const QString& label) const
    {
        // The layout is read anew for each click, so the id belongs to the menu as it is now.
        const std::map<QString, int> idsByLabel = menuItems();
        ASSERT_TRUE(idsByLabel.contains(label)) << label.toStdString();
        QDBusMessage event = QDBusMessage::createMethodCall(owner, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                            QStringLiteral("Event"));
        // The arguments must match the method's types: id, event name, data as a variant and an
        // unsigned timestamp, hence the QDBusVariant wrapper and 0u.
        event << idsByLabel.at(label) << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString()))
              << 0u;
        connection.call(event);
    }

    // The order of these members matters: connection is initialized from bus and the spy from
    // watcher. Destruction runs in reverse, so the daemon ends last.
    PrivateSessionBus bus;
    QDBusConnection connection = bus.connection();
    FakeStatusNotifierWatcher watcher;
    QSignalSpy registered{&watcher, &FakeStatusNotifierWatcher::itemRegistered};
    // Both are filled by start(); menuItems() and click() need them.
    QString owner;
    QString menuPath;
};

TEST_F(EllowmarchProgramTrayTest, TheQuitItemOfTheTrayMenuEndsTheProgram)
{
    QTemporaryDir runtime;
    QProcess program;
    ASSERT_TRUE(start(program, runtime)) << "no tray icon was registered";

    const QVariant icon = itemProperty(connection, owner, QStringLiteral("IconPixmap"));
    EXPECT_GT(largestIconWidth(qvariant_cast<QDBusArgument>(icon)), 0) << "the tray icon has no picture";
    const std::map<QString, int> idsByLabel = menuItems();
    // The map is flat, so entries of submenus are found just like those of the top level.
    for (const char* label : {"Ellowmarch Hub...", "Paste Latest Transcript", "Scratchpad...", "Dictation Key",
                              "Right Option (\u2325 Option)", "Language", "Auto-Detect", "All Languages",
                              "Whisper Model", "Large-v3-Turbo (Highest accuracy, ~874MB)", "Center HUD Position",
                              "Setup Assistant...", "Show in Taskbar", "Check for Updates..."})
        EXPECT_TRUE(idsByLabel.contains(QString::fromUtf8(label))) << label;

    click(QStringLiteral("Quit Ellowmarch"));
    expectCleanExit(program);
}

// The speech model's hub cannot be reached: the tray menu says why, and its item that tries
// again starts another preparation.
TEST_F(EllowmarchProgramTrayTest, TheTrayMenuSaysWhyTheModelFailedAndTriesAgain)
{
    // One folder serves as the user's home and as the runtime folder.
    QTemporaryDir home;
    QProcess program;
    ASSERT_TRUE(start(program, home, freshUserFolders(home))) << "no tray icon was registered";
    // Each poll reads the menu again, because the label changes once the preparation has failed.
    // Only its beginning is compared, which leaves the detail in parentheses open.
    const auto failureShown = [&] {
        const std::map<QString, int> idsByLabel = menuItems();
        return std::any_of(idsByLabel.begin(), idsByLabel.end(), [](const auto& item) {
            return item.first.startsWith("Loading failed: The model hub could not be reached (");
        });
    };
    EXPECT_TRUE(QTest::qWaitFor(failureShown, 10000)) << "no reason in the tray menu";
    EXPECT_TRUE(menuItems().contains("Whisper · Error"));

    const QString logPath = home.filePath("XDG_STATE_HOME") + "/Ellowmarch/Ellowmarch.log";
    // Counts the preparations noted in the log; a log that cannot be opened counts as 0.
    const auto attempts = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(log.readAll()).count("Starte Vorbereitung")) : 0;
    };
    // Taken before the click and compared with "greater than", so the test does not depend on how
    // many attempts the start itself made.
    const int before = attempts();
    EXPECT_GE(before, 1);
    click("Try Again");
    EXPECT_TRUE(QTest::qWaitFor([&] { return attempts() > before; }, 10000)) << "no new attempt";

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    expectCleanExit(program);
}

// A first launch: the onboarding opens and the hub does not, until the tray menu asks for it.
TEST_F(EllowmarchProgramTrayTest, AFirstLaunchShowsTheOnboardingAndTheTrayMenuOpensTheHubAndTheScratchpad)
{
    QTemporaryDir home;
    QProcess program;
    ASSERT_TRUE(start(program, home, freshUserFolders(home))) << "no tray icon was registered";
    const qint64 processId = program.processId();

    // The onboarding and the hub share the title "Ellowmarch", so only their sizes tell them
    // apart.
    const QSize onboarding(1020, 660);
    const QSize hub(1100, 700);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen::shows(processId, "Ellowmarch", onboarding); }, 10000))
        << "no onboarding at the first launch";
    // Checked once, without waiting, after the onboarding is on screen.
    EXPECT_FALSE(Screen::shows(processId, "Ellowmarch", hub)) << "the hub opened before the onboarding was finished";

    // The onboarding is still unfinished here, so this also shows that the menu opens the hub
    // regardless.
    click(QStringLiteral("Ellowmarch Hub..."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen::shows(processId, "Ellowmarch", hub); }, 10000)) << "no hub";
    click(QStringLiteral("Scratchpad..."));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Screen::shows(processId, "Ellowmarch Scratchpad", QSize(720, 520)); }, 10000))
        << "no scratchpad";

    ::kill(static_cast<pid_t>(processId), SIGTERM);
    expectCleanExit(program);
}

} // namespace
