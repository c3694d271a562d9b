#pragma once
// The program's own pictures, drawn in code so the program needs no files beside itself: the
// three faces of the message boxes, the program's icon and the small menu pictures.

#include <QIcon>
#include <QPixmap>

#include "common/user_interface.h"

namespace twinfold::ui {

inline constexpr int kBoxPictureSize = 64;

// A 64 x 64 face: neutral, alarmed or laughing.
QPixmap BoxPicturePixmap(BoxPicture picture);

// The program's icon: two folders joined by a mirroring arrow, in several sizes.
QIcon ProgramIcon();

enum class MenuPicture { Open, RunAll, Pause, Resume, Abort, Exit, Help, Skin, Web };
// A 16 x 16 picture for a menu item or a button.
QIcon MenuIcon(MenuPicture picture, const QColor& accent = QColor("#0078d4"));

}  // namespace twinfold::ui
