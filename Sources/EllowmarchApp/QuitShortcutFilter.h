#pragma once

#include <QObject>
#include <functional>

// Ctrl+Q typed in any of the program's windows ends the program, with or without Alt, also
// in windows without a menu bar; Ctrl+Shift+Q is passed on. Installed on the application.
class QuitShortcutFilter : public QObject {
    Q_OBJECT

public:
    explicit QuitShortcutFilter(std::function<void()> quit, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> quit_;
};
