// The panes following the disk with the real directory-change monitor: folders made, renamed
// and removed by other processes, a run's mirror folder, watches kept per open node, and file
// systems mounted and unmounted.

#include <sys/mount.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "driver_runs.h"
#include "panes/pane_sync.h"
#include "platform/clock.h"
#include "platform/mounts.h"
#include "support/recording_ui.h"
#include "support/silent_window.h"
#include "support/temp_dir.h"
#include "ui/folder_panes.h"
#include "ui/main_thread_pump.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

// How long a change on disk may take to show: generous, as the suite runs two programs at once
// on two cores; a change that never shows still fails.
constexpr int kWithinMs = 5000;

// The engine's new folders reach the panes as the window passes them on.
class ForwardingUi final : public testing::RecordingUserInterface {
  public:
    // The panes that created folders are passed on to. It stays null until the fixture sets it,
    // and while it is null a created folder is only recorded.
    FolderPanes* panes = nullptr;
    // This records first, as the base class does, and then forwards. A folder the engine makes
    // therefore enters the trees at once, ahead of the monitor's report of the same folder.
    void FolderCreated(const std::string& path) override {
        RecordingUserInterface::FolderCreated(path);
        if (panes) panes->FolderCreated(path);
    }
};

// This is true when the pane's node set holds a node for exactly this path. Inside QTRY it is
// polled until the monitor's change has been applied.
bool Shown(FolderPane& pane, const std::string& path) {
    return panes::FindNodeByPath(pane.Nodes(), path) != nullptr;
}

// This counts every direct child with the name rather than stopping at the first match, so a
// folder added twice counts as 2 and is not hidden.
int CountNamed(const panes::FolderNode& parent, const std::string& name) {
    int n = 0;
    // The comparison adds 1 for each match and 0 otherwise.
    for (const auto& child : parent.children) n += child->name == name;
    return n;
}

}  // namespace

class FolderWatchTest : public QObject {
    Q_OBJECT

    // Declared so that the monitor goes first, then its queue, then the panes it calls.
    struct Fixture {
        testing::TempDir dir;
        ProgramState state;
        ForwardingUi ui;
        FolderPanes panes{state, ui};
        QWidget window;
        MainThreadPump pump;
        std::unique_ptr<panes::IFileSystemMonitor> monitor;

        // The panes go into a shown window first. The monitor is then made on the pump's queue, so
        // what it reports reaches the panes through the pump, and it is handed to the panes last.
        Fixture() {
            ui.panes = &panes;
            auto* layout = new QHBoxLayout(&window);
            layout->addWidget(&panes.Left());
            layout->addWidget(&panes.Right());
            window.resize(900, 500);
            window.show();
            monitor = panes::CreateFileSystemMonitor(pump.Queue());
            panes.UseMonitor(monitor.get());
        }
        // The panes are detached first, so no registration still points at them. Closing the pump
        // drops reports still queued, as the pump test checks. The monitor is destroyed before the
        // pump and panes that it posts to and calls.
        ~Fixture() {
            panes.UseMonitor(nullptr);
            pump.Close();
            monitor.reset();
        }
        // This list is kept so the mount test's table handler can start from the same roots.
        std::vector<panes::DriveRoot> roots;
        // This replaces the roots with one Volume root per name under the temporary folder, e.g.
        // {"L", "R"} gives two roots.
        void Roots(const std::vector<std::string>& names) {
            roots.clear();
            for (const auto& name : names)
                roots.push_back({dir.Path(name), panes::NodeKind::Volume});
            panes.FillDrives(roots);
        }
        // The node must already be shown, because the lookup finds only existing nodes. Expanding
        // an open node is what gets its folder watched.
        void Expand(FolderPane& pane, const std::string& relative) {
            pane.Tree().expand(
                pane.Model().IndexOf(panes::FindNodeByPath(pane.Nodes(), dir.Path(relative))));
        }
        // Collapsing releases this pane's claim on the folder's watch.
        void Collapse(FolderPane& pane, const std::string& relative) {
            pane.Tree().collapse(
                pane.Model().IndexOf(panes::FindNodeByPath(pane.Nodes(), dir.Path(relative))));
        }
        bool InBoth(const std::string& relative) {
            return Shown(panes.Left(), dir.Path(relative)) &&
                   Shown(panes.Right(), dir.Path(relative));
        }
        // This is not the negation of InBoth: the path must be absent from each pane, not merely
        // from one.
        bool InNeither(const std::string& relative) {
            return !Shown(panes.Left(), dir.Path(relative)) &&
                   !Shown(panes.Right(), dir.Path(relative));
        }
    };

