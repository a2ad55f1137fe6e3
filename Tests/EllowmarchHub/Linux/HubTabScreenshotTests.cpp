/*
 * Draws the hub's tabs one at a time in windows of their own and checks a background pixel of
 * each. A test prepares the data, then hands shoot() a function that builds the tab; shoot() calls
 * it again for every mix of appearance and language. The views find the history, settings and
 * trigger key through shared instances, which the fixture sets before a test and clears after it.
 * Whatever state a picture should show must therefore be in place before shoot() is called, or be
 * set up inside the function.
 */
#include "Base/PreferredLanguages.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Dictionary/DictionaryAndSnippetsView.h"
#include "EllowmarchHub/FileTranscriber/FileTranscriberDropView.h"
#include "EllowmarchHub/History/HistoryListView.h"
#include "EllowmarchHub/Services/HistoryManager.h"
#include "EllowmarchHub/Services/SnippetManager.h"
#include "EllowmarchHub/StyleStudio/CustomModesStudioView.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "LocalInference/PersonalDictionaryInjector.h"
#include "Platform/Linux/X11KeyboardLayout.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeMediaDecoder.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/InMemoryLogStore.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/Linux/ScreenCapture.h"
#include "SystemIntegration/DefaultTriggerKey.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each tab in a window of the hub's detail size on the real X server, in both appearances
// and both languages. What the screen shows of it goes to $ELLOWMARCH_SCREENSHOT_DIR when that
// is set; the test itself checks that the window's canvas is the theme's.
class HubTabScreenshotTest : public testing::Test {
protected:
    // The members already exist when this body runs, so the shared pointers are set to finished
    // objects.
    HubTabScreenshotTest()
    {
        scheduler.makeMain();
        UserDefaults::setStandard(&defaults);
        HistoryManager::setShared(&history);
        DefaultTriggerKey::setShared(&defaultTriggerKey);
    }
    // This body runs before the members are destroyed, so no shared pointer is left aimed at a
    // dead object.
    ~HubTabScreenshotTest() override
    {
        DefaultTriggerKey::setShared(nullptr);
        PreferredLanguages::setOverride(std::nullopt);
        HistoryManager::setShared(nullptr);
        UserDefaults::setStandard(nullptr);
    }

    // Takes a function and not a widget because four windows are made for each name, two
    // appearances by two languages, and each window owns its tab and deletes it at the end of its
    // round.
    void shoot(const QString& name, const std::function<QWidget*()>& makeTab)
    {
        const QString folder = qEnvironmentVariable("ELLOWMARCH_SCREENSHOT_DIR");
        for (auto scheme : {DesktopAppearance::ColorScheme::light, DesktopAppearance::ColorScheme::dark}) {
            desktop.setColorScheme(scheme);
            for (const char* language : {"en", "de"}) {
                // Set before makeTab() runs, so that the tab builds its texts in this language.
                PreferredLanguages::setOverride(QStringList{language});
                QWidget window;
                window.setWindowTitle(name);
                ThemedWindow::follow(window);
                // The window paints its own palette background, which shows wherever the tab
                // leaves it uncovered; the pixel check below relies on that.
                window.setAutoFillBackground(true);
                window.setBackgroundRole(QPalette::Window);
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(makeTab());
                window.resize(860, 620);
                window.show();
                // A failed ASSERT leaves only this function, so the test that called it goes on to
                // its next picture.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                // Real time for Qt and the X server to finish drawing; it does not move the
                // virtual scheduler.
                QTest::qWait(50);
                const QImage image = window.grab().toImage();
                // Two pixels in from the lower left corner, a place where the tabs put nothing of
                // their own.
                EXPECT_EQ(image.pixelColor(2, image.height() - 2).rgb(), EllowmarchTheme::canvasBackground().rgb())
                    << qPrintable(name);
                if (!folder.isEmpty()) {
                    const QString schemeName = scheme == DesktopAppearance::ColorScheme::dark ? "dark" : "light";
                    // The check above used grab(), which renders the widget itself; the kept
                    // picture is taken from the screen. A name comes out as history-dark-de.png.
                    ScreenCapture::window(window).save(
                        QDir(folder).filePath(QStringLiteral("%1-%2-%3.png").arg(name, schemeName, language)));
                }
            }
        }
    }

