// velmor-twinfold: the window program of Velmor Twinfold.

#include <QApplication>
#include <QLocale>
#include <memory>
#include <optional>

#include "common/program_state.h"
#include "engine/run_commands.h"
#include "engine/run_driver.h"
#include "engine/validation.h"
#include "panes/pane_sync.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/places.h"
#include "platform/state_files.h"
#include "platform/termination_signals.h"
#include "store/data_file.h"
#include "tasks/scheduler.h"
#include "ui/accessible_popups.h"
#include "ui/folder_panes.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/progress_window.h"
#include "ui/single_window.h"

namespace {

// The user's own separators and short date form, for every text the program formats.
twinfold::TextFormats SystemFormats() {
    const QLocale locale = QLocale::system();
    twinfold::TextFormats formats;
    formats.DecimalSeparator = locale.decimalPoint().toStdString();
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    for (const QChar c : time) {
        if (!c.isLetter() && c != QLatin1Char(' ')) {
            formats.TimeSeparator = QString(c).toStdString();
            break;
        }
    }
    formats.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat).toStdString();
    return formats;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace twinfold;
    // A logout while the program starts saves and closes it once the window is up, rather than
    // killing it.
    auto terminationSignals = std::make_shared<platform::TerminationSignals>();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmor Twinfold");
    QApplication::setDesktopFileName("velmor-twinfold");
    QApplication::setWindowIcon(ui::ProgramIcon());
    // The program lives on in the tray with no window shown; only "Выход" ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::ExposeOpenMenus();

    // One window per data file: a second one brings the first to the front and ends.
    const std::string programDir = platform::ProgramDir();
    ui::SingleWindow single;
    if (single.Claim(DataFilePath(programDir)) == ui::SingleWindow::Start::Second) return 0;

    ProgramState state;
    state.Formats = SystemFormats();
    ui::ProgressWindow progress(state);
    // The engine works through the window, which exists only after its creation sequence; the
    // hooks reach the engine once it is there.
    std::optional<EngineContext> ctx;
    std::unique_ptr<RunDriver> driver;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<panes::EnginePaneRuns> paneRuns;

    ui::MainWindowEnvironment environment;
    environment.programDir = programDir;
    environment.stateDir = platform::StateDir();
    environment.terminationSignals = terminationSignals;
    environment.hooks.SchedulerTick = [&] {
        if (scheduler) scheduler->Timer_StatusTimer();
    };
    environment.hooks.RunAll = [&] {
        if (driver) RunAllTasks(*ctx, *driver);
    };
    environment.hooks.TogglePauseAll = [&] {
        if (ctx) TogglePauseAll(*ctx);
    };
    environment.hooks.AbortAll = [&] {
        if (ctx) AbortAll(*ctx);
    };
    environment.hooks.tasks.RunSelected = [&](const std::vector<TaskPtr>& tasks) {
        if (driver) RunSelectedTasks(*ctx, *driver, tasks);
    };
    environment.hooks.tasks.RepeatHistory = [&](const std::vector<HistoryPtr>& records) {
        if (driver) RepeatHistory(*ctx, *driver, records);
    };
    environment.hooks.tasks.ApproveHeldDeletions = [&](const HistoryPtr& record) {
        if (driver) driver->ApproveHeldDeletions(record->Otkuda, record->Kuda);
    };
    environment.hooks.tasks.ClearHistory = [&] {
        if (ctx) ClearHistory(*ctx);
    };
    environment.hooks.tasks.ComputeFolderSizes = [&](AListZadan& task, int64_t& source,
                                                     int64_t& destination) {
        if (ctx) ComputeFolderSizes(*ctx, task, source, destination);
    };
    ui::MainWindow window(state, progress, environment);
    QObject::connect(&single, &ui::SingleWindow::ComeForward, &window,
                     [&window] { window.RestoreFromTray(); });

    ctx.emplace(EngineContext{state, platform::RealFileSystem(), platform::SystemClock(), window});
    driver = std::make_unique<RunDriver>(*ctx);
    // Every run leaves its record; the history starts with the last week's, the daemon's too.
    driver->KeepStateIn(platform::StateDir(), "window");
    paneRuns = std::make_unique<panes::EnginePaneRuns>(*ctx, *driver);
    window.Panes().SetRuns(paneRuns.get());
    scheduler = std::make_unique<Scheduler>(
        *ctx, *driver, [&](const std::vector<TaskPtr>&) { return window.SaveData(); },
        [&] { window.StartCloseTimer(); });

    window.ShowAtStart();
    const int status = QApplication::exec();
    // Workers still copying stop before the state they use goes away.
    state.AbortRequested = true;
    state.SyncRunning = false;
    scheduler.reset();
    window.Panes().SetRuns(nullptr);
    paneRuns.reset();
    driver.reset();
    return status;
}
