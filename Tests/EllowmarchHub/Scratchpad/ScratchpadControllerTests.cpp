/*
 * Tests ScratchpadController without a view of its own: what it stores and when, how it joins
 * dictations, copies, exports, and handles its window and shortcut. HubTestEnvironment supplies
 * the settings, clipboard, virtual time and desktops that the tests read back. The settings
 * outlive a controller within one test, so building a second controller stands for a relaunch of
 * the program. Setting the text does not store it; saveContent() and appendDictatedText() do.
 */
#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "Platform/Testing/FakeSavePanel.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

namespace {

const QString englishDefault = "# Ellowmarch Scratchpad\n\nCapture long thoughts, notes, and dictations here...\n";
const QString germanDefault =
    QString::fromUtf8("# Ellowmarch Scratchpad\n\nHalte hier längere Gedanken, Memos und Diktate fest...\n");

using ScratchpadControllerTest = HubTestEnvironment;

TEST_F(ScratchpadControllerTest, TheDefaultTextIsNotStoredUntilTheFirstSaveAndAClearedTextStaysEmpty)
{
    {
        // The inner scope destroys this controller before the next one is built, so only the
        // stored settings can carry the text across.
        ScratchpadController controller;
        EXPECT_EQ(controller.markdownText(), englishDefault);
        EXPECT_FALSE(defaults.contains(SettingsKeys::scratchpadContent));
        controller.setMarkdownText({});
        controller.saveContent();
    }
    // An empty stored text differs from a missing key: the first gives an empty pad, the second
    // brings the default text back, as the lines after the removal show.
    ScratchpadController relaunched;
    EXPECT_EQ(relaunched.markdownText(), QString());

    defaults.remove(SettingsKeys::scratchpadContent);
    PreferredLanguages::setOverride(QStringList{"de-DE"});
    EXPECT_EQ(ScratchpadController().markdownText(), germanDefault);
    // A value of another type counts as none.
    defaults.setInteger(SettingsKeys::scratchpadContent, 7);
    EXPECT_EQ(ScratchpadController().markdownText(), germanDefault);
}

struct AppendCase {
    const char* name;
    QString before;
    QString dictation;
    QString after;
};

TEST_F(ScratchpadControllerTest, ADictationIsTrimmedAndFollowsABlankLineUnlessTheTextEndsWithALineFeed)
{
    // The break depends on how the old text ends: nothing is added to an empty pad, "\n" after
    // "notes\n" and "\n\n" after "notes". Trimming covers Unicode spaces such as U+00A0 and
    // U+2003, not just ASCII ones.
    const AppendCase cases[] = {
        {"empty pad", "", "  hello world \n", "hello world"},
        {"no line feed at the end", "notes", "more", "notes\n\nmore"},
        {"one line feed at the end", "notes\n", "more", "notes\nmore"},
        {"tabs and a no-break space around it", "", QString::fromUtf8("\t\u00a0word\u2003\r\n"), "word"},
        {"the default text, then a second one", englishDefault + "first", "second", englishDefault + "first\n\nsecond"},
    };
    for (const AppendCase& entry : cases) {
        ScratchpadController controller;
        controller.setMarkdownText(entry.before);
        controller.appendDictatedText(entry.dictation);
        EXPECT_EQ(controller.markdownText(), entry.after) << entry.name;
        // No saveContent() was called, so appending has to store the text itself.
        EXPECT_EQ(defaults.string(SettingsKeys::scratchpadContent), entry.after) << entry.name;
    }

    // The loop left a stored text behind. It must go, or the new controller would start with that
    // instead of the default. A blank dictation must then store nothing, or the default text would
    // turn into the user's own content.
    defaults.remove(SettingsKeys::scratchpadContent);
    ScratchpadController controller;
    controller.appendDictatedText(" \n\t ");
    controller.appendDictatedText({});
    EXPECT_EQ(controller.markdownText(), englishDefault);
    EXPECT_FALSE(defaults.contains(SettingsKeys::scratchpadContent));
}

TEST_F(ScratchpadControllerTest, TheCopyMarkGoesOneAndAHalfSecondsAfterTheFirstOfQuickCopies)
{
    ScratchpadController controller;
    controller.setMarkdownText(QString::fromUtf8("Grüße"));
    controller.copyToClipboard();
    EXPECT_TRUE(controller.isCopied());
    EXPECT_EQ(pasteboard.items(), (std::vector<Pasteboard::Item>{{{Pasteboard::plainTextType, "Grüße"}}}));
    // The second copy comes at 1.0 s. The mark is still on at 1.49 s and gone at 1.51 s, counted
    // from the first copy; had the second copy restarted the time, it would last until 2.5 s.
    scheduler.advance(1.0);
    controller.copyToClipboard();
    scheduler.advance(0.49);
    EXPECT_TRUE(controller.isCopied());
    scheduler.advance(0.02);
    EXPECT_FALSE(controller.isCopied());

    controller.setMarkdownText({});
    // Copying an empty pad is not skipped: it replaces "Grüße" on the clipboard with an empty
    // text.
    controller.copyToClipboard();
    EXPECT_EQ(pasteboard.items(), (std::vector<Pasteboard::Item>{{{Pasteboard::plainTextType, ""}}}));
}

TEST_F(ScratchpadControllerTest, AnExportWritesExactlyTheTextsBytesAndACancelWritesNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("notes.md");
    FakeSavePanel panel;
    panel.setAnswer(path);
    ScratchpadController controller;
    controller.setMarkdownText(QString::fromUtf8("# Título\n\nÄrger 👍🏽"));
    controller.exportMarkdown();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected bytes are plain UTF-8, with no byte order mark and the line feeds unchanged.
    EXPECT_EQ(file.readAll(), QByteArray("# T\xc3\xadtulo\n\n\xc3\x84rger \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"));
    ASSERT_EQ(panel.shown().size(), 1);
    EXPECT_EQ(panel.shown()[0].title, "Export Scratchpad");
    EXPECT_EQ(panel.shown()[0].suggestedFileName, "Ellowmarch_Notizen.md");

    panel.setAnswer(std::nullopt);
    controller.setMarkdownText("changed");
    controller.exportMarkdown();
    file.seek(0);
    // 26 is the size of the first export: 11 bytes up to the blank line, 7 for "Ärger " and 8 for
    // the emoji with its skin tone. Writing "changed" would have left 7.
    EXPECT_EQ(file.readAll().size(), 26);

    // A folder that cannot be written to loses nothing of the text.
    const QString unwritable = folder.filePath("missing/notes.md");
    panel.setAnswer(unwritable);
    controller.exportMarkdown();
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(controller.markdownText(), "changed");
}

TEST_F(ScratchpadControllerTest, ToggleShowsAndHidesOneWindowThatComesBackWhereItWasLeft)
{
    ScratchpadController controller;
    int created = 0;
    QObject::connect(&controller, &ScratchpadController::scratchpadWindowCreated, [&] { ++created; });
    controller.toggleScratchpad();
    QMainWindow* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Ellowmarch Scratchpad");
    EXPECT_EQ(window->minimumSize(), QSize(520, 380));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // windowHandle() is null until a native window exists, so this check has to follow the
    // showing.
    EXPECT_TRUE(virtualDesktops.isOnAll(*window->windowHandle()));

    controller.toggleScratchpad();
    EXPECT_FALSE(window->isVisible());
    // Moved while hidden, and larger than the minimum of 520 x 380, so the size is not clamped and
    // must come back exactly.
    window->setGeometry(30, 40, 600, 450);
    controller.toggleScratchpad();
    EXPECT_TRUE(window->isVisible());
    // The pointer is used again below, so closing may only hide the window and must not delete it.
    window->close();
    controller.showScratchpad();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(30, 40, 600, 450));
    EXPECT_EQ(created, 1);
}

TEST_F(ScratchpadControllerTest, ANewShortcutShowsWithoutReopeningAnything)
{
    ScratchpadController controller;
    EXPECT_EQ(controller.currentShortcut(), CustomShortcutModel::defaultScratchpad());
    CustomShortcutModel::optionS().save(defaults);
    // Runs the queued work first, so the controller may take up the stored shortcut after save()
    // has returned.
    scheduler.runUntilIdle();
    EXPECT_EQ(controller.currentShortcut(), CustomShortcutModel::optionS());
}

} // namespace
