// twinfold-window-wait: the window program, wired as the real one, running one scheduled
// synchronisation and measuring how long events wait for its event loop meanwhile.
//
// usage: twinfold-window-wait SOURCE DESTINATION PROGRAM_DIR [--multi]
//
// A probe thread posts an event to the main thread every few milliseconds; the time each one
// waits before the main thread handles it is recorded against the step the run was in when it
// was posted (analysis, deletes, copies, closing). Prints one line per step with the longest
// wait, then ends. Run with QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "common/program_state.h"
#include "engine/run_driver.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/silent_window.h"
#include "tasks/scheduler.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace {

using namespace twinfold;
using Steady = std::chrono::steady_clock;

// kSteps is the count of steps and sizes the per-step arrays.
enum Step { kIdle, kAnalysis, kDeletes, kCopies, kClosing, kSteps };
const char* const kStepNames[kSteps] = {"idle", "analysis", "deletes", "copies", "closing"};
// Written from the run's file-system calls and the window, read by the probe thread and the watch
// timer, hence atomic.
std::atomic<int> currentStep{kIdle};

void Enter(Step step) {
    currentStep.store(step);
}

// Tells the steps apart by what the run asks of the file system.
class StepWatchingFileSystem : public platform::FileSystem {
  public:
    // Forwards every call to inner_; listing, copying and deleting first move the step forward,
    // and no call ever moves it back.
    explicit StepWatchingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

    platform::Status ListFolder(const std::string& path, std::vector<platform::EntryInfo>& out,
                                const platform::ListOptions& options) override {
        // Only the first listing after idle starts the analysis; listings later in the run leave
        // the step alone.
        if (currentStep.load() == kIdle) Enter(kAnalysis);
        return inner_.ListFolder(path, out, options);
    }
    platform::Status Lstat(const std::string& path, platform::EntryInfo& out) override {
        return inner_.Lstat(path, out);
    }
    platform::Status CopyFile(const std::string& source, const std::string& target,
                              const std::string& within, bool replace,
                              const platform::CopyProgress& progress,
                              platform::RefusedAttributes* refused) override {
        Copying();
        return inner_.CopyFile(source, target, within, replace, progress, refused);
    }
    platform::Status MakeFolder(const std::string& path, const std::string& within) override {
        return inner_.MakeFolder(path, within);
    }
    platform::Status CheckFolderCreatable(const std::string& path) override {
        return inner_.CheckFolderCreatable(path);
    }
    platform::Status SetAttributes(const std::string& path, const std::string& within,
                                   uint32_t mode, int64_t mtimeSec, int32_t mtimeNsec) override {
        return inner_.SetAttributes(path, within, mode, mtimeSec, mtimeNsec);
    }
    platform::Status DeleteFile(const std::string& path, const std::string& within) override {
        Deleting();
        return inner_.DeleteFile(path, within);
    }
    platform::Status RemoveFolder(const std::string& path, const std::string& within) override {
        return inner_.RemoveFolder(path, within);
    }
    platform::Status DeleteFolderTree(const std::string& path, const std::string& within) override {
        Deleting();
        return inner_.DeleteFolderTree(path, within);
    }
    platform::Status MoveToTrash(const std::string& path) override {
        Deleting();
        return inner_.MoveToTrash(path);
    }
    platform::Status Rename(const std::string& from, const std::string& to,
                            const std::string& within) override {
        return inner_.Rename(from, to, within);
    }
    platform::Status OpenFolder(const std::string& path, const std::string& within,
                                std::unique_ptr<platform::FolderHandle>& out) override {
        return inner_.OpenFolder(path, within, out);
    }
    platform::Status OpenSubfolder(const platform::FolderHandle& parent, const std::string& name,
                                   std::unique_ptr<platform::FolderHandle>& out) override {
        return inner_.OpenSubfolder(parent, name, out);
    }
    platform::Status CopyFileInto(const std::string& source, const platform::FolderHandle& folder,
                                  const std::string& name, bool replace,
                                  const platform::CopyProgress& progress,
                                  platform::RefusedAttributes* refused) override {
        Copying();
        return inner_.CopyFileInto(source, folder, name, replace, progress, refused);
    }
    platform::Status MakeSubfolder(const platform::FolderHandle& parent, const std::string& name,
                                   bool& created) override {
        return inner_.MakeSubfolder(parent, name, created);
    }
    platform::Status SetAttributesIn(const platform::FolderHandle& folder, const std::string& name,
                                     uint32_t mode, int64_t mtimeSec, int32_t mtimeNsec) override {
        return inner_.SetAttributesIn(folder, name, mode, mtimeSec, mtimeNsec);
    }
    platform::Status FreeSpace(const std::string& path, int64_t& bytes) override {
        return inner_.FreeSpace(path, bytes);
    }
    std::string MountPointOf(const std::string& path) override { return inner_.MountPointOf(path); }

