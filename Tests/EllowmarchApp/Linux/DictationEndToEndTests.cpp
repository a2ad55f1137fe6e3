#include "Base/UserDefaults.h"
#include "LocalInference/SpeechModelFile.h"
#include "LocalInference/WhisperEngine.h"
#include "Platform/KeyCodeTable.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "Support/Linux/ProgramAccessibility.h"
#include "Support/Linux/ProgramEnvironment.h"
#include "Support/Linux/ProgramWindowsOnScreen.h"
#include "Support/Linux/TargetWindow.h"
#include "Support/Linux/XTestInjector.h"
#include "Support/TestData.h"
#include "SystemIntegration/SettingsKeys.h"
#include "Tokenizers/TiktokenVocabulary.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <csignal>
#include <xcb/xcb.h>

namespace {

namespace Screen = ProgramWindowsOnScreen;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A random-weight speech model of the base variant's file name with the real vocabulary,
// placed where the program keeps a downloaded and verified model: the program pins the
// checksums of the published models, so a hub could not hand it random weights.
void installSyntheticBaseModel(const QString& dataHome)
{
    SpeechRecognizer::SyntheticModel model;
    model.encoderLayers = 1;
    model.decoderLayers = 1;
    model.vocabulary = Tokenizers::TiktokenVocabulary::read(TestData::path("whisper/multilingual.tiktoken"));
    const WhisperModelVariant base = WhisperModelVariant::base;
    const QString folder =
        dataHome + "/Ellowmarch/Models/models/" + WhisperEngine::speechModelRepository + '/' + base.rawValue();
    ASSERT_TRUE(QDir().mkpath(folder));
    model.write((folder + '/' + SpeechModelFile::of(base).name).toStdString());
    QFile marker(folder + '/' + WhisperEngine::completionMarker);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
}

// A user's folders before the program starts: the model in place, English, no sounds. A
// returning user has finished the setup wizard and dictates with the right Alt key; a new
// user has chosen no key and dictates with the one the program offers.
void prepareHome(const QTemporaryDir& home, bool returningUser)
{
    installSyntheticBaseModel(home.filePath("XDG_DATA_HOME"));
    UserDefaults settings(home.filePath("XDG_CONFIG_HOME/Ellowmarch/settings.json"));
    settings.setString(SettingsKeys::whisperModel, "openai_whisper-base");
    settings.setString(SettingsKeys::language, "en");
    settings.setBool(SettingsKeys::soundFeedback, false);
    if (returningUser) {
        settings.setString(SettingsKeys::triggerKey, "rightOption");
        settings.setBool(SettingsKeys::onboardingCompleted, true);
    }
}

// The keyboard layout of the harness's X server for the holder's lifetime. The program tests
// run alone (RUN_SERIAL), so no other test types meanwhile.
class ServerKeyboardLayout {
public:
    explicit ServerKeyboardLayout(const QString& layout)
    {
        QProcess query;
        query.start("setxkbmap", {"-query"});
        query.waitForFinished();
        for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split('\n'))
            if (line.startsWith("layout:"))
                previous_ = line.section(':', 1).trimmed();
        EXPECT_EQ(QProcess::execute("setxkbmap", {"-layout", layout}), 0);
    }
    ~ServerKeyboardLayout() { QProcess::execute("setxkbmap", {"-layout", previous_.isEmpty() ? "us" : previous_}); }

private:
    QString previous_;
};

xcb_connection_t* x11Connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window that has the keyboard.
xcb_window_t focusedWindow()
{
    auto* focus = xcb_get_input_focus_reply(x11Connection(), xcb_get_input_focus(x11Connection()), nullptr);
    const xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    free(focus);
    return window;
}

QSize windowSize(xcb_window_t window)
{
    auto* geometry = xcb_get_geometry_reply(x11Connection(), xcb_get_geometry(x11Connection(), window), nullptr);
    const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
    free(geometry);
    return size;
}

// How many pixels of the window's rows from `top` to `bottom` are the green of the
// success messages (text and symbols drawn in the system green).
int greenPixels(xcb_window_t window, int top, int bottom)
{
    const QSize size = windowSize(window);
    auto* image = xcb_get_image_reply(
        x11Connection(),
        xcb_get_image(x11Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, size.width(), size.height(), ~0u),
        nullptr);
    if (!image)
        return 0;
    const uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    int count = 0;
    for (int y = top; y < bottom && y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int at = 4 * (y * size.width() + x);
            if (at + 2 >= length)
                break;
            const int blue = data[at], green = data[at + 1], red = data[at + 2];
            count += green > 150 && red < 120 && blue < 140;
        }
    }
    free(image);
    return count;
}

