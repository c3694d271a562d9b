// The once-a-second tick of the task list with many tasks: the remaining times recomputed, the
// changed cells announced and the visible rows repainted, all on the main thread.
//
// usage: twinfold-task-tick [tasks] [ticks]     (offscreen: QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/date_time.h"
#include "engine/run_queue.h"
#include "support/silent_ui.h"
#include "ui/tasks_page.h"

using namespace twinfold;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int taskCount = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int ticks = argc > 2 ? std::atoi(argv[2]) : 300;

    ProgramState state;
    TDateTime now = EncodeDate(2024, 3, 5) + EncodeTime(12, 0, 0);
    for (int i = 0; i < taskCount; ++i) {
        auto task = std::make_shared<AListZadan>();
        task->Otkuda = "/home/user/folder" + std::to_string(i);
        task->Kuda = "/media/backup/disk" + std::to_string(i % 7);
        task->Prim = i % 3 == 0 ? "" : "note " + std::to_string(i);
        // Every kind: a minute-by-minute countdown, seconds under an hour, one-time, passed,
        // paused.
        task->Time = (i * 7 % 1440) / 1440.0;
        if (i % 5 == 0)
            task->Date = static_cast<int32_t>(now) + (i % 10) - 5;
        else
            for (int day = 0; day < 7; ++day) task->DnNedel[day] = (i + day) % 3 != 0;
        task->NaPause = i % 11 == 0;
        task->SizeO = i % 4 == 0 ? -1 : int64_t{i} * 1048576;
        task->SizeK = task->SizeO;
        state.TaskList.push_back(task);
    }
    testing::SilentUserInterface ui;
    ui::TasksPage page(state, ui, {}, [&] { return now; }, {});
    page.resize(1200, 760);
    page.show();
    RecalcAllRemaining(state, now);
    page.Tick();
    QApplication::processEvents();

    std::vector<double> costs;
    for (int i = 0; i < ticks; ++i) {
        now += 1.0 / 86400;
        QElapsedTimer timer;
        timer.start();
        RecalcAllRemaining(state, now);
        page.Tick();
        QApplication::processEvents();  // the repaint of the cells announced
        costs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(costs.begin(), costs.end());
    const double median = costs[costs.size() / 2];
    const double p95 = costs[costs.size() * 95 / 100];
    const double worst = costs.back();
    std::printf("| tasks | ticks | median ms | 95%% ms | worst ms | budget ms | median/budget |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::printf("| %d | %d | %.3f | %.3f | %.3f | 2.000 | %.2f |\n", taskCount, ticks, median, p95,
                worst, median / 2.0);
    return median <= 2.0 ? 0 : 1;
}
