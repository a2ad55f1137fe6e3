#pragma once

#include "Base/NotificationCenter.h"
#include "SystemIntegration/CustomShortcutModel.h"

#include <QObject>
#include <QString>

class QMainWindow;

// The one scratchpad text, kept across launches in the settings, with what every view of it
// shares: the copy mark, the scratchpad shortcut for display, and the floating window. It
// also appends the text of each dictation made while one of the program's own windows is in
// front, once, whenever at least one scratchpad view exists. Main thread only.
class ScratchpadController : public QObject {
    Q_OBJECT

public:
    inline static const QString exportFileName = QStringLiteral("Ellowmarch_Notizen.md");
    static constexpr double copiedMarkSeconds = 1.5;

    // The program uses shared(); tests make their own over their own settings.
    ScratchpadController();
    ~ScratchpadController() override;

    static ScratchpadController& shared();

    // Hides the window when it is on screen; shows it otherwise.
    void toggleScratchpad();
    // Brings the window to the front, making it on first use.
    void showScratchpad();
    // None before the first show.
    QMainWindow* window() const { return window_; }

    QString markdownText() const { return markdownText_; }
    // Does not store it: the views call saveContent after every edit.
    void setMarkdownText(const QString& text);
    void saveContent();

    // Puts the text on the clipboard and sets the copy mark for 1.5 seconds.
    void copyToClipboard();
    bool isCopied() const { return isCopied_; }

    // Asks for a file and writes the text to it as UTF-8. A cancelled dialog or a failed
    // write changes nothing.
    void exportMarkdown();

    // Appends a dictation (trimmed) after a blank line, and stores the text.
    void appendDictatedText(const QString& text);

    const CustomShortcutModel& currentShortcut() const { return currentShortcut_; }

    // Held by each scratchpad view for its lifetime: the dictations are received while any
    // view holds one.
    void viewAppeared();
    void viewDisappeared();

signals:
    void markdownTextChanged();
    void isCopiedChanged();
    void currentShortcutChanged();
    // Once, when the floating window has been made and before it is first shown.
    void scratchpadWindowCreated(QMainWindow& window);

private:
    QMainWindow* makeWindow();
    void setIsCopied(bool copied);
    void reloadShortcut();
    void receiveDictation(const Notification& notification);

    QMainWindow* window_ = nullptr;
    QString markdownText_;
    bool isCopied_ = false;
    CustomShortcutModel currentShortcut_;
    NotificationCenter::ObserverId shortcutObserver_ = 0;
    NotificationCenter::ObserverId dictationObserver_ = 0;
    int views_ = 0;
};
