#pragma once
// The environment of a window under test: the given program folder, no tray, the given locale,
// boxes recorded and no sounds, the program's end only noted. Tests add what they look at.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/program_state.h"
#include "support/silent_window.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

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

// A window in a folder of its own, with its program state and recorded boxes. Tests shape the
// environment and open the window through Open.
struct WindowHarness {
    QTemporaryDir dir;
    ProgramState state;
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    std::unique_ptr<ui::ProgressWindow> progress;
    std::unique_ptr<ui::MainWindow> window;

    ui::MainWindow& Open(ui::MainWindowEnvironment env) {
        progress = std::make_unique<ui::ProgressWindow>(state);
        window = std::make_unique<ui::MainWindow>(state, *progress, std::move(env));
        return *window;
    }
};

}  // namespace twinfold::testing
