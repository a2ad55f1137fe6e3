/*
 * Works out a starting path and asks for a file to save to, through a replacement runner if one is
 * set and Qt's dialog otherwise.
 */
#include "EllowmarchHub/Kit/SavePanel.h"

#include <QDir>
#include <QFileDialog>

namespace SavePanel {
namespace {

Runner& overridden()
{
    static Runner runner;
    return runner;
}

} // namespace

std::optional<QString> run(const Request& request, QWidget* parent)
{
    if (overridden())
        return overridden()(request);
    // The suggested name is joined to this folder, so the dialog starts on "notes.md" in the home
    // folder when only that name is given.
    const QString directory = request.directory.isEmpty() ? QDir::homePath() : request.directory;
    const QString path =
        QFileDialog::getSaveFileName(parent, request.title, QDir(directory).filePath(request.suggestedName),
                                     request.nameFilters.join(QStringLiteral(";;")));
    // Qt returns an empty path when the user cancels.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

Override::Override(Runner runner)
{
    overridden() = std::move(runner);
}

Override::~Override()
{
    // Leaves no runner at all, not an earlier one, so only one override may live at a time.
    overridden() = nullptr;
}

} // namespace SavePanel
