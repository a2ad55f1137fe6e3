/*
 * Holds one Markdown text in memory, reads it from the settings at construction and stores it
 * again in saveContent. Edits from the views and received dictations both pass through
 * setMarkdownText, whose signal brings every connected view up to date. The shortcut subscription
 * lasts as long as the controller, the dictation subscription only while the count of views is
 * above zero. The floating window is made at the first show, and toggling hides it without
 * destroying it.
 */
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"

#include "Base/FileLocations.h"
#include "Base/Scheduler.h"
#include "Base/Text.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Kit/KeptWindow.h"
#include "EllowmarchHub/Scratchpad/ScratchpadView.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "Platform/Pasteboard.h"
#include "Platform/SavePanel.h"
#include "Platform/VirtualDesktops.h"
#include "Platform/Workspace.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QMainWindow>
#include <QWindow>
#include <QPointer>

namespace {

// Ends in a newline, so a dictation appended to the untouched sample follows on the next line
// without an added blank one.
QString defaultText()
{
    return EllowmarchL10n::tr(
        QStringLiteral("# Ellowmarch Scratchpad\n\nCapture long thoughts, notes, and dictations here...\n"),
        QString::fromUtf8("# Ellowmarch Scratchpad\n\nHalte hier längere Gedanken, Memos und Diktate fest...\n"));
}

} // namespace

// The text and the shortcut are loaded before any view can exist, so a view can show both at once.
// The sample text stands in only when the settings hold no string.
ScratchpadController::ScratchpadController()
    : markdownText_(UserDefaults::standard().string(SettingsKeys::scratchpadContent).value_or(defaultText())),
      currentShortcut_(CustomShortcutModel::loadCurrent(UserDefaults::standard()))
{
    shortcutObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchScratchpadShortcutChanged, [guard = QPointer(this)](const Notification&) {
            // The reload runs later from the main scheduler, when the controller may already be
            // gone, so the guard is tested there and not here.
            Scheduler::main().post([guard] {
                if (guard)
                    guard->reloadShortcut();
            });
        });
}

ScratchpadController::~ScratchpadController()
{
    // The window's view lets go of the dictations as it goes.
    delete window_;
    // Only the shortcut subscription is left: the last view to go has ended the other. Views
    // outside the window must be destroyed before the controller, because their destructors call
    // it.
    NotificationCenter::defaultCenter().removeObserver(shortcutObserver_);
}

ScratchpadController& ScratchpadController::shared()
{
    // Never deleted, so the window is not torn down during static destruction, after the
    // QApplication has gone.
    static auto* const instance = new ScratchpadController();
    return *instance;
}

void ScratchpadController::toggleScratchpad()
{
    // A minimised window counts as visible to Qt, but not to the user.
    if (window_ && window_->isVisible() && !window_->isMinimized()) {
        window_->hide();
        return;
    }
    showScratchpad();
}

void ScratchpadController::showScratchpad()
{
    if (!window_) {
        // Set before the signal, so a slot that asks for window() already gets it.
        window_ = makeWindow();
        emit scratchpadWindowCreated(*window_);
    }
    KeptWindow::bringToFront(*window_);
}

