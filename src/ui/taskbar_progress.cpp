/*
 * Sends the program's progress to the desktop dock as a launcher-entry Update signal on the
 * session D-Bus. The signal is addressed by an application URI built from the desktop file id.
 */
#include "ui/taskbar_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace twinfold::ui {

TaskbarProgress::TaskbarProgress(QString desktopId)
    : appUri_("application://" + std::move(desktopId)) {}

void TaskbarProgress::SetValue(int percent) {
    percent = std::clamp(percent, 0, 100);
    // An unchanged value sends nothing. value_ is updated even when no bus is connected.
    if (percent == value_) return;
    value_ = percent;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal("/com/velmor/twinfold",
                                                     "com.canonical.Unity.LauncherEntry", "Update");
    QVariantMap properties;
    properties.insert("progress", percent / 100.0);
    properties.insert("progress-visible", percent > 0);
    signal << appUri_ << properties;
    bus.send(signal);
}

}  // namespace twinfold::ui