// The key that types a space, as the test's X server numbers it.
XKeyCode spaceKey()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return XKeyCode();
    const XKeyCode key(static_cast<quint8>(XKeysymToKeycode(display, XK_space)));
    XCloseDisplay(display);
    return key;
}

// The built program as a user starts it, with settings, data and logs in folders of the
// test and the speech model from the test's hub. Its widgets are on the accessibility bus when
// the test reads them there.
class RunningProgram {
public:
    enum class Widgets { unread, readOnTheAccessibilityBus };

    explicit RunningProgram(const QTemporaryDir& home, Widgets widgets = Widgets::unread)
    {
        // Nothing is fetched: the model is in place, and tests never reach the network.
        QProcessEnvironment environment = ProgramEnvironment::inHome(home, "http://127.0.0.1:9");
        if (widgets == Widgets::readOnTheAccessibilityBus)
            environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral(ELLOWMARCH_PROGRAM), {});
    }

    ~RunningProgram()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(10000))
            process_.kill();
    }

    QProcess& process() { return process_; }

private:
    QProcess process_;
};

TEST(EllowmarchProgramDictation, HoldingRightAltDictatesIntoTheFocusedFieldAndRestoresTheClipboard)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/multilingual.tiktoken");
    QTemporaryDir home;
    prepareHome(home, true);
    const QString speech = home.filePath("speech.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", speech, "Please send the report to the team before noon."}), 0);
    const QString micSink = qEnvironmentVariable("ELLOWMARCH_TEST_MIC_SINK");
    ASSERT_FALSE(micSink.isEmpty()) << "no virtual microphone: this test runs inside scripts/test";

    TargetWindow target;
    target.command("plain");
    QGuiApplication::clipboard()->setText("what the user had copied");

    RunningProgram program(home);
    const QString log = home.filePath("XDG_STATE_HOME/Ellowmarch/Ellowmarch.log");
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(log).contains("berwachung aktiv."); }, 30000))
        << "the program does not watch the trigger key";
    // A returning user finds the hub in front after the start; the user then goes back to the field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Screen::focusedProcess() == program.process().processId(); }, 10000))
        << "the hub does not open at start-up";
    target.command("plain");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Screen::focusedProcess() == target.processId(); }, 5000));

    XTestInjector keys;
    ASSERT_TRUE(keys.isConnected());
    const XKeyCode rightAlt = *KeyCodeTable::toX(MacKeyCode::rightOption);
    keys.press(rightAlt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(log).contains("Aufnahme gestartet"); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen::panelShows(program.process().processId()); }, 5000))
        << "no status panel while recording";
    QProcess player;
    player.start("paplay", {"-d", micSink, speech});
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 30000));
    QTest::qWait(300);
    keys.release(rightAlt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(log).contains("Starte Pipeline"); }, 10000))
        << contents(log).toStdString();
    EXPECT_TRUE(Screen::panelShows(program.process().processId())) << "no status panel while processing";

    const QString historyFile = home.filePath("XDG_DATA_HOME/Ellowmarch/history.json");
    const auto entries = [&] { return QJsonDocument::fromJson(contents(historyFile)).array(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entries().isEmpty(); }, 180000)) << "no history entry\n"
                                                                               << contents(log).toStdString();
    const QJsonObject entry = entries().first().toObject();
    EXPECT_FALSE(entry.value("rawText").toString().isEmpty());
    const QString inserted = entry.value("text").toString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.plainText() == inserted.simplified(); }, 10000))
        << "field: " << target.plainText().toStdString() << "\nhistory: " << inserted.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::clipboard()->text() == QLatin1String("what the user had copied"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Screen::panelShows(program.process().processId()); }, 5000))
        << "the status panel stays after the dictation";
}

struct NewUsersKeyboard {
    const char* layout;
    // The key the program offers while none is chosen: right Alt, unless the layout makes it
    // AltGr; then right Ctrl.
    MacKeyCode defaultKey;
    // Right Alt with another key is a take cancelled at once where right Alt is the key.
    int startsWithTheChord;
};

void PrintTo(const NewUsersKeyboard& keyboard, std::ostream* out)
{
    *out << keyboard.layout;
}

class EllowmarchProgramOnboarding : public testing::TestWithParam<NewUsersKeyboard> {};

