#pragma once
// The folder dialog of the choose buttons (the panes' and the task editor's): where it opens,
// what its side bar lists, and whether the desktop's own dialog takes its place.

#include <QFileIconProvider>
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace twinfold::ui {

// The folder the dialog opens on: the field's folder when it is one, else the folder chosen
// last, else the home folder.
QString PickerStartFolder(const QString& field, const QString& lastChosen, const QString& home);

// Names a folder's type in the language in force ("Папка"): the toolkit's own word stays
// English whatever the language.
class FolderTypeNames : public QFileIconProvider {
  public:
    explicit FolderTypeNames(QString folder) : folder_(std::move(folder)) {}
    QString type(const QFileInfo& info) const override;

  private:
    QString folder_;
};

// The toolkit's own dialog set up for choosing a folder: opened on `start`, its side bar
// listing `places` (the home folder and every mounted drive) in that order.
void SetUpFolderDialog(QFileDialog& dialog, const QString& start, const QStringList& places);

// Whether the desktop brings its own file dialog (a portal, or the desktop's platform theme),
// which then takes the place of the toolkit's.
bool DesktopOffersFolderDialog();

// Lets the user choose a folder; empty when cancelled. `folderType` is the type column's word
// for a folder.
QString PickFolderDialog(QWidget* parent, const QString& title, const QString& start,
                         const QStringList& places, const QString& folderType);

}  // namespace twinfold::ui
