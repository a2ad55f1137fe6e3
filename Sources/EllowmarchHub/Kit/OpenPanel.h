#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The modal "open" dialog of the program's windows, for one existing file. Tests replace the
// dialog with an answer of their own for the lifetime of an OpenPanel::Override.
namespace OpenPanel {

struct Request {
    QString title;
    // Qt name filters, the first one chosen, e.g. "Audio and video (*.mp3 *.mov)".
    QStringList nameFilters;
    // Empty: the user's home folder.
    QString directory;
};

// The chosen file's path; none when the user cancels.
std::optional<QString> run(const Request& request, QWidget* parent);

using Runner = std::function<std::optional<QString>(const Request&)>;

class Override {
public:
    explicit Override(Runner runner);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;
};

} // namespace OpenPanel
