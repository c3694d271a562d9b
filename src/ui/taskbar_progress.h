#pragma once
// The progress on the program's taskbar (dock) button, through the launcher-entry D-Bus signal
// that KDE Plasma and GNOME docks show. Where no one listens nothing happens.

#include <QString>

namespace twinfold::ui {

class TaskbarProgress {
  public:
    explicit TaskbarProgress(QString desktopId = "velmor-twinfold.desktop");
    // 0 to 100; 0 also takes the bar off the button.
    void SetValue(int percent);
    int Value() const { return value_; }

  private:
    QString appUri_;
    int value_ = 0;
};

}  // namespace twinfold::ui
