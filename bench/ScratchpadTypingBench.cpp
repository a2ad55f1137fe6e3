// Typing into the scratchpad: how long the main thread is busy with one keystroke, from the key
// event to the stored text, with the settings in a file on the disk as in the program. The
// editor is the scratchpad's own view over the real controller and settings; the keys come at a
// typist's pace, so each may find the previous save done. The table shows, for a short note and
// a long one, the median, the 90th percentile and the longest keystroke.
//
// Usage (offscreen, needs no services):
//   build/bench/scratchpad_typing_bench [--keys N] [--pause-ms M] [--folder DIR]
//   --folder DIR   where the settings file is written (a fresh folder in the temporary folder)
#include "Base/QtScheduler.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadView.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeKeyboardLayout.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    int keys = 300;
    int pauseMs = 60;
    QString folder;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--keys"))
            options.keys = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--pause-ms"))
            options.pauseMs = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--folder"))
            options.folder = arguments[i + 1];
    }
    return options;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * double(values.size())))];
}

// A note of about this many characters, in lines of words as people write them.
QString note(qsizetype characters)
{
    const QString line = QStringLiteral("Call the printer about the proofs, then send the figures to the team.\n");
    QString text;
    while (text.size() < characters)
        text += line;
    return text.left(characters);
}

// Milliseconds of each keystroke, typed at the end of a note of about noteBytes characters.
std::vector<double> type(const QString& settingsPath, qsizetype noteBytes, const Options& options)
{
    UserDefaults defaults(settingsPath);
    UserDefaults::setStandard(&defaults);
    defaults.setString(SettingsKeys::scratchpadContent, note(noteBytes));
    std::vector<double> milliseconds;
    {
        ScratchpadController controller;
        ScratchpadView view(controller);
        view.resize(720, 520);
        view.show();
        QTextEdit& editor = view.editor();
        editor.moveCursor(QTextCursor::End);
        const QString text = QStringLiteral("the quick brown fox jumps over the lazy dog ");
        for (int i = 0; i < options.keys; ++i) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(&editor, text[i % text.size()].toLatin1());
            milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
            QApplication::processEvents();
            QThread::msleep(static_cast<unsigned long>(options.pauseMs));
        }
    }
    UserDefaults::setStandard(nullptr);
    return milliseconds;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(QApplication::arguments());
    QtScheduler scheduler;
    FakeDesktopAppearance appearance;
    FakeKeyboardLayout layout;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;

    QTemporaryDir temporary;
    const QString folder = options.folder.isEmpty() ? temporary.path() : options.folder;
    std::printf("%d keys, %d ms apart; settings in %s\n", options.keys, options.pauseMs, qPrintable(folder));
    std::printf("%-12s %10s %10s %10s\n", "note", "median ms", "p90 ms", "max ms");
    for (const qsizetype bytes : {qsizetype(100), qsizetype(50000)}) {
        const std::vector<double> times = type(folder + QStringLiteral("/settings-%1.json").arg(bytes), bytes, options);
        std::printf("%-12s %10.3f %10.3f %10.3f\n", qPrintable(QStringLiteral("%1 chars").arg(bytes)),
                    percentile(times, 0.5), percentile(times, 0.9), *std::max_element(times.begin(), times.end()));
    }
    return 0;
}
