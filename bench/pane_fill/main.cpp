// Opens one folder in a folder pane, offscreen, and reports how the window kept up: the time until
// the first child node appeared, the time until the fill ended, and the longest gap between two
// turns of the event loop while it ran. usage: twinfold-pane-fill FOLDER
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTimer>
#include <cstdio>

#include "common/program_state.h"
#include "support/silent_ui.h"
#include "ui/folder_panes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: twinfold-pane-fill FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    twinfold::ProgramState state;
    twinfold::testing::SilentUserInterface ui(false);
    twinfold::ui::FolderPanes panes(state, ui);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(&panes.Left());
    layout->addWidget(&panes.Right());
    window.resize(1000, 700);
    window.show();
    panes.FillDrives({{argv[1], twinfold::panes::NodeKind::Volume}});
    auto& pane = panes.Left();

    QElapsedTimer clock;
    qint64 firstRow = -1;
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    QObject::connect(&pane.Model(), &QAbstractItemModel::rowsInserted, [&] {
        if (firstRow < 0) firstRow = clock.elapsed();
    });
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
    });
    QTimer::singleShot(200, [&] {
        clock.start();
        probe.start();
        pane.Tree().expand(pane.Model().index(0, 0, {}));
        const qint64 done = clock.elapsed();
        longestGap = std::max(longestGap, done - lastTurn);
        std::printf("nodes %d first_ms %lld done_ms %lld longest_gap_ms %lld\n",
                    pane.Model().rowCount(pane.Model().index(0, 0, {})),
                    static_cast<long long>(firstRow), static_cast<long long>(done),
                    static_cast<long long>(longestGap));
        QApplication::quit();
    });
    return QApplication::exec();
}
