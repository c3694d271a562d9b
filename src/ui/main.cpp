// velmor-twinfold: the window program of Velmor Twinfold.

#include <QApplication>

#include "common/program_state.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/progress_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmor Twinfold");
    QApplication::setDesktopFileName("velmor-twinfold");
    QApplication::setWindowIcon(twinfold::ui::ProgramIcon());
    // The program lives on in the tray with no window shown; only "Выход" ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    twinfold::ProgramState state;
    twinfold::ui::ProgressWindow progress(state);
    twinfold::ui::MainWindow window(state, progress, {});
    window.ShowAtStart();
    return QApplication::exec();
}
