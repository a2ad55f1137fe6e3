/*
 * Asks a replacement runner if one is set, else opens Qt's file dialog, and turns the empty path
 * of a cancelled dialog into no value.
 */
#include "EllowmarchHub/Kit/OpenPanel.h"

#include <QDir>
#include <QFileDialog>

namespace OpenPanel {
namespace {

Runner& overridden()
{
    static Runner runner;
    return runner;
}

} // namespace

std::optional<QString> run(const Request& request, QWidget* parent)
{
    // An empty std::function tests false. The runner gets the request as it came, with an empty
    // directory not yet replaced.
    if (overridden())
        return overridden()(request);
    const QString directory = request.directory.isEmpty() ? QDir::homePath() : request.directory;
    const QString path =
        QFileDialog::getOpenFileName(parent, request.title, directory, request.nameFilters.join(QStringLiteral(";;")));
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
    // Clears the runner and does not bring back an earlier one, so overrides must not be nested.
    overridden() = nullptr;
}

} // namespace OpenPanel
