#pragma once
// The environment of a window under test: the given program folder, no tray, the given locale,
// boxes recorded and no sounds, the program's end only noted. Tests add what they look at.

#include <QString>
#include <memory>
#include <string>

#include "support/silent_window.h"
#include "ui/main_window.h"

namespace twinfold::testing {

inline ui::MainWindowEnvironment WindowEnvironment(const QString& folder,
                                                   std::shared_ptr<RecordingBoxes> boxes,
                                                   const std::string& locale = "ru_RU.UTF-8") {
    ui::MainWindowEnvironment env;
    env.programDir = folder.toStdString();
    env.currentDir = folder;
    env.trayAvailable = false;
    env.localeName = locale;
    env.boxes = std::move(boxes);
    env.sounds = std::make_shared<SilentSounds>();
    env.terminate = [] {};
    return env;
}

}  // namespace twinfold::testing
