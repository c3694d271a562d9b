#pragma once
// The program's texts are UTF-8 std::strings; the widgets take QStrings.

#include <QString>
#include <string>

namespace twinfold::ui {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace twinfold::ui
