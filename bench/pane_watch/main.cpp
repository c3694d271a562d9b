// twinfold-pane-watch: the window program, offscreen, with one folder open in the left pane,
// while another thread makes many files and folders in it at once; measures how long events wait
// for the event loop meanwhile and how soon the tree shows every new folder.
//
// usage: twinfold-pane-watch FOLDER PROGRAM_DIR FOLDERS FILES
//
// FOLDER must be empty. A probe thread posts an event every 5 ms and records how long each waited
// for the main thread. Prints one line of key=value results. Run with QT_QPA_PLATFORM=offscreen.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "common/program_state.h"
#include "panes/folder_tree.h"
#include "support/silent_window.h"
#include "ui/folder_panes.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace {

using namespace twinfold;
using Steady = std::chrono::steady_clock;

double MsSince(Steady::time_point from) {
    return std::chrono::duration<double, std::milli>(Steady::now() - from).count();
}

class ProbeEvent : public QEvent {
  public:
    static const QEvent::Type kType;
    explicit ProbeEvent(Steady::time_point posted) : QEvent(kType), posted(posted) {}
    Steady::time_point posted;
};
const QEvent::Type ProbeEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

class ProbeReceiver : public QObject {
  public:
    double longestMs = 0;
    long events = 0;
    long over100 = 0;
    std::atomic<bool> recording{false};
    bool event(QEvent* event) override {
        if (event->type() != ProbeEvent::kType) return QObject::event(event);
        if (!recording.load()) return true;
        const double ms = MsSince(static_cast<ProbeEvent*>(event)->posted);
        ++events;
        if (ms > longestMs) longestMs = ms;
        if (ms > 100) ++over100;
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s FOLDER PROGRAM_DIR FOLDERS FILES\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int folders = std::atoi(argv[3]);
    const int files = std::atoi(argv[4]);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramState state;
    ui::ProgressWindow progress(state);
    ui::MainWindowEnvironment environment;
    environment.programDir = argv[2];
    environment.trayAvailable = false;
    environment.boxes = std::make_shared<testing::SilentBoxes>();
    environment.sounds = std::make_shared<testing::SilentSounds>();
    ui::MainWindow window(state, progress, environment);
    if (!window.Monitor()) {
        std::fprintf(stderr, "no directory-change monitor\n");
        return 1;
    }
    window.show();
    window.Pages().setCurrentIndex(0);
    ui::FolderPanes& panes = window.Panes();
    panes.FillDrives({{folder, panes::NodeKind::Volume}});
    ui::FolderPane& left = panes.Left();
    panes::FolderNode& top = *left.Nodes().Roots().front();
    left.Tree().expand(left.Model().IndexOf(&top));
    QCoreApplication::processEvents();

    ProbeReceiver receiver;
    std::atomic<bool> probing{true};
    std::thread probe([&] {
        while (probing.load()) {
            QCoreApplication::postEvent(&receiver, new ProbeEvent(Steady::now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    // The burst: a folder after every files/folders files, all small.
    std::atomic<bool> burstDone{false};
    double burstMs = 0;
    Steady::time_point burstStart;
    std::thread burst;
    QTimer::singleShot(200, [&] {
        receiver.recording = true;
        burstStart = Steady::now();
        burst = std::thread([&] {
            const int every = folders > 0 ? std::max(1, files / folders) : files + 1;
            int madeFolders = 0;
            for (int i = 0; i < files; ++i) {
                const std::string name = folder + "/file_" + std::to_string(i) + ".txt";
                const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, "some bytes\n", 11);
                    ::close(fd);
                }
                if (i % every == 0 && madeFolders < folders)
                    ::mkdir((folder + "/folder_" + std::to_string(madeFolders++)).c_str(), 0755);
            }
            while (madeFolders < folders)
                ::mkdir((folder + "/folder_" + std::to_string(madeFolders++)).c_str(), 0755);
            burstMs = MsSince(burstStart);
            burstDone = true;
        });
    });

    // Caught up: the open node holds every folder; then a second more to see it stays so.
    double caughtUpMs = -1;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!burstDone.load()) return;
        if (caughtUpMs < 0 && top.children.size() >= static_cast<size_t>(folders))
            caughtUpMs = MsSince(burstStart);
        if ((caughtUpMs >= 0 && MsSince(burstStart) > caughtUpMs + 1000) ||
            MsSince(burstStart) > 60000) {
            check.stop();
            QCoreApplication::quit();
        }
    });
    check.start();
    QApplication::exec();
    probing = false;
    probe.join();
    burst.join();

    std::set<std::string> names;
    for (const auto& child : top.children) names.insert(child->name);
    bool exact =
        names.size() == top.children.size() && names.size() == static_cast<size_t>(folders);
    for (int i = 0; exact && i < folders; ++i)
        exact = names.count("folder_" + std::to_string(i)) == 1;
    std::printf(
        "folders=%d files=%d burst_ms=%.0f caught_up_ms=%.0f nodes=%zu exact=%s "
        "longest_wait_ms=%.1f waits_over_100ms=%ld events=%ld\n",
        folders, files, burstMs, caughtUpMs, top.children.size(), exact ? "yes" : "no",
        receiver.longestMs, receiver.over100, receiver.events);
    return 0;
}
