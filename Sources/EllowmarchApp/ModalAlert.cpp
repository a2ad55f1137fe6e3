/*
 * Shows an Alert as a message box, blocks until it is closed and maps the clicked button back to
 * its position in the alert's list.
 */
#include "EllowmarchApp/ModalAlert.h"

#include "Base/BuildInfo.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace ModalAlert {

int run(const Alert& alert)
{
    QMessageBox box(alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::Information,
                    QString::fromUtf8(BuildInfo::displayName), alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons) {
        // The first button accepts; a second one is the way out that Escape takes.
        const QMessageBox::ButtonRole role = buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        buttons.append(box.addButton(title, role));
    }
    // Without titles Qt adds an OK button of its own; it is not in the list, so the answer is then
    // -1.
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    box.exec();
    // Escape counts as clicking the reject button: with two titles it answers 1.
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

} // namespace ModalAlert
