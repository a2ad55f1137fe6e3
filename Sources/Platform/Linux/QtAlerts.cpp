#include "Platform/Linux/QtAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::warning: return QMessageBox::Warning;
    case Alert::Style::critical: return QMessageBox::Critical;
    case Alert::Style::informational: break;
    }
    return QMessageBox::Information;
}

QMessageBox::ButtonRole roleFor(qsizetype index, qsizetype count)
{
    if (index == 0)
        return QMessageBox::AcceptRole;
    return index == count - 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole;
}

// Qt opens the detailed text behind a button of its own; the alert shows it at once.
void openDetails(QMessageBox& box, const QList<QPushButton*>& ownButtons)
{
    for (QAbstractButton* button : box.buttons()) {
        if (!ownButtons.contains(button) && box.buttonRole(button) == QMessageBox::ActionRole)
            button->click();
    }
}

} // namespace

int QtAlerts::runModal(const Alert& alert)
{
    // A child of the window it was asked from, so the window manager keeps it above that
    // window, even one that stays on top of all others (the scratchpad).
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setIcon(iconFor(alert.style));
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    if (!alert.informativeText.isEmpty()) {
        box.setInformativeText(alert.informativeText);
        // The informative label otherwise guesses the format and opens links.
        for (QLabel* label : box.findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
        }
    }
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i)
        buttons.append(box.addButton(titles[i], roleFor(i, titles.size())));
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.last());
    if (!alert.detailedText.isEmpty()) {
        box.setDetailedText(alert.detailedText);
        openDetails(box, buttons);
    }
    box.exec();
    const auto chosen = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? int(buttons.size() - 1) : int(chosen);
}
