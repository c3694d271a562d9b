#pragma once
// Open pop-up menus in the accessibility tree. The toolkit leaves pop-up windows out of the
// application's children, so a screen reader walking the tree never finds an open context menu
// (it only hears of it by events); here the application lists each menu while it is open.

namespace twinfold::ui {

// Puts the program's accessible application in place (before any screen reader asked for it,
// or replacing the one it got).
void ExposeOpenMenus();

}  // namespace twinfold::ui