  private:
    // A copy moves the step to copies whether or not a delete came first; later copies leave it
    // there.
    static void Copying() {
        const int step = currentStep.load();
        if (step == kAnalysis || step == kDeletes) Enter(kCopies);
    }
    // A delete only moves the step on from analysis, so a delete after copies have begun stays
    // counted under copies.
    static void Deleting() {
        if (currentStep.load() == kAnalysis) Enter(kDeletes);
    }
    platform::FileSystem& inner_;
};

// The window as the program has it; the run's finished record marks its closing steps.
class WatchedWindow : public ui::MainWindow {
  public:
    using MainWindow::MainWindow;
    // The step turns to closing on the first history change after the run began, and stays there.
    void HistoryChanged() override {
        if (currentStep.load() != kIdle) Enter(kClosing);
        MainWindow::HistoryChanged();
    }
};

// Indexed by Step, each holding the longest wait, the event count and the waits over 100 ms.
struct Waits {
    double longestMs[kSteps] = {};
    long events[kSteps] = {};
    long over100[kSteps] = {};
};

// An event stamped when it was posted.
class ProbeEvent : public QEvent {
  public:
    static const QEvent::Type kType;
    // The step is stamped at posting, so a wait counts against the step the run was in when
    // posted, not when it was handled.
    ProbeEvent(Steady::time_point posted, int step) : QEvent(kType), posted(posted), step(step) {}
    Steady::time_point posted;
    int step;
};
const QEvent::Type ProbeEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

class ProbeReceiver : public QObject {
  public:
    explicit ProbeReceiver(Waits& waits) : waits_(waits) {}
    // Other events go to QObject::event; probe events return true, so they stop here.
    bool event(QEvent* event) override {
        if (event->type() != ProbeEvent::kType) return QObject::event(event);
        const auto* probe = static_cast<ProbeEvent*>(event);
        const double ms =
            std::chrono::duration<double, std::milli>(Steady::now() - probe->posted).count();
        waits_.events[probe->step] += 1;
        if (ms > waits_.longestMs[probe->step]) waits_.longestMs[probe->step] = ms;
        if (ms > 100) waits_.over100[probe->step] += 1;
        return true;
    }

