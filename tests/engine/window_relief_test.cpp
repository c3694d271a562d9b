// Long work keeps the window's events turning: reading trees and the steps of a main-thread
// run go to a helper thread while the main thread processes events, and what the helper
// reports reaches the window on the main thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/destination_rules.h"
#include "engine/run_driver.h"
#include "engine/run_queue.h"
#include "engine/run_report.h"
#include "engine/window_relief.h"
#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

// Holds every listing of one folder, and every copy to one file, until the window turns its
// events while the call waits: done on the main thread, the call would wait in vain (and fail
// after a generous time-out).
class HeldFileSystem : public FaultInjectingFileSystem {
  public:
    // Passes every call through to the fault-injecting layer, except calls on the one path held_,
    // which wait for the window to turn its events.
    HeldFileSystem(platform::FileSystem& inner, std::string held)
        : FaultInjectingFileSystem(inner), held_(std::move(held)) {}

    platform::Status ListFolder(const std::string& path, std::vector<platform::EntryInfo>& out,
                                const platform::ListOptions& options = {}) override {
        // Only a listing of exactly held_ waits; a time-out becomes an ETIMEDOUT failure, so a run
        // on the wrong thread fails instead of hanging.
        if (path == held_ && !WaitForTurn()) return platform::Status::Fail(ETIMEDOUT);
        return FaultInjectingFileSystem::ListFolder(path, out, options);
    }
    platform::Status CopyFileInto(const std::string& source, const platform::FolderHandle& folder,
                                  const std::string& name, bool replace,
                                  const platform::CopyProgress& progress = nullptr,
                                  platform::RefusedAttributes* refused = nullptr) override {
        // The held path is matched against the full path built from the folder and the name.
        if (folder.PathOf(name) == held_ && !WaitForTurn()) {
            return platform::Status::Fail(ETIMEDOUT);
        }
        return FaultInjectingFileSystem::CopyFileInto(source, folder, name, replace, progress,
                                                      refused);
    }
    platform::Status CopyFile(const std::string& source, const std::string& target,
                              const std::string& within, bool replace,
                              const platform::CopyProgress& progress = nullptr,
                              platform::RefusedAttributes* refused = nullptr) override {
        if (target == held_ && !WaitForTurn()) return platform::Status::Fail(ETIMEDOUT);
        return FaultInjectingFileSystem::CopyFile(source, target, within, replace, progress,
                                                  refused);
    }
    // Blocks for up to 20 seconds until EventsTurned sets turned_, and returns false on time-out.
    // waiting_ marks the wait so only a turn that comes during it counts. turned_ is cleared
    // afterwards, so each held call needs a turn of its own.
    bool WaitForTurn() {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        const bool turned =
            released_.wait_for(lock, std::chrono::seconds(20), [this] { return turned_; });
        waiting_ = false;
        turned_ = false;
        return turned;
    }
    // Called from ui.onPendingEvents.
    void EventsTurned() {
        // Only a turn that comes while a call is held counts.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!waiting_) return;
        turned_ = true;
        released_.notify_all();
    }

  private:
    std::string held_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool waiting_ = false;
    bool turned_ = false;
};

struct ReadingCase {
    const char* what;
    std::function<void(EngineTest&, const EngineContext&)> read;
};

