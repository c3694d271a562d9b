#pragma once
// The skins: 87 names whose order is the meaning of SkinIndex in the data file. Each is drawn
// with the Fusion style and a palette of its own family.

#include <QColor>
#include <QDialog>
#include <QPalette>
#include <QString>

#include "notify/alert_style.h"
#include "ui/message_box.h"

class QListWidget;

namespace twinfold::ui {

inline constexpr int kSkinCount = 87;
inline constexpr int kDefaultSkinIndex = 81;  // "Windows 10"

// The skin's name; empty for an index outside the list.
QString SkinName(int index);

// The colours a skin is drawn with.
struct SkinColours {
    QColor window;  // window and panel background
    QColor base;    // fields and lists
    QColor text;
    QColor accent;  // selection, progress, default button
    QColor button;
    bool dark = false;
};

// The colours of the skin; the default skin's for an index outside the list.
SkinColours SkinColoursOf(int index);
QPalette SkinPalette(int index);

// Draws the whole program with the skin. False, with nothing changed, for an index outside
// the list.
bool ApplySkin(int index);

// The colours of the pop-up window in one of its styles.
struct AlertColours {
    QColor top;  // the background is a gradient from top to bottom
    QColor bottom;
    QColor border;
    QColor text;
    QColor caption;  // the position text and the buttons
};
AlertColours AlertColoursOf(AlertStyle style);

// The skin chooser: the list of names with a preview of the selected skin's colours.
class SkinChooserDialog : public QDialog {
    Q_OBJECT
  public:
    SkinChooserDialog(int current, const QString& title, const ButtonTexts& texts = {},
                      QWidget* parent = nullptr);
    int SelectedIndex() const;
    void Select(int index);

  private:
    QListWidget* list_ = nullptr;
};

}  // namespace twinfold::ui
