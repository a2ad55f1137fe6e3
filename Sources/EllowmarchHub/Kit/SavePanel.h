#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The modal "save as" dialog of the program's windows. Tests replace the dialog with an
// answer of their own for the lifetime of a SavePanel::Override.
namespace SavePanel {

struct Request {
    QString title;
    QString suggestedName;
    // Qt name filters, e.g. "Markdown/Text (*.md *.txt)".
    QStringList nameFilters;
    // Empty: the dialog's own choice.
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

} // namespace SavePanel