TEST_P(EllowmarchProgramOnboarding, ANewUserGoesThroughTheWizardToAFirstDictationInItsPracticeField)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/multilingual.tiktoken");
    const ServerKeyboardLayout layout(GetParam().layout);
    QTemporaryDir home;
    prepareHome(home, false);
    const QString speech = home.filePath("speech.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", speech, "Hello Ellowmarch, testing my first dictation!"}), 0);
    const QString micSink = qEnvironmentVariable("ELLOWMARCH_TEST_MIC_SINK");
    ASSERT_FALSE(micSink.isEmpty()) << "no virtual microphone: this test runs inside scripts/test";

    RunningProgram program(home, RunningProgram::Widgets::readOnTheAccessibilityBus);
    const QString log = home.filePath("XDG_STATE_HOME/Ellowmarch/Ellowmarch.log");
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(log).contains("berwachung aktiv."); }, 30000))
        << "the program does not watch the trigger key";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Screen::focusedProcess() == program.process().processId(); }, 10000))
        << "the wizard does not open at the first start";
    const xcb_window_t wizard = focusedWindow();
    ASSERT_EQ(windowSize(wizard), QSize(1020, 660));

    // Continue has the keyboard on every step: four presses lead to the practice step, where the
    // finish button takes its place. Each press waits for the step it leads to, as a user does: a
    // press that followed the last release before the program read it would be taken for the
    // key's repeat.
    XTestInjector keys;
    ASSERT_TRUE(keys.isConnected());
    const XKeyCode space = spaceKey();
    const auto buttons = [&] { return ProgramAccessibility::shownButtons(program.process().processId()); };
    for (int step = 1; step < 5; ++step) {
        std::optional<QStringList> before;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (before = buttons()).has_value(); }, 10000))
            << "the wizard's buttons are not on the accessibility bus";
        keys.tap(space);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<QStringList> now = buttons();
                return now && *now != *before;
            },
            10000))
            << "Space on step " << step << " does not go on; the step shows " << before->join(", ").toStdString();
    }
    ASSERT_TRUE(buttons().value_or(QStringList()).contains("Launch Ellowmarch Now"))
        << "the wizard does not reach its practice step";
    const int top = 300, bottom = 660 - 90;
    EXPECT_EQ(greenPixels(wizard, top, bottom), 0) << "a success line before any dictation";

    // An AltGr character («@» on a German keyboard) is typing, not a dictation.
    const XKeyCode keyQ(24);
    keys.press(*KeyCodeTable::toX(MacKeyCode::rightOption));
    keys.tap(keyQ);
    keys.release(*KeyCodeTable::toX(MacKeyCode::rightOption));
    const XKeyCode key = *KeyCodeTable::toX(GetParam().defaultKey);
    keys.press(key);
    const int starts = GetParam().startsWithTheChord + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents(log).count("Aufnahme gestartet") == starts; }, 10000))
        << contents(log).toStdString();
    QProcess player;
    player.start("paplay", {"-d", micSink, speech});
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 30000));
    QTest::qWait(300);
    keys.release(key);

    const QString historyFile = home.filePath("XDG_DATA_HOME/Ellowmarch/history.json");
    const auto entries = [&] { return QJsonDocument::fromJson(contents(historyFile)).array(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entries().isEmpty(); }, 180000)) << "no history entry\n"
                                                                               << contents(log).toStdString();
    // The status panel, a window of its own, is gone before the wizard is looked at.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Screen::panelShows(program.process().processId()); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return greenPixels(wizard, top, bottom) > 50; }, 10000))
        << "the practice field shows no dictation\n"
        << contents(log).toStdString();
    EXPECT_EQ(entries().size(), 1) << "a dictation of its own for the AltGr character";
    UserDefaults settings(home.filePath("XDG_CONFIG_HOME/Ellowmarch/settings.json"));
    EXPECT_FALSE(settings.contains(SettingsKeys::onboardingCompleted)) << "only the finish button sets the flag";
    EXPECT_FALSE(settings.contains(SettingsKeys::triggerKey)) << "the key offered is not written";
}

INSTANTIATE_TEST_SUITE_P(Layouts, EllowmarchProgramOnboarding,
                         testing::Values(NewUsersKeyboard{"us", MacKeyCode::rightOption, 1},
                                         NewUsersKeyboard{"de", MacKeyCode::rightCommand, 0}),
                         [](const auto& info) { return std::string(info.param.layout); });

} // namespace