  private slots:
    void foldersMadeRenamedAndRemovedElsewhereShowInBothTrees() {
        Fixture f;
        f.dir.MakeFolder("vol/old");
        f.Roots({"vol"});
        FolderPane& left = f.panes.Left();
        FolderPane& right = f.panes.Right();
        f.Expand(left, "vol");
        f.Expand(right, "vol");

        // Another process makes a folder, and a file that must not show.
        QCOMPARE(QProcess::execute("mkdir", {QString::fromStdString(f.dir.Path("vol/made"))}), 0);
        // The file is written by this process, and only folders may become nodes.
        f.dir.WriteFile("vol/file.txt", "x");
        QTRY_VERIFY_WITH_TIMEOUT(f.InBoth("vol/made"), kWithinMs);
        // This is checked once after the folder showed, not waited for.
        QVERIFY(f.InNeither("vol/file.txt"));

        // Renamed: the node keeps its shown children, in both trees.
        f.Expand(left, "vol/made");
        // This folder is made after "made" was expanded, so it can only show through the watch on
        // the open node.
        std::filesystem::create_directory(f.dir.Path("vol/made/kid"));
        QTRY_VERIFY_WITH_TIMEOUT(Shown(left, f.dir.Path("vol/made/kid")), kWithinMs);
        QCOMPARE(QProcess::execute("mv", {QString::fromStdString(f.dir.Path("vol/made")),
                                          QString::fromStdString(f.dir.Path("vol/renamed"))}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.InBoth("vol/renamed") && f.InNeither("vol/made"), kWithinMs);
        // This needs no wait, because the rename already showed. Reaching the child under the new
        // path means the node moved with its children rather than being read afresh.
        QVERIFY(Shown(left, f.dir.Path("vol/renamed/kid")));
        // The open node is watched under its new name.
        std::filesystem::create_directory(f.dir.Path("vol/renamed/second"));
        QTRY_VERIFY_WITH_TIMEOUT(Shown(left, f.dir.Path("vol/renamed/second")), kWithinMs);

        // This removes the renamed folder together with its children, while "vol/old" is empty and
        // goes with a plain remove.
        std::filesystem::remove_all(f.dir.Path("vol/renamed"));
        std::filesystem::remove(f.dir.Path("vol/old"));
        QTRY_VERIFY_WITH_TIMEOUT(f.InNeither("vol/renamed") && f.InNeither("vol/old"), kWithinMs);
        panes::FolderNode* vol = panes::FindNodeByPath(left.Nodes(), f.dir.Path("vol"));
        // Once both folders are gone the volume has no children left, since the file never became
        // one.
        QVERIFY(vol && vol->children.empty());
    }

    void aRunsMirrorFolderShowsOnceUnderAnOpenTarget() {
        Fixture f;
        f.dir.WriteFile("L/photos/one.jpg", "1");
        f.dir.MakeFolder("R/backup");
        f.Roots({"L", "R"});
        // The driver reports to the forwarding UI, so the run's new folders reach the panes
        // directly.
        testing::DriverRuns driven(f.state, f.ui);
        f.panes.SetRuns(&driven.runs);
        // Here "R/backup" is opened in both panes, so a mirror folder made there must appear in
        // each.
        for (FolderPane* pane : {&f.panes.Left(), &f.panes.Right()}) {
            f.Expand(*pane, "R");
            f.Expand(*pane, "R/backup");
        }
        f.Expand(f.panes.Left(), "L");
        FolderPane& left = f.panes.Left();
        // The left pane's current folder is the source of the drop onto "R/backup" in the right
        // pane.
        left.Tree().setCurrentIndex(
            left.Model().IndexOf(panes::FindNodeByPath(left.Nodes(), f.dir.Path("L/photos"))));
        f.panes.Drop(f.panes.Right(),
                     panes::FindNodeByPath(f.panes.Right().Nodes(), f.dir.Path("R/backup")));
        QTRY_COMPARE(f.ui.confirmations.size(), size_t(2));
        QVERIFY(testing::TempDir::Exists(f.dir.Path("R/backup/photos/one.jpg")));
        // Exactly one folder creation is recorded: the mirror "photos" under the target.
        QCOMPARE(f.ui.createdFolders, std::vector<std::string>{f.dir.Path("R/backup/photos")});
        // This is checked without waiting, because forwarding puts the mirror in both trees before
        // any monitor report.
        QVERIFY(f.InBoth("R/backup/photos"));
        // The monitor's word on the same folder comes later and adds nothing.
        std::filesystem::create_directory(f.dir.Path("R/backup/marker"));
        QTRY_VERIFY_WITH_TIMEOUT(f.InBoth("R/backup/marker"), kWithinMs);
        // Each pane still holds exactly one "photos" node, so the late report added no duplicate.
        for (FolderPane* pane : {&f.panes.Left(), &f.panes.Right()})
            QCOMPARE(
                CountNamed(*panes::FindNodeByPath(pane->Nodes(), f.dir.Path("R/backup")), "photos"),
                1);
        // The runs are detached before "driven", declared after the fixture, is destroyed at the
        // end of the scope.
        f.panes.SetRuns(nullptr);
    }

    void aFolderOpenInBothTreesStaysWatchedUntilBothClose() {
        Fixture f;
        f.dir.MakeFolder("vol/a");
        f.Roots({"vol"});
        f.Expand(f.panes.Left(), "vol");
        f.Expand(f.panes.Right(), "vol");
        // Only the left pane closes here. The right pane still has "vol" open, so "vol/b" must
        // show there through the shared watch.
        f.Collapse(f.panes.Left(), "vol");
        std::filesystem::create_directory(f.dir.Path("vol/b"));
        QTRY_VERIFY_WITH_TIMEOUT(Shown(f.panes.Right(), f.dir.Path("vol/b")), kWithinMs);
        f.Collapse(f.panes.Right(), "vol");
        // Both registrations are gone: there is none left to remove.
        QVERIFY(!f.monitor->RemoveDirectory(f.dir.Path("vol"), &f.panes));
    }

    // Mounts a tmpfs with mount(2) below the test's folder. The real filter leaves tmpfs out of
    // the volumes, so the test offers every file system mounted below its folder as a root.
    void aMountedFileSystemComesAndGoesInBothTrees() {
        Fixture f;
        f.dir.MakeFolder("keep");
        // MakeFolder returns the full path, which serves as the mount point.
        const std::string point = f.dir.MakeFolder("stick");
        f.Roots({"keep"});
        // Given the mount table text, this returns the fixture's roots plus every mount point
        // under the test folder. The prefix test matches "<dir>/stick". The trailing slash keeps
        // out a sibling such as "<dir>x".
        f.panes.rootsOfTable = [&f](const std::string& table) {
            std::vector<panes::DriveRoot> roots = f.roots;
            for (const auto& entry : platform::ParseMountTable(table))
                if (entry.mountPoint.rfind(f.dir.path() + "/", 0) == 0)
                    roots.push_back({entry.mountPoint, panes::NodeKind::Volume});
            return roots;
        };
        // Volumes are watched before mounting, so the mount arrives as a change rather than at the
        // first fill.
        f.panes.WatchVolumes();
        // Mounting needs privilege, so without it the test is skipped rather than failed.
        if (::mount("twinfold-test", point.c_str(), "tmpfs", 0, "size=1m") != 0)
            QSKIP(qPrintable(QString("mounting a tmpfs is not permitted here: ") +
                             std::strerror(errno)));
        // If a check fails before the explicit unmount, this guard lazily detaches the mount. It
        // does nothing once "done" is set.
        struct Unmount {
            std::string point;
            bool done = false;
            ~Unmount() {
                if (!done) ::umount2(point.c_str(), MNT_DETACH);
            }
        } unmount{point};
        // This folder is made inside the tmpfs, so expanding the mount's root later has a child to
        // show.
        std::filesystem::create_directory(point + "/inside");
        for (FolderPane* pane : {&f.panes.Left(), &f.panes.Right()}) {
            // The mount makes a second root after "keep". The root's name is its full mount-point
            // path, and it is last because the handler appends mounts after the fixture's roots.
            QTRY_COMPARE_WITH_TIMEOUT(pane->Nodes().Roots().size(), size_t(2), kWithinMs);
            QCOMPARE(pane->Nodes().Roots().back()->name, point);
            const QModelIndex index = pane->Model().IndexOf(pane->Nodes().Roots().back().get());
            QVERIFY(pane->Model().hasChildren(index));  // its expand button, before any reading
            QVERIFY(!pane->Model().data(index, Qt::DecorationRole).value<QIcon>().isNull());
        }
        // Expanding opens a watch on the mount point, and the last check shows that the unmount
        // removed it.
        f.Expand(f.panes.Left(), "stick");
        QVERIFY(Shown(f.panes.Left(), point + "/inside"));

        // The plain unmount is expected to succeed, since nothing holds the mount open. Setting
        // "done" afterwards keeps the guard from unmounting again.
        QCOMPARE(::umount2(point.c_str(), 0), 0);
        unmount.done = true;
        for (FolderPane* pane : {&f.panes.Left(), &f.panes.Right()}) {
            // After the unmount only "keep" is left in each pane.
            QTRY_COMPARE_WITH_TIMEOUT(pane->Nodes().Roots().size(), size_t(1), kWithinMs);
            QCOMPARE(pane->Nodes().Roots().front()->name, f.dir.Path("keep"));
        }
        // The open node's watch went with it.
        QVERIFY(!f.monitor->RemoveDirectory(point, &f.panes));
    }

  private slots:
    void thePumpKeepsTheOrderAndDropsWhatWaitsOnceClosed() {
        // This pump is used on its own, with no monitor or panes.
        MainThreadPump pump;
        pump.sliceMs = 0;  // one call per turn of the event loop
        std::vector<int> ran;
        // This starts true and is ANDed in each call, so a single call off the main thread leaves
        // it false.
        bool onMain = true;
        // All 50 calls are posted from another thread, one after another.
        std::thread poster([&] {
            for (int i = 0; i < 50; ++i)
                pump.Post([&, i] {
                    onMain = onMain && QThread::currentThread() == qApp->thread();
                    ran.push_back(i);
                });
        });
        // Joining first means all 50 calls are queued before the wait starts.
        poster.join();
        QTRY_COMPARE(ran.size(), size_t(50));
        QVERIFY(onMain);
        // The calls ran in posting order if the recorded indices are ascending, e.g. 0, 1, ...,
        // 49.
        QVERIFY(std::is_sorted(ran.begin(), ran.end()));
        // This call is queued but has not run when Close comes, so it must be dropped. The call
        // posted after Close must be dropped as well.
        pump.Post([&] { ran.push_back(-1); });
        pump.Close();
        pump.Post([&] { ran.push_back(-2); });
        // Events are processed once, which would run any call that had survived.
        QTest::qWait(0);
        QCOMPARE(ran.size(), size_t(50));
    }

    // The window makes its monitor at creation and gives the panes to it; without one they
    // work as before, only without following the disk.
    void theWindowFollowsTheDiskAndManagesWithoutAMonitor() {
        testing::TempDir dir;
        dir.MakeFolder("vol/a");
        dir.MakeFolder("program");
        // The first pass uses the real monitor. The second makes monitor creation fail, and the
        // window must then carry on without one.
        for (const bool refused : {false, true}) {
            ProgramState state;
            ProgressWindow progress(state);
            MainWindowEnvironment env;
            env.programDir = dir.Path("program");
            env.currentDir = QString::fromStdString(dir.Path("program"));
            env.trayAvailable = false;
            env.localeName = "ru_RU.UTF-8";
            env.boxes = std::make_shared<testing::SilentBoxes>();
            env.sounds = std::make_shared<testing::SilentSounds>();
            if (refused) {
                // This hook throws an EMFILE system_error in place of returning a monitor.
                env.hooks.CreateMonitor =
                    [](panes::MainThreadQueue) -> std::unique_ptr<panes::IFileSystemMonitor> {
                    throw std::system_error(EMFILE, std::generic_category());
                };
            }
            MainWindow window(state, progress, std::move(env));
            // The window has a monitor exactly when its creation was not refused.
            QCOMPARE(window.Monitor() == nullptr, refused);
            FolderPane& left = window.Panes().Left();
            window.Panes().FillDrives({{dir.Path("vol"), panes::NodeKind::Volume}});
            left.Tree().expand(left.Model().IndexOf(left.Nodes().Roots().front().get()));
            QVERIFY(Shown(left, dir.Path("vol/a")));
            // Each pass makes a differently named folder in the same temporary folder, so the
            // second pass never creates one that already exists.
            const std::string made = refused ? "vol/later" : "vol/b";
            std::filesystem::create_directory(dir.Path(made));
            if (!refused) {
                QTRY_VERIFY_WITH_TIMEOUT(Shown(left, dir.Path(made)), kWithinMs);
                // The pane's folder is registered for the panes' handler.
                QVERIFY(window.Monitor()->RemoveDirectory(dir.Path("vol"), &window.Panes()));
                // This puts back the registration that the check above removed.
                QVERIFY(window.Monitor()->AddDirectory(dir.Path("vol"), false, &window.Panes(),
                                                       panes::kPaneNotifyFilter));
            }
        }
    }
};

// This runs each test slot with the given arguments and returns qExec's result, which is nonzero
// when any slot failed.
int RunFolderWatchTests(int argc, char** argv) {
    FolderWatchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "folder_watch_test.moc"
