/*
 * Puts in place an accessible application that lists every visible top-level QMenu as extra
 * children after the toolkit's own. Each call scans the top-level widgets again, so the menu part
 * of the count and the indices follow menus as they open and close. childCount, child and
 * indexOfChild all use the same order, windows first, then menus. ExposeOpenMenus installs a
 * factory that builds this interface for qApp and replaces an interface made before it.
 */
#include "ui/accessible_popups.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>

namespace twinfold::ui {

namespace {

QList<QMenu*> OpenMenus() {
    QList<QMenu*> menus;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(window); menu != nullptr && menu->isVisible())
            menus << menu;
    return menus;
}

// The toolkit's application, its windows first, then the open menus.
class ApplicationWithMenus : public QAccessibleApplication {
  public:
    int childCount() const override {
        // Recomputed on each call, so the count stays true while menus open and close.
        return QAccessibleApplication::childCount() + static_cast<int>(OpenMenus().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        // Indices below the toolkit's own window count pass straight through; the rest index the
        // open menus, and one past the last menu gives null.
        if (index < windows) return QAccessibleApplication::child(index);
        const QList<QMenu*> menus = OpenMenus();
        index -= windows;
        return index < menus.size() ? QAccessible::queryAccessibleInterface(menus[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int window = QAccessibleApplication::indexOfChild(child);
        // A child found among the windows, or a null child, returns as the base class answered.
        // Otherwise the open menu's position counts on after the windows, and anything that is no
        // open menu gives -1.
        if (window >= 0 || child == nullptr) return window;
        const int menu =
            static_cast<int>(OpenMenus().indexOf(qobject_cast<QMenu*>(child->object())));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + menu;
    }
};

QAccessibleInterface* ApplicationFactory(const QString&, QObject* object) {
    // Only qApp gets this interface; for every other object the factory gives null.
    return object == qApp ? new ApplicationWithMenus : nullptr;
}

}  // namespace

void ExposeOpenMenus() {
    QAccessible::installFactory(ApplicationFactory);
    // An application already asked for keeps its interface: it is dropped, so the next question
    // gets this one.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(qApp);
    if (current != nullptr && dynamic_cast<ApplicationWithMenus*>(current) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
        // Asking again makes the installed factory build the replacement at once.
        QAccessible::queryAccessibleInterface(qApp);
    }
}

}  // namespace twinfold::ui
