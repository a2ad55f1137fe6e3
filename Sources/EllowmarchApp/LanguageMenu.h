#pragma once

#include "LocalInference/TranscriptionLanguage.h"

#include <QStringList>

class MenuCommands;
class QMenu;
class QWidget;

// The status menu's "Language" submenu: automatic detection, the languages the user
// prefers (the selected one added at their end), and every language under "All Languages".
// Each item's data is its language's raw value; the selected language is checked wherever
// it appears.
namespace LanguageMenu {

// preferredLanguages: the user's preferred locales, most preferred first. The menu and its
// submenu belong to parent.
QMenu* build(const TranscriptionLanguage& selected, const QStringList& preferredLanguages, MenuCommands& commands,
             QWidget* parent);

} // namespace LanguageMenu
