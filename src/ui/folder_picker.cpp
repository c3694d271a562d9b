/*
 * Chooses where the folder dialog opens, sets up Qt's own widget-based folder dialog, and decides
 * whether the desktop's dialog replaces it. PickFolderDialog is the entry point. It first asks
 * DesktopOffersFolderDialog, and only when that is false does it build a QFileDialog with a
 * FolderTypeNames icon provider, pass it through SetUpFolderDialog and run it modally. Callers
 * work out the start folder separately with PickerStartFolder.
 */
#include "ui/folder_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QList>
#include <QSplitter>
#include <QUrl>
#include <algorithm>

namespace twinfold::ui {

// Fallbacks run in order. A field of " /tmp " yields "/tmp" when that is a folder; a field naming
// a file or a missing path falls through to lastChosen, then to home.
QString PickerStartFolder(const QString& field, const QString& lastChosen, const QString& home) {
    const QString typed = field.trimmed();
    if (!typed.isEmpty() && QFileInfo(typed).isDir()) return typed;
    if (!lastChosen.isEmpty() && QFileInfo(lastChosen).isDir()) return lastChosen;
    return home;
}

void SetUpFolderDialog(QFileDialog& dialog, const QString& start, const QStringList& places) {
    // The sidebar and the "splitter" child exist only in Qt's widget dialog, so the native one is
    // switched off before they are configured.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(start);
    QList<QUrl> urls;
    for (const QString& place : places) urls << QUrl::fromLocalFile(place);
    dialog.setSidebarUrls(urls);
    // Room for the drives' names in the side bar.
    dialog.resize(std::max(dialog.width(), 780), std::max(dialog.height(), 460));
    // The minimums above (width 780 = 220 + 560) leave room for both splitter sizes. Without a
    // child named "splitter", the split stays as Qt set it.
    if (auto* panes = dialog.findChild<QSplitter*>("splitter")) panes->setSizes({220, 560});
}

bool DesktopOffersFolderDialog() {
    // Qt loads these platform themes only where the desktop provides them, and each brings the
    // desktop's own file dialog.
    const QString theme = qEnvironmentVariable("QT_QPA_PLATFORMTHEME").toLower();
    // This is a prefix match on the lowercased name, so any theme name that starts with one of
    // these entries counts.
    for (const char* own : {"xdgdesktopportal", "flatpak", "snap", "gtk3", "kde"})
        if (theme.startsWith(QLatin1String(own))) return true;
    // A desktop session variable alone is not enough; the offscreen platform is excluded because
    // it has no display for that dialog.
    return qEnvironmentVariableIsSet("KDE_FULL_SESSION") &&
           qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen");
}

// Only folders get the given word; files keep the base provider's type name.
QString FolderTypeNames::type(const QFileInfo& info) const {
    return info.isDir() ? folder_ : QFileIconProvider::type(info);
}

QString PickFolderDialog(QWidget* parent, const QString& title, const QString& start,
                         const QStringList& places, const QString& folderType) {
    if (DesktopOffersFolderDialog())
        return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    // The dialog keeps only a pointer to typeNames. Declaring typeNames first means it is
    // destroyed after the dialog.
    FolderTypeNames typeNames(folderType);  // outlives the dialog that uses it
    QFileDialog dialog(parent, title);
    dialog.setObjectName("SelectDirectoryDialog");
    dialog.setIconProvider(&typeNames);
    SetUpFolderDialog(dialog, start, places);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    // An empty selection counts as a cancel. cleanPath turns "/home/u/./docs/" into
    // "/home/u/docs".
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.front());
}

}  // namespace twinfold::ui