TEST_F(EngineTest, ReadingTreesLeavesTheWindowTurningAndReportsOnItsThread) {
    Src("sub/deep/a.txt", "12");
    Src("other/b.txt", "345");
    Mir("extra/c.txt", "6");
    const ReadingCase cases[] = {
        {"analysis",
         [](EngineTest& e, const EngineContext& c) {
             e.state.progress.Reset(0);
             AnalyseTask(c, *e.task, "pair", e.message);
             EXPECT_EQ(e.task->kei, 4);  // sub, deep, a.txt and the unreadable other
             EXPECT_EQ(e.task->kud, 2);
         }},
        {"folder sizes",
         [](EngineTest& e, const EngineContext& c) {
             int64_t sources = 0, destinations = 0;
             ComputeFolderSizes(c, *e.task, sources, destinations);
             EXPECT_EQ(e.task->SizeO, 2);  // other cannot be read
             EXPECT_EQ(e.task->SizeK, 1);
         }},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh held file system for each case, so a turn left over from one case cannot release
        // the next; listing other fails with EACCES.
        HeldFileSystem held(platform::RealFileSystem(), src + "/sub/deep/");
        held.Fail(FsOp::List, src + "/other", EACCES);
        const EngineContext heldCtx{state, held, clock, ui};
        ui.failures.clear();
        // Counters are reset so each case proves its own event rounds and failures.
        ui.pendingEventRounds = 0;
        ui.onPendingEvents = [&held] { held.EventsTurned(); };
        c.read(*this, heldCtx);
        // At least one event round ran during the read, and no window call came from another
        // thread.
        EXPECT_GT(ui.pendingEventRounds, 0);
        EXPECT_EQ(ui.offThreadCalls.load(), 0);
        if (std::string(c.what) == "analysis") {
            EXPECT_THAT(ui.FailedPaths(), ::testing::ElementsAre(src + "/other"));
        }
    }
}

// A main-thread run whose copy to slow.txt is held until the window turns its events must still
// finish all three files and record one history entry.
TEST_F(EngineTest, AStalledCopyInTheMainThreadModeLeavesTheWindowTurning) {
    Src("a.txt", "1");
    Src("slow.txt", "22");
    Src("c.txt", "333");
    HeldFileSystem held(platform::RealFileSystem(), mirror + "/slow.txt");
    const EngineContext heldCtx{state, held, clock, ui};
    ui.onPendingEvents = [&held] { held.EventsTurned(); };
    RunDriver driver(heldCtx);
    const TaskPtr entry = NewQueueEntry(heldCtx);
    entry->Otkuda = src;
    entry->Kuda = dst;
    driver.StartRun(true, false, "");

    EXPECT_THAT(ui.FailedPaths(), ::testing::IsEmpty());
    EXPECT_EQ(TempDir::ReadFile(mirror + "/slow.txt"), "22");
    EXPECT_EQ(ui.offThreadCalls.load(), 0);
    ASSERT_EQ(state.HistoryList.size(), 1u);
    EXPECT_THAT(state.HistoryList[0]->Puti, ::testing::HasSubstr("добавлено = 3"));
}

// The helper's context differs from the caller's only in its window and thread.
TEST_F(EngineTest, TheHelperKeepsTheCallersFailureLogAndDriveRules) {
    // The caller's failure log and destination rules are set by hand so the helper's context can
    // be compared with them by address.
    FailureLog failures;
    const DestinationRules rules(platform::TraitsOfType("vfat"));
    EngineContext callerCtx = ctx;
    callerCtx.failures = &failures;
    callerCtx.destination = &rules;
    WorkKeepingWindowAlive(callerCtx, [&](const EngineContext& here) {
        EXPECT_TRUE(here.onWorker);
        EXPECT_EQ(here.failures, &failures);
        EXPECT_EQ(here.destination, &rules);
        EXPECT_EQ(&here.state, &state);
        EXPECT_EQ(&here.fs, &callerCtx.fs);
    });
}

// A context already made for a worker runs the work inline on the calling thread, and no event
// rounds are processed.
TEST_F(EngineTest, ReadingOnAWorkerStaysOnTheWorker) {
    const EngineContext workerCtx = ctx.ForWorker();
    std::thread::id ranOn;
    WorkKeepingWindowAlive(workerCtx, [&ranOn](const EngineContext& here) {
        EXPECT_TRUE(here.onWorker);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(ui.pendingEventRounds, 0);
}

}  // namespace
}  // namespace twinfold::testing
