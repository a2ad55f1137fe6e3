#pragma once

class MenuCommands;
class QMenuBar;
class QWidget;

// The program's main menu as the menu bar of one of its windows (the desktop has no global
// menu bar): "Ellowmarch" with About, Settings, Check for Updates, Hide, Show All and Quit;
// File with Close Window; Edit with the text commands, which act on the window's focused
// text field; Window with Minimize, Zoom and Bring All to Front.
//
// A window attaches it once, e.g. QMainWindow::setMenuBar(MainMenu::build(commands, *this))
// or QLayout::setMenuBar(...) for a plain widget.
namespace MainMenu {

// The bar belongs to window. Titles are in the interface language of the moment.
QMenuBar* build(MenuCommands& commands, QWidget& window);

} // namespace MainMenu