    // Members are destroyed in reverse order, so the scheduler, declared first, outlives
    // everything that may still have tasks on it.
    VirtualScheduler scheduler;
    InMemoryLogStore log;
    FakePasteboard pasteboard;
    FakeDesktopAppearance desktop;
    // The history's key cap is the one the program watches on this server's layout.
    X11KeyboardLayout keyboardLayout;
    // Takes the layout declared just before it, so the two must keep this order.
    DefaultTriggerKey defaultTriggerKey{false, keyboardLayout};
    UserDefaults defaults;
    QTemporaryDir folder;
    // Built from a path in the folder, which therefore has to be declared first.
    HistoryManager history{folder.filePath("history.json")};
};

TEST_F(HubTabScreenshotTest, History)
{
    // Must come before the first add(), since later pictures share the same history.
    shoot("history-empty", [] { return new HistoryListView; });
    history.add("Let's meet at ten tomorrow in the small conference room.",
                "lets meet at ten tomorrow in the small "
                "conference room",
                "Slack", false, 4.0);
    history.add("Make this more formal.", "make this more formal", "Mail", true, 2.0);
    history.add(QString::fromUtf8("Das Café ist ab Montag wieder geöffnet."),
                QString::fromUtf8("Das Café ist ab Montag wieder geöffnet."), "Notes", false, 3.0);
    shoot("history", [] { return new HistoryListView; });
    // No entry contains this text, so the picture shows a search without results.
    shoot("history-search", [] {
        auto* view = new HistoryListView;
        view->viewModel().setSearchText("zzz");
        return view;
    });
}

TEST_F(HubTabScreenshotTest, DictionaryAndSnippets)
{
    UserDefaults terms;
    PersonalDictionaryInjector dictionary(terms);
    SnippetManager snippets(folder.filePath("snippets.json"));
    // A manager on a new file may already hold snippets; they are removed so that the picture is
    // really empty.
    for (const Snippet& snippet : snippets.allSnippets())
        snippets.deleteSnippet(snippet.id);
    // The list is emptied between the two injectors: the first was made on untouched settings, the
    // second on an empty list.
    terms.setStringList(SettingsKeys::personalDictionary, {});
    PersonalDictionaryInjector empty(terms);
    shoot("dictionary-empty", [&] { return new DictionaryAndSnippetsView(empty, snippets); });

    snippets.add("my signature", "Best regards,\nAnna Berger\nHead of Operations");
    // Four repeats make 164 characters without a line break, against the short lines of the
    // signature, to show how a long text is laid out.
    snippets.add("address", QString("Lindenstrasse 12, 10969 Berlin, Germany. ").repeated(4));
    shoot("dictionary", [&] { return new DictionaryAndSnippetsView(dictionary, snippets); });
}

TEST_F(HubTabScreenshotTest, FileTranscription)
{
    FakeMediaDecoder decoder;
    const QString path = folder.filePath("interview.m4a");
    // An empty file is enough: it only has to exist, because the fake decoder answers for this
    // path with the samples set below.
    QFile(path).open(QIODevice::WriteOnly);
    decoder.setSamples(path, std::vector<float>(16000 * 12, 0.f));
    // Stands in for the speech engine: the first coroutine ends at once, the second ignores the
    // samples and gives a fixed text, so the pictures are the same on every run.
    const FileTranscriberViewModel::SpeechEngine engine{
        []() -> Async<> { co_return; },
        [](std::vector<float>) -> Async<QString> {
            co_return QStringLiteral("Thanks for joining. Today we look at the quarterly numbers and the plan for "
                                     "the new office.");
        }};
    shoot("transcription-empty", [&] { return new FileTranscriberDropView(engine); });
    shoot("transcription", [&] {
        auto* view = new FileTranscriberDropView(engine);
        view->viewModel().processFile(path);
        // Runs the job to its end before the view is shown, so the picture has the finished text.
        scheduler.runAll();
        return view;
    });
    // The same start without running the scheduler: the job stays where processFile() left it,
    // which is the state to be drawn.
    shoot("transcription-running", [&] {
        auto* view = new FileTranscriberDropView(engine);
        view->viewModel().processFile(path);
        return view;
    });
}

TEST_F(HubTabScreenshotTest, StyleStudio)
{
    FakeWorkspace workspace;
    RunningApplication slack;
    slack.bundleIdentifier = "com.tinyspeck.slackmacgap";
    slack.localizedName = "Slack";
    // Set before shoot() makes the first view, so that all four pictures have the same application
    // in front.
    workspace.setFrontmostApplication(slack);
    shoot("studio", [] { return new CustomModesStudioView; });
}

} // namespace
