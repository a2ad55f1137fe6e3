/*
 * Builds the language submenu: automatic detection, the suggested languages and a nested menu of
 * all. The entries go through one helper, which stores the raw value that
 * MenuCommands::selectLanguageAction reads back. Check marks are worked out while building, and
 * that command asks for a rebuild instead of moving them.
 */
#include "EllowmarchApp/LanguageMenu.h"

#include "EllowmarchApp/MenuCommands.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QMenu>

namespace LanguageMenu {

namespace {

void addLanguage(QMenu& menu, const TranscriptionLanguage& language, const TranscriptionLanguage& selected,
                 MenuCommands& commands)
{
    QAction* item = menu.addAction(language.menuTitle());
    item->setData(language.rawValue());
    item->setCheckable(true);
    item->setChecked(language.rawValue() == selected.rawValue());
    // With commands as the context object the connection ends when it is destroyed, so the
    // captured reference is not used afterwards.
    QObject::connect(item, &QAction::triggered, &commands, [&commands, item] { commands.selectLanguageAction(item); });
}

} // namespace

QMenu* build(const TranscriptionLanguage& selected, const QStringList& preferredLanguages, MenuCommands& commands,
             QWidget* parent)
{
    auto* menu = new QMenu(EllowmarchL10n::Menu::language(), parent);
    addLanguage(*menu, TranscriptionLanguage::automatic(), selected, commands);
    menu->addSeparator();

    QList<TranscriptionLanguage> suggested = TranscriptionLanguage::suggested(preferredLanguages);
    // Automatic detection already has its entry at the top, and a selected language that is among
    // the suggestions must not be listed twice here.
    if (selected != TranscriptionLanguage::automatic() && !suggested.contains(selected))
        suggested.append(selected);
    for (const TranscriptionLanguage& language : suggested)
        addLanguage(*menu, language, selected, commands);
    if (!suggested.isEmpty())
        menu->addSeparator();

    auto* all = new QMenu(EllowmarchL10n::Menu::allLanguages(), parent);
    for (const TranscriptionLanguage& language : TranscriptionLanguage::allLanguages())
        addLanguage(*all, language, selected, commands);
    menu->addMenu(all);
    return menu;
}

} // namespace LanguageMenu