  private:
    Waits& waits_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE DESTINATION PROGRAM_DIR [--multi]\n", argv[0]);
        return 2;
    }
    // Only an exact fourth argument of --multi picks the multi-threaded mode.
    const bool multi = argc > 4 && std::strcmp(argv[4], "--multi") == 0;
    QApplication app(argc, argv);
    // The event loop ends only when the watch timer calls quit, not when windows close.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramState state;
    ui::ProgressWindow progress(state);
    // The context needs the window as its user interface, so it is built only after the window
    // exists.
    std::optional<EngineContext> ctx;
    std::unique_ptr<RunDriver> driver;
    std::unique_ptr<Scheduler> scheduler;
    StepWatchingFileSystem fs(platform::RealFileSystem());

    ui::MainWindowEnvironment environment;
    environment.programDir = argv[3];
    environment.trayAvailable = false;
    environment.boxes = std::make_shared<testing::SilentBoxes>();
    environment.sounds = std::make_shared<testing::SilentSounds>();
    // The hook checks for the scheduler, which is created after the window, in case a tick comes
    // before it.
    environment.hooks.SchedulerTick = [&] {
        if (scheduler) scheduler->Timer_StatusTimer();
    };
    WatchedWindow window(state, progress, environment);
    ctx.emplace(EngineContext{state, fs, platform::SystemClock(), window});
    driver = std::make_unique<RunDriver>(*ctx);
    // The scheduler gets a callback that returns true for any list of tasks.
    scheduler = std::make_unique<Scheduler>(*ctx, *driver,
                                            [](const std::vector<TaskPtr>&) { return true; });

    // --multi turns MainThreadCopy off; without it copying stays on the main thread.
    state.settings.MainThreadCopy = !multi;
    state.settings.IncludeHidden = true;
    state.settings.UseRecycleBin = false;
    state.settings.ShowPopups = true;
    state.settings.DeletePassedTasks = false;
    // A task of every weekday due a few seconds from now, as the task list would hold it; it
    // stays in the list, so the closing steps measure its folders.
    auto task = std::make_shared<AListZadan>();
    InitTask(*task, true);
    task->Otkuda = argv[1];
    task->Kuda = argv[2];
    const TDateTime now = platform::SystemClock().Now();
    // Subtracting whole days leaves today's time of day, and 3 / 86400 adds three seconds: at
    // noon, now = 45000.5 gives 0.5 plus about 0.0000347.
    task->Time = now - std::floor(now) + 3.0 / 86400.0;
    state.TaskList.push_back(task);

    Waits waits;
    ProbeReceiver receiver(waits);
    std::atomic<bool> probing{true};
    std::thread probe([&] {
        while (probing.load()) {
            QCoreApplication::postEvent(&receiver,
                                        new ProbeEvent(Steady::now(), currentStep.load()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    const Steady::time_point started = Steady::now();
    std::optional<Steady::time_point> runStarted;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The run's start is noted on the first 50 ms tick after the step leaves idle, so it can
        // be up to one interval late.
        if (!runStarted && currentStep.load() != kIdle) runStarted = Steady::now();
        // Finished means the last history record's Size is no longer -1, the driver is not busy
        // and no workers are running.
        const bool finished = !state.HistoryList.empty() && state.HistoryList.back()->Size != -1 &&
                              !driver->Busy() && driver->RunningWorkers() == 0;
        // After 30 minutes the program quits whether or not the run finished.
        const bool stuck = Steady::now() - started > std::chrono::minutes(30);
        if (finished || stuck) {
            watch.stop();
            QCoreApplication::quit();
        }
    });
    window.ShowAtStart();
    watch.start();
    QApplication::exec();
    probing = false;
    probe.join();
    // Probe events posted before the probe thread stopped are delivered now, so they are counted
    // too.
    QCoreApplication::sendPostedEvents(&receiver);

    const double seconds =
        runStarted ? std::chrono::duration<double>(Steady::now() - *runStarted).count() : 0;
    std::printf("mode=%s run_seconds=%.1f result=%s\n", multi ? "multi-threaded" : "main-thread",
                seconds,
                state.HistoryList.empty() ? "(none)" : state.HistoryList.back()->Puti.c_str());
    // Starts at kAnalysis, so waits recorded while idle are not printed.
    for (int step = kAnalysis; step < kSteps; ++step) {
        std::printf("step=%s events=%ld longest_wait_ms=%.1f waits_over_100ms=%ld\n",
                    kStepNames[step], waits.events[step], waits.longestMs[step],
                    waits.over100[step]);
    }
    // The scheduler is destroyed before the driver, since it was built holding a reference to it.
    state.AbortRequested = true;
    state.SyncRunning = false;
    scheduler.reset();
    driver.reset();
    return 0;
}
