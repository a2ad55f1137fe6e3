/*
 * Lets the user pick an installed application and gives back the path of its desktop entry. The
 * constructor fills the list once from the installed entries, sorted by name, and keeps path and
 * id as data on each row. Typing in the filter only hides or shows rows, so the rows themselves
 * and the current one stay. choose() runs the dialog and reads the choice from the current row.
 */
#include "EllowmarchHub/Settings/ApplicationChooser.h"

#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "Platform/DesktopEntry.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int pathRole = Qt::UserRole;
constexpr int idRole = Qt::UserRole + 1;

struct Application {
    QString name;
    QString id;
    QString path;
    QIcon icon;
};

// The icon key of a desktop entry holds either an absolute file path or a name to look up in the
// icon theme. An entry without an icon, or with a name the theme lacks, gets the generic program
// icon.
QIcon iconOf(const DesktopEntry& entry)
{
    if (!entry.icon)
        return QIcon::fromTheme(u"application-x-executable"_s);
    if (QFileInfo(*entry.icon).isAbsolute())
        return QIcon(*entry.icon);
    return QIcon::fromTheme(*entry.icon, QIcon::fromTheme(u"application-x-executable"_s));
}

// What menus of applications show: entries neither deleted nor hidden from menus.
QList<Application> installedApplications()
{
    QList<Application> applications;
    for (const QString& path : DesktopEntry::installedPaths()) {
        const auto entry = DesktopEntry::read(path);
        if (!entry || entry->hidden || entry->noDisplay)
            continue;
        // Falls back from the localized name to the plain one and then to the id, so a row has a
        // text even for an entry that gives no name.
        const QString name = entry->localizedName.value_or(entry->name.value_or(entry->id));
        applications.append({name, entry->id, path, iconOf(*entry)});
    }
    // Compares by the rules of the user's locale, so accented letters sort where a reader expects
    // them, which comparing character codes would not do.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Applications with equal names keep the order in which their paths were listed.
    std::stable_sort(applications.begin(), applications.end(),
                     [&](const Application& a, const Application& b) { return collator.compare(a.name, b.name) < 0; });
    return applications;
}

} // namespace

ApplicationChooser::ApplicationChooser(QWidget* parent)
    : QDialog(parent), filter_(new QLineEdit), list_(new QListWidget)
{
    setWindowTitle(EllowmarchL10n::tr(u"Select an App to Block"_s, u"Programm für die Sperrliste auswählen"_s));
    resize(420, 480);
    ThemedWindow::follow(*this);
    filter_->setPlaceholderText(
        EllowmarchL10n::tr(u"Search apps by name or app ID..."_s, u"Programme nach Name oder App-ID durchsuchen..."_s));
    filter_->setClearButtonEnabled(true);
    list_->setIconSize(QSize(24, 24));
    for (const Application& application : installedApplications()) {
        // Giving the list as parent both appends the row and makes the list its owner.
        auto* item = new QListWidgetItem(application.icon, application.name, list_);
        item->setData(pathRole, application.path);
        item->setData(idRole, application.id);
        item->setToolTip(application.id);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Nothing is chosen at first; the handler below enables the button once a visible row becomes
    // current.
    ok->setEnabled(false);
    connect(list_, &QListWidget::currentItemChanged, this,
            [ok](QListWidgetItem* current) { ok->setEnabled(current && !current->isHidden()); });
    // Double-clicking a row, or Enter on it, depending on the platform, accepts without the OK
    // button.
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(filter_, &QLineEdit::textChanged, this, &ApplicationChooser::applyFilter);

    // The layout makes the dialog the parent of the widgets added to it, which were created
    // without one.
    auto* column = new QVBoxLayout(this);
    column->addWidget(filter_);
    column->addWidget(list_, 1);
    column->addWidget(buttons);
}

std::optional<QString> ApplicationChooser::choose(QWidget* parent)
{
    ApplicationChooser dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenPath();
}

std::optional<QString> ApplicationChooser::chosenPath() const
{
    const QListWidgetItem* item = list_->currentItem();
    // Hiding a row does not stop it from being current, so a row the filter has hidden counts as
    // no choice, even after the dialog was accepted.
    if (!item || item->isHidden())
        return std::nullopt;
    return item->data(pathRole).toString();
}

// By name or id, ignoring case.
void ApplicationChooser::applyFilter(const QString& text)
{
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // A row stays if either text matches: "edit" keeps one named "Text Editor" and one with
        // "edit" only in its id. An empty filter is contained in every text, so clearing the field
        // shows all rows again.
        item->setHidden(!item->text().contains(text, Qt::CaseInsensitive)
                        && !item->data(idRole).toString().contains(text, Qt::CaseInsensitive));
    }
}
