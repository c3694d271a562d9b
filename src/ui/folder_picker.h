#pragma once
// The folder dialog of the choose buttons (the panes' and the task editor's): where it opens,
// what its side bar lists, and whether the desktop's own dialog takes its place.

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace twinfold::ui {

// The folder the dialog opens on: the field's folder when it is one, else the folder chosen
// last, else the home folder.
QString PickerStartFolder(const QString& field, const QString& lastChosen, const QString& home);

// The toolkit's own dialog set up for choosing a folder: opened on `start`, its side bar
// listing `places` (the home folder and every mounted drive) in that order.
void SetUpFolderDialog(QFileDialog& dialog, const QString& start, const QStringList& places);

// Whether the desktop brings its own file dialog (a portal, or the desktop's platform theme),
// which then takes the place of the toolkit's.
bool DesktopOffersFolderDialog();

// Lets the user choose a folder; empty when cancelled.
QString PickFolderDialog(QWidget* parent, const QString& title, const QString& start,
                         const QStringList& places);

}  // namespace twinfold::ui
