#pragma once

#include <QWidget>

class CardFrame;
class KeycapBadge;
class QTextEdit;
class ScratchpadController;
class SymbolButton;
class TextLabel;

// The scratchpad's editor: a header with the title and the dictate, export, copy and clear
// buttons, the plain-text editor with its placeholder, and a footer with the word and
// character counts and the scratchpad shortcut. Shows the floating window and the hub's
// scratchpad tab alike; every view of one controller shows the same text, and each edit is
// stored at once. While it exists, dictations made in the program's own windows are appended.
class ScratchpadView : public QWidget {
    Q_OBJECT

public:
    explicit ScratchpadView(ScratchpadController& controller, QWidget* parent = nullptr);
    ~ScratchpadView() override;

    QTextEdit& editor() const { return *editor_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeFooter();
    void confirmClear();
    void showText();
    void showCopyMark();
    void showCounts();
    void showShortcut();

    ScratchpadController& controller_;
    QTextEdit* editor_;
    SymbolButton* copyButton_ = nullptr;
    TextLabel* words_ = nullptr;
    TextLabel* characters_ = nullptr;
    QWidget* shortcut_ = nullptr;
    KeycapBadge* shortcutBadge_ = nullptr;
};
