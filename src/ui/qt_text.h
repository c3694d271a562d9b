#pragma once
// The program's texts are UTF-8 std::strings; the widgets take QStrings.

#include <QAbstractButton>
#include <QString>
#include <string>

#include "common/text_helpers.h"

namespace twinfold::ui {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A picture button's hint, with a space on both sides, and the name a screen reader says.
inline void Hint(QAbstractButton* button, const QString& text) {
    button->setToolTip(QString::fromStdString(SpacePad(text.toStdString())));
    button->setAccessibleName(text);
}

}  // namespace twinfold::ui