QMainWindow* ScratchpadController::makeWindow()
{
    // Has no parent, so the controller's destructor deletes it. window_ is a plain pointer:
    // nothing else may delete the window, for instance through WA_DeleteOnClose.
    auto* window = new QMainWindow(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setWindowTitle(
        EllowmarchL10n::tr(QStringLiteral("Ellowmarch Scratchpad"), QStringLiteral("Ellowmarch Notizblock")));
    window->setMinimumSize(520, 380);
    window->resize(720, 520);
    // The view registers itself in its constructor, so from here on dictations are received even
    // while the window is hidden.
    window->setCentralWidget(new ScratchpadView(*this));
    ThemedWindow::follow(*window);
    KeptWindow::centreOnScreen(*window);
    // A floating note: it stays with the user on whichever virtual desktop they go to.
    window->winId();
    // windowHandle() is null until the native window exists; the winId() call above makes it.
    VirtualDesktops::shared().showOnAll(*window->windowHandle());
    return window;
}

void ScratchpadController::setMarkdownText(const QString& text)
{
    // An unchanged text ends here without a signal, so views are not refreshed for nothing.
    if (text == markdownText_)
        return;
    markdownText_ = text;
    emit markdownTextChanged();
}

void ScratchpadController::saveContent()
{
    UserDefaults::standard().setString(SettingsKeys::scratchpadContent, markdownText_);
}

void ScratchpadController::copyToClipboard()
{
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.writeItems({{{Pasteboard::plainTextType, markdownText_.toUtf8()}}});
    setIsCopied(true);
    // Not cancelled by a later copy: the mark goes 1.5 seconds after the first.
    Scheduler::main().schedule(copiedMarkSeconds, [guard = QPointer(this)] {
        // After copies at 0 and 1 second, the first timer clears the mark at 1.5; the second, at
        // 2.5, finds it cleared and no signal goes out.
        if (guard)
            guard->setIsCopied(false);
    });
}

void ScratchpadController::setIsCopied(bool copied)
{
    if (copied == isCopied_)
        return;
    isCopied_ = copied;
    emit isCopiedChanged();
}

void ScratchpadController::exportMarkdown()
{
    SavePanel::Options options;
    options.title = EllowmarchL10n::tr(QStringLiteral("Export Scratchpad"), QStringLiteral("Notizblock exportieren"));
    options.suggestedFileName = exportFileName;
    options.nameFilters = {QStringLiteral("Markdown/Text (*.md *.txt)")};
    const std::optional<QString> path = SavePanel::shared().run(options);
    if (!path)
        return;
    FileLocations::writeFileAtomically(*path, markdownText_.toUtf8());
}

void ScratchpadController::appendDictatedText(const QString& text)
{
    const QString trimmed = Text::trimmed(text);
    if (trimmed.isEmpty())
        return;
    // "Buy milk" and "Call back" are joined with an empty line between them; a text that already
    // ends in a newline gets no more, and an empty one becomes just the dictation.
    QString appended = markdownText_;
    if (!appended.isEmpty() && !appended.endsWith(QLatin1Char('\n')))
        appended += QStringLiteral("\n\n");
    appended += trimmed;
    setMarkdownText(appended);
    saveContent();
}

void ScratchpadController::reloadShortcut()
{
    CustomShortcutModel shortcut = CustomShortcutModel::loadCurrent(UserDefaults::standard());
    if (shortcut == currentShortcut_)
        return;
    currentShortcut_ = std::move(shortcut);
    emit currentShortcutChanged();
}

void ScratchpadController::viewAppeared()
{
    // Compares the count before the increment, so only the first view subscribes. With two views
    // open there is still one subscription, and a dictation is appended once.
    if (views_++ > 0)
        return;
    dictationObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchDidTranscribeText,
        [this](const Notification& notification) { receiveDictation(notification); });
}

void ScratchpadController::viewDisappeared()
{
    // Compares the count after the decrement: the last view ends the subscription. Calls must be
    // paired with viewAppeared, or the count never returns to zero.
    if (--views_ > 0)
        return;
    NotificationCenter::defaultCenter().removeObserver(dictationObserver_);
    dictationObserver_ = 0;
}

void ScratchpadController::receiveDictation(const Notification& notification)
{
    // A missing setting counts as onboarding not completed, and the dictation is ignored.
    if (!UserDefaults::standard().boolValue(SettingsKeys::onboardingCompleted).value_or(false))
        return;
    // A dictation made in another application was pasted there.
    Workspace& workspace = Workspace::shared();
    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    if (!frontmost || !workspace.isCurrentApplication(*frontmost))
        return;
    const QVariant text = notification.userInfo.value(QStringLiteral("text"));
    // A missing entry gives an invalid QVariant, which fails the type test; a number is refused as
    // well, not turned into text.
    if (text.typeId() != QMetaType::QString || text.toString().isEmpty())
        return;
    appendDictatedText(text.toString());
}
